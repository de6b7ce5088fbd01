#pragma once

#include "page_painter.h"
#include "page_renderer.h"

#include <QString>
#include <memory>

class QPdfWriter;
class QSaveFile;

namespace korva::report {

// Writes pages into a PDF file as they come (fonts embedded as subsets,
// streams compressed). The file appears whole at end() or not at all: an
// error or a renderer destroyed before end() leaves no file behind.
class PdfRenderer : public PageRenderer {
public:
    explicit PdfRenderer(QString fileName, QString title = {});
    ~PdfRenderer() override;

    void begin(const PageSetup& setup) override;
    void renderPage(const Page& page) override;
    void end() override;

    // Resolution of the PDF's drawing coordinates.
    static constexpr int kResolution = 1200;

private:
    QString fileName_;
    QString title_;
    std::unique_ptr<QSaveFile> file_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    PagePainter pagePainter_;
    bool firstPage_ = true;
};

} // namespace korva::report
