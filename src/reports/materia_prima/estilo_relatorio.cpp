#include "estilo_relatorio.h"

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
    r.setDeviceType(report::DeviceType::Screen);
    r.setAllowPrintToFile(true);
    r.setFileName(nomeArquivoPadrao());
    r.setCachePages(guardarPaginas);
}

} // namespace korva::materia_prima::estilo
