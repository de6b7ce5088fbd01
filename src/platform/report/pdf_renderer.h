#pragma once

#include "page_renderer.h"

#include <QString>
#include <memory>

namespace korva::report {

// Writes pages into a PDF file as they come, the file's objects written here
// (`PdfWriter`). Text is shaped by Qt exactly as the layout measured it (same
// fonts, same 1200 dpi reference) and written as runs of those glyphs from the
// same font files, moved only where the shaper's advance differs from the
// font's; fonts are embedded once per document as subsets (HarfBuzz's
// subsetter, the glyphs used renumbered) with widths and a character map built from the
// characters each glyph showed, so copying or searching gives exactly the
// text printed (a blank is a blank). Lines and rectangles are path operators,
// pictures image objects (alpha as a soft mask), written once per document.
// Page content goes through buffers kept from page to page and is deflated at
// the level of setCompression(). The file appears whole at end() or not at
// all: an error or a renderer destroyed before end() leaves no file behind.
class PdfRenderer : public PageRenderer {
public:
    explicit PdfRenderer(QString fileName, QString title = {});
    ~PdfRenderer() override;

    // zlib's level for the file's streams, 0 (stored) to 9. The default is
    // the lowest level whose file is no bigger than cairo's for the same
    // pages, at less processor time than level 3 took with two-byte codes (on
    // the benchmark's 8-column sheet at 100,000 rows: level 3 1.05x the bare
    // cairo program's bytes, level 4 0.99x, level 5 0.93x at 1.04x level 4's
    // processor time; bench/README.md).
    static constexpr int kDefaultCompression = 4;
    void setCompression(int level) { compression_ = level; }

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
    int compression_ = kDefaultCompression;
    std::unique_ptr<Document> doc_;
    std::unique_ptr<Document> opened_;  // open() done, begin() not yet
};

} // namespace korva::report
