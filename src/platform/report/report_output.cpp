#include "report_output.h"

#include "paginator.h"
#include "pdf_renderer.h"
#include "printer_renderer.h"
#include "report.h"

#include <QPrinter>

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

bool ReportOutput::print(Report& report, QWidget* dialogParent) const
{
    switch (device_) {
    case DeviceType::Screen:
        throw ReportError(QStringLiteral("Um relatório para a tela é mostrado no visualizador de páginas."));
    case DeviceType::PdfFile: {
        if (fileName_.isEmpty())
            throw ReportError(QStringLiteral("Não foi informado o nome do arquivo PDF do relatório."));
        PdfRenderer pdf(fileName_, report.name());
        renderReport(report, pdf);
        return true;
    }
    case DeviceType::Printer: {
        std::unique_ptr<QPrinter> own;
        QPrinter* printer = printer_;
        if (!printer) {
            own = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer = own.get();
        }
        printer->setPrintRange(QPrinter::AllPages);
        printer->setFromTo(0, 0);
        if (!report.name().isEmpty())
            printer->setDocName(report.name());
        if (showPrintDialog_ && dialog_) {
            if (!dialog_->exec(*printer, 0, allowPrintToFile_, dialogParent))
                return false;
        }
        PrinterRenderer pr(*printer);
        renderReport(report, pr);
        return true;
    }
    }
    return false;
}

} // namespace korva::report
