#pragma once

// Sending a report to a printer or a PDF file, in the viewer library: the
// printer brings Qt PrintSupport (and with it Qt Widgets), which the engine
// itself and the headless commands do without.

#include "report_output.h"

class QWidget;

namespace korva::report {

class Report;

// Sends `report` to the device of `output`: Printer (through the print
// dialog when asked and a presenter is set - without one the job goes
// straight to the printer; false when the user cancels) or PdfFile (to
// output.fileName(), written whole or not at all). Screen is shown by a
// PageViewer, not here: it raises ReportError.
bool printReport(Report& report, const ReportOutput& output, QWidget* dialogParent = nullptr);

} // namespace korva::report
