#include "estilo_relatorio.h"
#include <platform/report/report_output.h>

#include <QDir>
#include <QStandardPaths>

namespace korva::materia_prima::estilo {

QString nomeArquivoPadrao()
{
    QString pasta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (pasta.isEmpty())
        pasta = QDir::homePath();
    return QDir(pasta).filePath(QStringLiteral("Report.pdf"));
}

void configurarSaida(report::Report& r, bool guardarPaginas)
{
    report::ReportOutput& saida = r.output();
    saida.setDeviceType(report::DeviceType::Screen);
    saida.setAllowPrintToFile(true);
    saida.setFileName(nomeArquivoPadrao());
    r.setCachePages(guardarPaginas);
}

void configurarFolha(report::Report& r, const QString& nome, report::Orientation orientacao, double margemMm,
                     bool guardarPaginas)
{
    r.setName(nome);
    r.pageSetup().setPaperSize(report::PageSetup::kPaperA4);
    r.pageSetup().setOrientation(orientacao);
    r.pageSetup().setMargins(margemMm);
    configurarSaida(r, guardarPaginas);
}

} // namespace korva::materia_prima::estilo
