#pragma once

#include "page_renderer.h"

#include <QString>
#include <optional>
#include <vector>

namespace korva::report {

// Keeps every page it is given, for tests: each primitive with its page, its
// box in mm, text, font and alignment.
class RecordingRenderer : public PageRenderer {
public:
    void begin(const PageSetup& setup) override { setup_ = setup; begun_ = true; pages_.clear(); }
    void renderPage(const Page& page) override { pages_.push_back(page); }
    void end() override { ended_ = true; }

    const std::vector<Page>& pages() const { return pages_; }
    int pageCount() const { return int(pages_.size()); }
    const PageSetup& setup() const { return setup_; }
    bool begun() const { return begun_; }
    bool ended() const { return ended_; }

    // A text found on a page, with its page number.
    struct FoundText {
        int page = 0;
        TextPrimitive text;
    };
    // Every text primitive (optionally of one page, numbered from 1), in order.
    std::vector<FoundText> texts(int page = 0) const;
    // Texts equal to `text`.
    std::vector<FoundText> find(const QString& text, int page = 0) const;
    // The first text equal to `text`; nullopt when none.
    std::optional<FoundText> first(const QString& text, int page = 0) const;
    // Texts printed by the item of that name (see ReportItem::setName).
    std::vector<FoundText> byItem(const QString& itemName, int page = 0) const;
    std::vector<LinePrimitive> lines(int page) const;
    std::vector<RectPrimitive> rects(int page) const;
    std::vector<ImagePrimitive> images(int page) const;
    // All texts of a page joined in reading order (top to bottom, left to
    // right), lines separated by '\n' - handy for failure messages.
    QString pageText(int page) const;

private:
    PageSetup setup_;
    std::vector<Page> pages_;
    bool begun_ = false;
    bool ended_ = false;
};

} // namespace korva::report
