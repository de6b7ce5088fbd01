#include "report_output.h"

#include "page_renderer.h"
#include "paginator.h"
#include "report.h"

namespace korva::report {

QString deviceTypeName(DeviceType t)
{
    switch (t) {
    case DeviceType::Screen:
        return QStringLiteral("Screen");
    case DeviceType::Printer:
        return QStringLiteral("Printer");
    case DeviceType::PdfFile:
        return QStringLiteral("PDFFile");
    }
    return {};
}

DeviceType deviceTypeFromName(const QString& name)
{
    for (DeviceType t : {DeviceType::Screen, DeviceType::Printer, DeviceType::PdfFile}) {
        if (deviceTypeName(t).compare(name, Qt::CaseInsensitive) == 0)
            return t;
    }
    throw ReportError(QStringLiteral("Dispositivo de saída desconhecido \"%1\" (Screen, Printer ou PDFFile).").arg(name));
}

int generatePages(Report& report, const PageSink& sink)
{
    if (report.isChild())
        throw ReportError(QStringLiteral("Um sub-relatório é impresso dentro da faixa que o contém."));
    return layout::runMainReport(report, sink);
}

int renderReport(Report& report, PageRenderer& renderer)
{
    renderer.begin(report.pageSetup());
    const int pages = generatePages(report, [&renderer](Page&& p) {
        renderer.renderPage(p);
        return true;
    });
    renderer.end();
    return pages;
}

} // namespace korva::report
