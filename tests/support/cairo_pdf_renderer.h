#pragma once

#include <platform/report/page_renderer.h>

#include <QString>
#include <memory>

namespace korva::report {

// Writes pages into a PDF file as they come, through cairo's PDF surface: the
// reference the tests compare PdfRenderer's files with (report files come from
// PdfRenderer).
// Text is shaped by Qt exactly as the layout measured it (same fonts, same
// 1200 dpi reference) and drawn as those glyphs from the same font files:
// fonts embedded as subsets with a character map that gives back exactly the
// characters printed (a blank is a blank); streams compressed. Memory stays
// that of one page. The file appears whole at end() or not at all: an error
// or a renderer destroyed before end() leaves no file behind.
class CairoPdfRenderer : public PageRenderer {
public:
    explicit CairoPdfRenderer(QString fileName, QString title = {});
    ~CairoPdfRenderer() override;

    // Creates the temporary file beside the target now (begin() does it
    // otherwise) and reserves some room for it, so that a missing or
    // unwritable folder or a full disk fails before any work is done.
    // Throws ReportError.
    void open();

    void begin(const PageSetup& setup) override;
    void renderPage(const Page& page) override;
    void end() override;

    // Resolution of the reference the glyphs are positioned on.
    static constexpr int kResolution = 1200;

private:
    struct Document;
    QString fileName_;
    QString title_;
    std::unique_ptr<Document> doc_;
    std::unique_ptr<Document> opened_; // open() done, begin() not yet
};

} // namespace korva::report
