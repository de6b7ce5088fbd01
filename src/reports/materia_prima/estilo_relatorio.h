#pragma once

#include <platform/report/report.h>
#include <platform/report/report_output.h>
#include <platform/report/report_types.h>

#include <QColor>
#include <QDate>
#include <QString>

// What the two layouts of the raw-material report share: display formats,
// fonts, rule weight, the report code box and the output settings a window
// starts from.
namespace korva::materia_prima::estilo {

// Display formats (separators of the report's locale).
inline constexpr char kInteiro[] = "#,0;-#,0";
inline constexpr char kDuasCasas[] = "#,0.00;-#,0.00";
inline constexpr char kTresCasas[] = "#,0.000;-#,0.000";
inline constexpr char kData[] = "DD/MM/YYYY";

// A fixed text of a layout table: caption, font size and style, alignment in
// its box, and the box's left, top and width in mm (one line high).
struct TextoFixo {
    const char* texto;
    double pt;
    bool negrito, italico;
    report::HAlign alinhamento;
    double left, top, width;
};

// A horizontal rule of a layout table, in mm.
struct Regra {
    double left, top, width;
};

// Every rule of both layouts is a 0.75 pt black line.
constexpr double kRegraPt = 0.75;

// The report code printed in both page headers, black on a silver box.
inline QString kCodigoRelatorio()
{
    return QStringLiteral("ABT010");
}
constexpr double kAlturaCaixaCodigo = 3.7;
inline QColor prata() { return QColor(192, 192, 192); }

// The maker line of both page footers.
inline QString kLinhaFabricante()
{
    return QStringLiteral("Korva - Sistemas Corporativos");
}

inline report::ReportFont arial(double pt, bool bold = false, bool italic = false, const QColor& cor = Qt::black)
{
    return report::ReportFont{QStringLiteral("Arial"), pt, bold, italic, cor};
}
inline report::ReportFont verdana(double pt)
{
    return report::ReportFont{QStringLiteral("Verdana"), pt, false, false, Qt::black};
}

// The default name of a PDF written from the report (the user's documents
// folder, "Report.pdf").
QString nomeArquivoPadrao();

// The file a copy of the report printed to a file is proposed under: the
// user's documents folder (the home folder when it has none), named after
// what it holds - "Reporting Matéria-Prima - <style> - <company> - <first
// day> a <last day>.pdf", dates as DD-MM-YYYY, characters that a file name
// on a shared folder cannot hold left out.
QString nomeArquivoRelatorio(const QString& estilo, const QString& empresa, const QDate& de, const QDate& ate);

// The output settings the window starts from for both reports (the layouts
// carry none): the screen, printing to a file allowed, PDF as the file format
// with its default name.
report::ReportOutput saidaPadrao();

// Name, A4 sheet (paper code 9) in the orientation given, the same margin on
// all four sides; `guardarPaginas` says whether a viewer keeps the generated
// pages (summary) or makes them again (analytic).
void configurarFolha(report::Report& r, const QString& nome, report::Orientation orientacao, double margemMm,
                     bool guardarPaginas);

} // namespace korva::materia_prima::estilo
