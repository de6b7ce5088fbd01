#pragma once

#include <platform/report/report.h>
#include <platform/report/report_items.h>
#include <platform/sql/dataset.h>

#include <QImage>
#include <array>
#include <functional>
#include <optional>

namespace korva::materia_prima {

// The seven header captions of the analytic layout, as the report window
// writes them before every run (see legendas_analitico.h).
struct LegendasAnalitico {
    QString ppEmpresa;     // the company as the company list shows it
    QString ppPeriodo;     // "dd/mm/yyyy a dd/mm/yyyy"
    QString ppFornecedor;  // supplier name or "<Todos>"
    QString ppMunicipio;   // city name or "<Todos>"
    QString ppUF;          // state code or "<Todos>"
    QString ppEspecie;     // species name or "<Todas>"
    QString ppProdutos;    // "code - name" or "<Todos>"

    bool operator==(const LegendasAnalitico&) const = default;
};

// Everything the analytic page header shows besides its fixed texts, read
// before the run (see cabecalhoAnaliticoDoBanco in legendas_analitico.h).
struct CabecalhoAnalitico {
    LegendasAnalitico legendas;
    std::optional<QImage> logotipo;   // the session company's logo, if any
};

// Where the section and grand totals of the analytic layout come from. The
// report ships DoRelatorio (the preview, the printer and the PDF read the
// pages' statement); DaInstrucao stays to check, page for page, that the
// layout's figures are the full statement's own.
enum class TotaisAnaliticos {
    // The statement's sums and averages repeated on every row
    // (QUANTIDADE_TOTAL_SEXO ... MEDIA_VALOR_KG_TOTAL_GERAL; sql/q_analitico.sql),
    // printed from the section's last row.
    DaInstrucao,
    // Added up by the report as the lines pass, from the line columns alone
    // (sql/q_analitico_paginas.sql): the same figures, as SQL makes them -
    // sums of no value print nothing, the arrobas per head over the slaughter
    // rows only, the averages from the sums rounded to 2 places (0 when the
    // divisor is 0).
    DoRelatorio,
};

// The analytic ("Analítico") style of the raw-material purchase report:
// landscape A4, the company logo and the filter captions in the page header,
// one line per row of Q_Analitico in the sections "FÊMEAS ABATIDAS",
// "MACHOS ABATIDOS" and "COMPRAS" (group ppGroup4 on SEXO), each with its
// footer, then the grand totals.
//
// Q_Analitico is not copied: the caller keeps it alive while the report is
// used. Every position, text, font and format of the layout is written once,
// in the tables at the top of rb_analitico.cpp.
class RB_Analitico {
public:
    // Hands back the logo of the session's current company, or nothing.
    using FonteLogotipo = std::function<std::optional<QImage>()>;
    // The seven captions of the header (LegendasAnalitico).
    static constexpr std::size_t kLegendas = 7;

    // The layout asks `logotipo` once per run (a window whose session company
    // may change between runs); without it the header shows no logo.
    explicit RB_Analitico(const sql::DataSet& qAnalitico, FonteLogotipo logotipo = {},
                          TotaisAnaliticos totais = TotaisAnaliticos::DoRelatorio);
    // Captions and logo read beforehand: the same logo on every run.
    RB_Analitico(const sql::DataSet& qAnalitico, const CabecalhoAnalitico& cabecalho,
                 TotaisAnaliticos totais = TotaisAnaliticos::DoRelatorio);
    RB_Analitico(const RB_Analitico&) = delete;
    RB_Analitico& operator=(const RB_Analitico&) = delete;

    report::Report& report() { return report_; }
    const report::Report& report() const { return report_; }

    // The page header's title and its captions ("Empresa:" ...) with what
    // they show for `legendas`, in the header's order: what the workbook
    // repeats of the printed header.
    static QString titulo();
    static QList<std::pair<QString, QString>> textosCabecalho(const LegendasAnalitico& legendas);

    // Writes the seven header captions.
    void definirLegendas(const LegendasAnalitico& legendas);
    LegendasAnalitico legendas() const;

    // Before-print handler of the page header: puts the logo of the session's
    // current company into ppImage1, or clears it when there is none. The logo
    // is read on the first page header of a run and used for every page of
    // that run (the document is the same as reading it per page, and the PDF
    // holds the picture once).
    void ppHeaderBand2BeforePrint(report::Band& sender);

    report::Group& ppGroup4() { return *ppGroup4_; }
    TotaisAnaliticos totais() const { return totais_; }

private:
    void montarCabecalho();
    void montarSecao();
    void montarTotalGeral();
    void montarRodape();

    FonteLogotipo logotipo_;
    TotaisAnaliticos totais_;
    report::Report report_;
    report::Group* ppGroup4_ = nullptr;
    report::ImageItem* ppImage1_ = nullptr;
    std::array<report::Label*, kLegendas> rotulos_{};   // ppEmpresa ... ppProdutos, in table order
    bool logotipoLido_ = false;
    QImage logotipoDaExecucao_;
};

} // namespace korva::materia_prima
