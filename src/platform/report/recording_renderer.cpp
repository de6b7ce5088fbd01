/*
 * Answers questions about the pages held in pages_, so that a report's output can be examined
 * without a device. texts() picks the text primitives, and find(), first(), byItem() and
 * pageText() all work on its result; lines, rectangles and pictures go through collect(). Results
 * keep the order of pages and of primitives within them, except in pageText(), which sorts by
 * position.
 */
#include "recording_renderer.h"

#include <algorithm>
#include <cmath>

namespace korva::report {

std::vector<RecordingRenderer::FoundText> RecordingRenderer::texts(int page) const
{
    std::vector<FoundText> out;
    for (const Page& p : pages_) {
        // Zero or a negative number means all pages.
        if (page > 0 && p.number != page)
            continue;
        for (const Primitive& prim : p.primitives) {
            if (const auto* t = std::get_if<TextPrimitive>(&prim))
                out.push_back({p.number, *t});
        }
    }
    return out;
}

std::vector<RecordingRenderer::FoundText> RecordingRenderer::find(const QString& text, int page) const
{
    std::vector<FoundText> out;
    for (FoundText& f : texts(page)) {
        // Moving is fine here, as the vector from texts() is a temporary that lasts until the loop
        // ends.
        if (f.text.text == text)
            out.push_back(std::move(f));
    }
    return out;
}

std::optional<RecordingRenderer::FoundText> RecordingRenderer::first(const QString& text, int page) const
{
    auto all = find(text, page);
    if (all.empty())
        return std::nullopt;
    return all.front();
}

std::vector<RecordingRenderer::FoundText> RecordingRenderer::byItem(const QString& itemName, int page) const
{
    std::vector<FoundText> out;
    for (FoundText& f : texts(page)) {
        if (f.text.itemName == itemName)
            out.push_back(std::move(f));
    }
    return out;
}

namespace {
// Matches the page number exactly, so 0 does not stand for all pages here, unlike in texts().
template <class T>
std::vector<T> collect(const std::vector<Page>& pages, int page)
{
    std::vector<T> out;
    for (const Page& p : pages) {
        if (p.number != page)
            continue;
        for (const Primitive& prim : p.primitives) {
            if (const auto* x = std::get_if<T>(&prim))
                out.push_back(*x);
        }
    }
    return out;
}
} // namespace

std::vector<LinePrimitive> RecordingRenderer::lines(int page) const { return collect<LinePrimitive>(pages_, page); }
std::vector<RectPrimitive> RecordingRenderer::rects(int page) const { return collect<RectPrimitive>(pages_, page); }
std::vector<ImagePrimitive> RecordingRenderer::images(int page) const { return collect<ImagePrimitive>(pages_, page); }

QString RecordingRenderer::pageText(int page) const
{
    auto all = texts(page);
    // Tops are rounded to half millimetres before comparing, since a plain tolerance would not
    // give a consistent order. Tops 10.1 and 10.2 both round to 20, so those texts go left to
    // right; equal positions keep their recorded order.
    std::stable_sort(all.begin(), all.end(), [](const FoundText& a, const FoundText& b) {
        const long ya = std::lround(a.text.boxMm.top() * 2);
        const long yb = std::lround(b.text.boxMm.top() * 2);
        if (ya != yb)
            return ya < yb;
        return a.text.boxMm.left() < b.text.boxMm.left();
    });
    QStringList lines;
    QString line;
    // Far above any page, so the first text opens a line, and still unchanged at the end if there
    // was no text.
    double lastY = -1e9;
    for (const FoundText& f : all) {
        // Measured from the first text of the line, not the previous one, so small steps cannot
        // add up and stretch a line down the page.
        if (std::abs(f.text.boxMm.top() - lastY) > 0.5) {
            if (lastY > -1e9)
                lines << line;
            line.clear();
            lastY = f.text.boxMm.top();
        } else {
            line += QLatin1Char(' ');
        }
        line += f.text.text;
    }
    if (lastY > -1e9)
        lines << line;
    return lines.join(QLatin1Char('\n'));
}

} // namespace korva::report
