#pragma once

#include "execucao_relatorio.h"
#include "materia_prima_dados.h"

#include <platform/sql/database.h>

#include <QLocale>
#include <QString>
#include <functional>
#include <memory>

namespace korva::report {
class PdfRenderer;
}

namespace korva::materia_prima {

struct ResultadoPdf {
    int paginas = 0;
    double segundosConsulta = 0.0;   // opening the data sets, ranges and captions
    double segundosLayoutPdf = 0.0;  // laying out the pages and writing the PDF
};

struct OpcoesPdf {
    QLocale locale;                              // separators and short date of the report
    std::function<void(int paginas)> progresso;  // called after every page written
};

// Renders one report to a PDF file without a window: the run of
// ExecucaoRelatorio (the ranges table's payment-term ranges; the analytic
// lines streamed as the pages are made, Q_Analitico stays empty) laid out into
// the file. A summary period without data raises SemDadosNoPeriodo; an
// analytic one gives an empty report. The file is written whole or not at
// all. Raises sql::SqlError, report::ReportError or SemDadosNoPeriodo.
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
