// Sending a report to its device. Kept apart from the rest of the output so
// that the engine itself needs no printer support (Qt PrintSupport brings
// Qt Widgets): the headless commands link without either.
#include "report_output.h"

#include "cairo_pdf_renderer.h"
#include "printer_renderer.h"
#include "report.h"
#include "report_types.h"

#include <QPrinter>
#include <memory>

namespace korva::report {

bool ReportOutput::print(Report& report, QWidget* dialogParent) const
{
    switch (device_) {
    case DeviceType::Screen:
        throw ReportError(QStringLiteral("Um relatório para a tela é mostrado no visualizador de páginas."));
    case DeviceType::PdfFile: {
        if (fileName_.isEmpty())
            throw ReportError(QStringLiteral("Não foi informado o nome do arquivo PDF do relatório."));
        CairoPdfRenderer pdf(fileName_, report.name());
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
            dialog_->proposeFileName(fileName_);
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
