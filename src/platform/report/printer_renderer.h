#pragma once

#include "page_painter.h"
#include "page_renderer.h"

#include <memory>

class QPrinter;

namespace korva::report {

// Paints pages onto a real printer, honouring the printer's page range
// (fromPage/toPage, 0 = all) by absolute page number. A QPrinter whose output
// format is PDF is refused (ReportError): files go through PdfRenderer.
class PrinterRenderer : public PageRenderer {
public:
    explicit PrinterRenderer(QPrinter& printer);
    ~PrinterRenderer() override;

    void begin(const PageSetup& setup) override;
    void renderPage(const Page& page) override;
    void end() override;

private:
    QPrinter& printer_;
    std::unique_ptr<QPainter> painter_;
    PagePainter pagePainter_;
    bool firstPage_ = true;
};

} // namespace korva::report
