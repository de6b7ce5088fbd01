#pragma once

// Sending a report to a printer or a PDF file, in the viewer library: the
// printer brings Qt PrintSupport (and with it Qt Widgets), which the engine
// itself and the headless commands do without.

#include "report_output.h"

class QWidget;

namespace korva::report {

class Report;

// How pages are sent out.
struct SendOptions {
    QWidget* dialogParent = nullptr;   // the print dialog's owner
    int pageCount = 0;                 // the pages the producer makes, when known (0: not known)
    PageFollower follower;             // told after every page; false stops (PagesStopped)
    QString title;                     // a PDF file's title (empty: none)
};

// The one way pages leave for a printer or a file: the producer's pages go
// to the device of `output`. PdfFile: to output.fileName() through the
// project's PDF writer (PdfRenderer), written whole or not at all. Printer:
// the print dialog first when asked and a presenter is set (false when the
// user cancels; without a presenter the job goes straight on); a printer
// set to print to a file writes that file through the PDF writer too (its
// page range applies), and only a real printer gets PrinterRenderer. Screen
// is shown by a viewer, not here: ReportError. A follower that stops, or
// any error, leaves no file.
bool sendPages(const PageProducer& producer, const ReportOutput& output, const SendOptions& options);

// A report laid out anew and sent out by sendPages().
bool printReport(Report& report, const ReportOutput& output, QWidget* dialogParent = nullptr);

} // namespace korva::report
