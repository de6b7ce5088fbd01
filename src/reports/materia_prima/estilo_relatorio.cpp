/*
 * Gives both report layouts their PDF paths, starting output settings and A4 page setup. Both path
 * functions build on pastaDocumentos(), and saidaPadrao() takes its file name from
 * nomeArquivoPadrao(). No state is kept between calls.
 */
#include "estilo_relatorio.h"
#include <platform/report/report_output.h>

#include <QDir>
#include <QStandardPaths>

namespace korva::materia_prima::estilo {

namespace {
QString pastaDocumentos()
{
    const QString pasta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return pasta.isEmpty() || !QDir(pasta).exists() ? QDir::homePath() : pasta;
}
} // namespace

QString nomeArquivoPadrao()
{
    return QDir(pastaDocumentos()).filePath(QStringLiteral("Report.pdf"));
}

QString nomeArquivoRelatorio(const QString& estilo, const QString& empresa, const QDate& de, const QDate& ate)
{
    // One arg() call with all four texts fills the markers in a single pass, so a "%3" inside a
    // company name stays as it is.
    QString nome = QStringLiteral("Reporting Matéria-Prima - %1 - %2 - %3 a %4")
                       .arg(estilo, empresa, de.toString(QStringLiteral("dd-MM-yyyy")),
                            ate.toString(QStringLiteral("dd-MM-yyyy")));
    QString limpo;
    for (const QChar c : nome) {
        // Separators become a dash to keep words apart, while other forbidden and control
        // characters vanish: "A/B*" gives "A-B".
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c == QLatin1Char('|'))
            limpo += QLatin1Char('-');
        else if (c.unicode() >= 0x20 && !QStringLiteral("*?\"<>").contains(c))
            limpo += c;
    }
    // Dropped characters can leave double spaces: "A * B" became "A  B" and ends as "A B".
    limpo = limpo.simplified();
    return QDir(pastaDocumentos()).filePath(limpo + QStringLiteral(".pdf"));
}

report::ReportOutput saidaPadrao()
{
    report::ReportOutput saida;
    saida.setDeviceType(report::DeviceType::Screen);
    saida.setAllowPrintToFile(true);
    saida.setFileName(nomeArquivoPadrao());
    return saida;
}

void configurarFolha(report::Report& r, const QString& nome, report::Orientation orientacao, double margemMm,
                     bool guardarPaginas)
{
    r.setName(nome);
    r.pageSetup().setPaperSize(report::PageSetup::kPaperA4);
    r.pageSetup().setOrientation(orientacao);
    r.pageSetup().setMargins(margemMm);
    r.setCachePages(guardarPaginas);
}

} // namespace korva::materia_prima::estilo
