#pragma once

#include <platform/report/page_painter.h>
#include <platform/report/page_renderer.h>

#include <QString>
#include <memory>

class QPdfWriter;
namespace korva::file {
class OutputFile;
}

namespace korva::report {

// Writes pages into a PDF file through Qt's own PDF engine (QPdfWriter) with
// the page painter of the screen and the printer: fonts embedded as subsets,
// streams compressed. The report files come from PdfRenderer (our own writer); this one
// stays to compare the two, page for page and in the benchmarks. The file
// appears whole at end() or not at all: an error or a renderer destroyed
// before end() leaves no file behind.
class QtPdfRenderer : public PageRenderer {
public:
    explicit QtPdfRenderer(QString fileName, QString title = {});
    ~QtPdfRenderer() override;

    void begin(const PageSetup& setup) override;
    void renderPage(const Page& page) override;
    void end() override;

    // Resolution of the PDF's drawing coordinates.
    static constexpr int kResolution = 1200;

private:
    QString fileName_;
    QString title_;
    std::unique_ptr<file::OutputFile> file_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    PagePainter pagePainter_;
    bool firstPage_ = true;
};

} // namespace korva::report
