// Sending a report to its device. Kept apart from the rest of the output so
// that the engine itself needs no printer support (Qt PrintSupport brings
// Qt Widgets): the headless commands link without either.
#include "report_output_print.h"

#include "pdf_renderer.h"
#include "printer_renderer.h"
#include "report.h"
#include "report_types.h"

#include <QPrinter>
#include <memory>

namespace korva::report {

bool printReport(Report& report, const ReportOutput& output, QWidget* dialogParent)
{
    switch (output.deviceType()) {
    case DeviceType::Screen:
        throw ReportError(QStringLiteral("Um relatório para a tela é mostrado no visualizador de páginas."));
    case DeviceType::PdfFile: {
        if (output.fileName().isEmpty())
            throw ReportError(QStringLiteral("Não foi informado o nome do arquivo PDF do relatório."));
        PdfRenderer pdf(output.fileName(), report.name());
        renderReport(report, pdf);
        return true;
    }
    case DeviceType::Printer: {
        std::unique_ptr<QPrinter> own;
        QPrinter* printer = output.printer();
        if (!printer) {
            own = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer = own.get();
        }
        printer->setPrintRange(QPrinter::AllPages);
        printer->setFromTo(0, 0);
        if (!report.name().isEmpty())
            printer->setDocName(report.name());
        const std::shared_ptr<PrintDialogPresenter> dialog = output.printDialogPresenter();
        if (output.showPrintDialog() && dialog) {
            dialog->proposeFileName(output.fileName());
            if (!dialog->exec(*printer, 0, output.allowPrintToFile(), dialogParent))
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
