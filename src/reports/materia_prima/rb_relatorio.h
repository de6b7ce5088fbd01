#pragma once

#include <platform/report/report.h>
#include <platform/report/item_container.h>
#include <platform/report/report_items.h>
#include <platform/sql/dataset.h>

namespace korva::materia_prima {

// The summary ("Sintético") style of the raw-material purchase report: portrait
// A4, a page header with the company and period, the slaughter section by sex
// and species, the purchases section by product and the payment-term summary.
//
// The layout reads four data sets that the caller opens and keeps alive for as
// long as the report is used (they are not copied):
//   Q_Relatorio                (ppBDEPipeline1)  P_EMPRESA, P_PERIODO, P_USUARIO
//   Q_Abate                    (ppAbate)         the slaughter rows, "F" before "M"
//   Q_Compras                  (ppCompras)       one row per product
//   Q_ResumoPorPrazoPagamento  (ppResumo)        one row per range, ascending ORDEM
// Every position, text, font and format of the layout is written once, in the
// tables at the top of rb_relatorio.cpp.
class RB_Relatorio {
public:
    RB_Relatorio(const sql::DataSet& qRelatorio, const sql::DataSet& qAbate, const sql::DataSet& qCompras,
                 const sql::DataSet& qResumoPorPrazoPagamento);
    RB_Relatorio(const RB_Relatorio&) = delete;
    RB_Relatorio& operator=(const RB_Relatorio&) = delete;

    report::Report& report() { return report_; }
    const report::Report& report() const { return report_; }

    // The page header's title and its captions ("Empresa:", "Período:")
    // with the Q_Relatorio fields they show, read from its one row: what
    // the workbook repeats of the printed header.
    static QString titulo();
    static QList<std::pair<QString, QString>> textosCabecalho(const sql::DataSet& qRelatorio);

    // Before-print handler of the company group header: shows the slaughter
    // title bar and region only when Q_Abate has rows, and the purchases region
    // only when Q_Compras has rows.
    void ppGroupHeaderBand1BeforePrint(report::Band& sender);

    // The groups of the layout, for callers and tests that look into it.
    report::Group& ppGroup1() { return *ppGroup1_; }  // company (P_EMPRESA)
    report::Group& ppGroup2() { return *ppGroup2_; }  // sex in the slaughter section (SEXO)
    report::Group& ordem() { return *ordem_; }        // payment-term range (ORDEM)

private:
    void montarCabecalho();
    void montarGrupoEmpresa();
    void montarAbate(report::Report& sub);
    void montarCompras(report::Report& sub);
    void montarResumo(report::Report& sub);
    void montarRodape();

    const sql::DataSet* qAbate_;
    const sql::DataSet* qCompras_;
    report::Report report_;
    report::Group* ppGroup1_ = nullptr;
    report::Group* ppGroup2_ = nullptr;
    report::Group* ordem_ = nullptr;
    // The items this layout makes and later reaches again (owned by report_).
    report::ShapeItem* ppShape2_ = nullptr;       // slaughter title bar
    report::Label* ppLabelAbate_ = nullptr;       // its caption
    report::Region* ppRegion1_ = nullptr;         // slaughter region
    report::Region* ppRegion3_ = nullptr;         // purchases region
    report::SubReport* ppSubReport1_ = nullptr;   // slaughter (Q_Abate)
    report::SubReport* ppSubReport2_ = nullptr;   // purchases (Q_Compras)
    report::SubReport* ppSubReport4_ = nullptr;   // payment-term summary
};

} // namespace korva::materia_prima
