#pragma once

#include "materia_prima_dados.h"

#include <platform/sql/database.h>

#include <QLocale>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace korva::report {
class PdfRenderer;
}

namespace korva::materia_prima {

// The summary style refuses a period without slaughter and without purchases.
class SemDadosNoPeriodo : public std::runtime_error {
public:
    static QString Mensagem();   // "Não Existem Dados para o Período Informado!"
    SemDadosNoPeriodo();
};

struct ResultadoPdf {
    int paginas = 0;
    double segundosConsulta = 0.0;   // opening the data sets, ranges and captions
    double segundosLayoutPdf = 0.0;  // laying out the pages and writing the PDF
};

struct OpcoesPdf {
    QLocale locale;                              // separators and short date of the report
    std::function<void(int paginas)> progresso;  // called after every page written
};

// Renders one report to a PDF file without a window, opening its data as the
// report window does:
//  - summary: Q_Relatorio, Q_Abate, Q_Compras; SemDadosNoPeriodo when both
//    Q_Abate and Q_Compras are empty; the payment-term ranges (the five
//    defaults written first when the table is empty, as the window does when
//    it shows) and the payment-term summary; then RB_Relatorio.
//  - analytic: the seven header captions (names looked up as the window's
//    filter labels show them) and the logo; then RB_Analitico over the
//    analytic statement's rows, streamed as the pages are made (Q_Analitico
//    stays empty); no rows give an empty report.
// Queries run on `db`; the analytic header's logo is that of the current
// company of `db`'s session. The file is written whole
// or not at all. Raises sql::SqlError, report::ReportError or
// SemDadosNoPeriodo.
ResultadoPdf gerarRelatorioPdf(sql::Database& db, EstiloRelatorio estilo, const ParametrosRelatorio& p,
                               const QString& arquivo, const OpcoesPdf& opcoes = {});

// The PDF file a report goes to, its temporary file created on construction:
// a folder that is missing or cannot take the file fails here, before the
// queries and the layout (report::ReportError).
class ArquivoPdf {
public:
    explicit ArquivoPdf(const QString& arquivo);
    ~ArquivoPdf();
    ArquivoPdf(const ArquivoPdf&) = delete;
    ArquivoPdf& operator=(const ArquivoPdf&) = delete;
    const QString& arquivo() const { return arquivo_; }
    report::PdfRenderer& renderer() { return *pdf_; }

private:
    QString arquivo_;
    std::unique_ptr<report::PdfRenderer> pdf_;
};

// The same into a file opened beforehand.
ResultadoPdf gerarRelatorioPdf(sql::Database& db, EstiloRelatorio estilo, const ParametrosRelatorio& p,
                               ArquivoPdf& destino, const OpcoesPdf& opcoes = {});

} // namespace korva::materia_prima
