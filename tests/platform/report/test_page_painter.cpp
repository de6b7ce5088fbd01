#include <platform/report/page.h>
#include <platform/report/page_painter.h>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace korva::report;

namespace {

constexpr double kPxPerMm = 12.0;

// Paints one text in a box and returns the horizontal extent of its ink, in
// mm, and the number of separate stretches of inked columns (about one per
// glyph: a text cut at its box's edge has fewer than the whole text).
struct Ink {
    double left = 1e9;
    double right = -1e9;
    bool any = false;
    int stretches = 0;
};

Ink paintText(const QString& text, const QRectF& boxMm, HAlign align, const QString& format = {}, bool keepWhole = false)
{
    Page page;
    page.number = 1;
    TextPrimitive t;
    t.boxMm = boxMm;
    t.text = text;
    t.font = ReportFont{QStringLiteral("Arial"), 8};
    t.align = align;
    t.displayFormat = format;
    t.keepWhole = keepWhole;
    page.primitives.push_back(t);

    const QSizeF mm = page.sizeMm();
    QImage img(int(mm.width() * kPxPerMm), int(60 * kPxPerMm), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        PagePainter painter;
        painter.paint(p, page, kPxPerMm);
    }
    Ink ink;
    std::vector<bool> inked(img.width(), false);
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (qGray(line[x]) < 160) {
                ink.any = true;
                inked[x] = true;
                ink.left = std::min(ink.left, x / kPxPerMm);
                ink.right = std::max(ink.right, (x + 1) / kPxPerMm);
            }
        }
    }
    for (int x = 0; x < img.width(); ++x) {
        if (inked[x] && (x == 0 || !inked[x - 1]))
            ++ink.stretches;
    }
    return ink;
}

struct FitCase {
    const char* name;
    const char* text;
    const char* format;
    HAlign align;
    bool keepsWholeWidth; // condensed into the box (true) or cut at its edge (false)
    double boxFactor = 0; // box width as a share of the text's natural width; 0: 12 mm
    bool keepWhole = false; // marked by the layout to print whole (system variables)
};

// The ink of a text at its natural width, as the painter sets it.
Ink naturalInk(const QString& text)
{
    return paintText(text, QRectF(10, 10, 250, 4), HAlign::Left);
}

class TextFitting : public ::testing::TestWithParam<FitCase> {};

TEST_P(TextFitting, TextWiderThanItsBoxStaysInsideIt)
{
    const FitCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const Ink natural = naturalInk(text);
    const double width = c.boxFactor > 0 ? (natural.right - natural.left) * c.boxFactor : 12.0;
    const QRectF box(50, 10, width, 4);
    const Ink ink = paintText(text, box, c.align, QString::fromUtf8(c.format), c.keepWhole);
    ASSERT_TRUE(ink.any);
    EXPECT_GE(ink.left, box.left() - 0.2) << c.name;
    EXPECT_LE(ink.right, box.right() + 0.2) << c.name;
    if (c.keepsWholeWidth) {
        // Condensed, not cut: the ink spans (nearly) the whole box.
        EXPECT_LT(ink.left, box.left() + 1.0) << c.name;
        EXPECT_GT(ink.right, box.right() - 1.0) << c.name;
        // Every glyph printed (condensing may join two of them).
        EXPECT_GE(ink.stretches, natural.stretches - 1) << c.name;
    } else {
        // Cut: at least two glyphs short.
        EXPECT_LE(ink.stretches, natural.stretches - 2) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextFitting,
    ::testing::Values(
        FitCase{"figure_right", "1.095.184,898", "#,0.000;-#,0.000", HAlign::Right, true},
        FitCase{"figure_without_format", "-380.856,946", "", HAlign::Right, true},
        FitCase{"slightly_wide_caption", "Quebra / Rend.", "", HAlign::Left, true, 0.92},
        FitCase{"much_too_wide_caption", "Quebra / Rend.", "", HAlign::Left, false, 0.6},
        FitCase{"long_name_left", "FRANCISCA BRANDÃO DE OLIVEIRA E SOUZA", "", HAlign::Left, false},
        FitCase{"long_name_centre", "FRANCISCA BRANDÃO DE OLIVEIRA E SOUZA", "", HAlign::Center, false},
        // The summary's page caption: 11.2 mm for the 14.3 mm of "Página 100".
        FitCase{"page_caption_kept_whole", "Página 100", "", HAlign::Left, true, 0.78, true},
        FitCase{"same_caption_not_marked", "Página 100", "", HAlign::Left, false, 0.78, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextFitting, TextThatFitsIsDrawnAsItIs)
{
    const QRectF box(50, 10, 40, 4);
    const Ink ink = paintText(QStringLiteral("12,50"), box, HAlign::Right);
    ASSERT_TRUE(ink.any);
    EXPECT_GT(ink.left, box.left() + 20.0); // right-aligned, natural width, not stretched
    EXPECT_LE(ink.right, box.right() + 0.2);
}

} // namespace
