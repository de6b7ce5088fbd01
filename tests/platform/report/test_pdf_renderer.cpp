// The PDF renderer: the glyphs it draws are those Qt shapes, the text
// read back from the file is exactly the text printed, and its pages look
// like those of Qt's own PDF writer.
#include "pdf_pages.h"
#include "report_fixture.h"

#include <platform/report/glyph_shaper.h>
#include <platform/report/item_container.h>
#include <support/cairo_pdf_renderer.h>
#include <platform/report/pdf_renderer.h>
#include <support/qt_pdf_renderer.h>
#include <platform/report/report_output.h>
#include <platform/report/text_fit.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>

using namespace korva::report;
using namespace korva::report::test;

namespace {

// Every Unicode text a ToUnicode character map of the file gives a glyph
// (the map copy and paste and search go through), as UTF-16 code units.
std::vector<QString> toUnicodeTargets(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pdf = f.readAll();
    std::vector<QString> targets;
    auto decode = [](const QByteArray& hex) {
        const QByteArray bytes = QByteArray::fromHex(hex);
        QString s;
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            s.append(QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1]))));
        return s;
    };
    static const QRegularExpression streamStart(QStringLiteral("stream\\r?\\n"));
    static const QRegularExpression hexToken(QStringLiteral("<([0-9A-Fa-f]+)>"));
    static const QRegularExpression range(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(<[0-9A-Fa-f]+>|\\[[^\\]]*\\])"));
    const QString latin = QString::fromLatin1(pdf);
    for (auto it = streamStart.globalMatch(latin); it.hasNext();) {
        const auto m = it.next();
        const qsizetype start = m.capturedEnd();
        const qsizetype end = pdf.indexOf("endstream", start);
        if (end < 0)
            break;
        const QByteArray data = pdf.mid(start, end - start);
        QByteArray plain = data;
        if (data.startsWith('\x78')) {  // a zlib stream
            QByteArray packed(4, '\0');
            qToBigEndian<quint32>(1u << 20, packed.data());
            plain = qUncompress(packed + data);
        }
        if (!plain.contains("begincmap"))
            continue;
        const QString cmap = QString::fromLatin1(plain);
        // bfchar: pairs of source code and text.
        static const QRegularExpression chars(QStringLiteral("beginbfchar(.*?)endbfchar"),
                                              QRegularExpression::DotMatchesEverythingOption);
        for (auto c = chars.globalMatch(cmap); c.hasNext();) {
            const QString block = c.next().captured(1);
            int k = 0;
            for (auto h = hexToken.globalMatch(block); h.hasNext(); ++k) {
                const QString hex = h.next().captured(1);
                if (k % 2 == 1)
                    targets.push_back(decode(hex.toLatin1()));
            }
        }
        // bfrange: a first text counted up, or one text per code.
        static const QRegularExpression ranges(QStringLiteral("beginbfrange(.*?)endbfrange"),
                                               QRegularExpression::DotMatchesEverythingOption);
        for (auto r = ranges.globalMatch(cmap); r.hasNext();) {
            const QString block = r.next().captured(1);
            for (auto l = range.globalMatch(block); l.hasNext();) {
                const auto line = l.next();
                const QString dst = line.captured(3);
                if (dst.startsWith(QLatin1Char('['))) {
                    for (auto h = hexToken.globalMatch(dst); h.hasNext();)
                        targets.push_back(decode(h.next().captured(1).toLatin1()));
                } else {
                    QString first = decode(dst.mid(1, dst.size() - 2).toLatin1());
                    targets.push_back(first);
                    const int span = line.captured(2).toInt(nullptr, 16) - line.captured(1).toInt(nullptr, 16);
                    if (!first.isEmpty() && span > 0) {
                        first.back() = QChar(char16_t(first.back().unicode() + span));
                        targets.push_back(first);
                    }
                }
            }
        }
    }
    return targets;
}

QImage logo()
{
    QImage img(96, 48, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.fillRect(0, 0, 48, 48, QColor(180, 20, 30));
    p.setBrush(Qt::darkBlue);
    p.drawEllipse(52, 4, 40, 40);
    return img;
}

// A report with every kind of primitive: texts left, right and centred, a
// condensed figure, a text cut at its box, a background, white text on a
// black bar, colours, italics, another family, rules, a frame and a picture.
class BothRenderers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        std::vector<std::vector<QVariant>> rows;
        const QStringList names = {QStringLiteral("Fazenda Boa Vista"), QStringLiteral("Agropecuária São João"),
                                   QStringLiteral("AVÍCOLA WAVE LTDA."), QStringLiteral("Tá  Ótimo\tFêmeas")};
        for (int i = 1; i <= 150; ++i)
            rows.push_back({QVariant(double(i)), QVariant(names.at(i % names.size())), QVariant(i * 1234.567 - 9000),
                            QVariant(i * 98765.4321)});
        ds = makeDataSet({"N", "NOME", "VALOR", "GRANDE"}, rows);
        setUpReport(rep);
        rep.setName(QStringLiteral("Comparação"));
        rep.setDataSet(&ds);
        Band& ph = rep.pageHeader();
        ph.setHeightMm(30);
        ph.addImage({0, 0, 30, 15}, logo());
        ph.addLabel(QStringLiteral("Relatório Analítico (Abate / Matéria-Prima)"), {40, 2, 150, 0}, font(14, true),
                    HAlign::Right);
        ph.addLabel(QStringLiteral("Pág.:"), {40, 10, 150, 0}, font(8, false, true), HAlign::Center);
        ph.addRect({0, 18, 190, 6}, Qt::black);
        ph.addLabel(QStringLiteral("Fêmeas"), {2, 19, 40, 0}, ReportFont{QStringLiteral("Arial"), 10, true, false, Qt::white});
        ShapeItem& frame = ph.addRect({100, 18.5, 80, 5}, Qt::transparent);
        frame.setPenWeightPt(1.5);
        frame.setPenColor(Qt::white);
        ph.addHLine(0, 26, 190, 0.75);
        rep.detail().setHeightMm(4.2);
        rep.detail().addDBText("N", {0, 0, 8, 0}, font(7), HAlign::Right, "#,0;-#,0");
        DBText& nome = rep.detail().addDBText("NOME", {10, 0, 55, 0}, ReportFont{QStringLiteral("Verdana"), 8});
        nome.setBackground(QColor(230, 230, 230));
        rep.detail().addDBText("NOME", {68, 0, 18, 0}, font(8));                   // cut at the box
        rep.detail().addDBText("VALOR", {90, 0, 12, 0}, font(8), HAlign::Right, "#,0.00;-#,0.00");  // condensed
        rep.detail().addDBText("GRANDE", {105, 0, 40, 0}, ReportFont{QStringLiteral("Arial"), 8, false, false, Qt::red},
                               HAlign::Right, "#,0.000;-#,0.000");
        rep.detail().addDBText("NOME", {150, 0, 40, 0}, font(6, true, true), HAlign::Center);
        rep.pageFooter().setHeightMm(8);
        rep.pageFooter().addHLine(0, 0, 190, 0);
        rep.pageFooter().addSystemVariable(SystemVariableKind::PageCaption, {160, 1, 30, 0}, font(8), HAlign::Right);
    }

    QTemporaryDir dir;
    korva::sql::DataSet ds;
    Report rep;
};

TEST_F(BothRenderers, PagesLookTheSameAsQtsWriter)
{
    const QString cairoPdf = dir.filePath(QStringLiteral("cairo.pdf"));
    const QString qtPdf = dir.filePath(QStringLiteral("qt.pdf"));
    {
        PdfRenderer pdf(cairoPdf, QStringLiteral("Comparação"));
        ASSERT_EQ(renderReport(rep, pdf), 3);
    }
    {
        QtPdfRenderer pdf(qtPdf, QStringLiteral("Comparação"));
        ASSERT_EQ(renderReport(rep, pdf), 3);
    }
    const std::vector<QImage> mine = pdfPagesInGrey(cairoPdf, dir.filePath(QStringLiteral("cairo")), 100);
    const std::vector<QImage> qts = pdfPagesInGrey(qtPdf, dir.filePath(QStringLiteral("qt")), 100);
    ASSERT_EQ(mine.size(), 3u);
    ASSERT_EQ(qts.size(), 3u);
    for (size_t i = 0; i < mine.size(); ++i) {
        ASSERT_EQ(mine[i].size(), qts[i].size()) << "page " << i + 1;
        const GreyDifference d = greyDifference(mine[i], qts[i]);
        // Anti-aliasing differs a little; a text or rule moved by a quarter
        // of a millimetre differs by far more (mean > 10, > 5 % strong).
        EXPECT_LT(d.mean, 2.0) << "page " << i + 1;
        EXPECT_LT(d.strong, 0.005) << "page " << i + 1;
    }
    // The comparison sees a moved picture: the same pages shifted by one pixel.
    QImage shifted(mine[0].size(), QImage::Format_Grayscale8);
    shifted.fill(255);
    QPainter(&shifted).drawImage(1, 0, mine[0]);
    EXPECT_GT(greyDifference(shifted, qts[0]).strong, 0.01);

    const QString info = programOutput(QStringLiteral("pdfinfo"), {cairoPdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Comparação\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts"))))
        << info.toStdString();
    // The logo of every page goes into the file once (with its alpha mask).
    QFile cairoFile(cairoPdf);
    ASSERT_TRUE(cairoFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(cairoFile.readAll().count("/Subtype /Image"), 2);

    // Smaller than Qt's file: one text operator per run of text, not one
    // positioning command per glyph.
    EXPECT_LT(QFileInfo(cairoPdf).size(), QFileInfo(qtPdf).size());
}

TEST(PdfText, ReadsBackExactlyTheCharactersPrinted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("texto.pdf"));
    Page page;
    page.number = 1;
    page.setup.setPaperSize(PageSetup::kPaperA4);
    // Each text with the font it is printed in; the last ones leave the
    // characters-and-pairs path: a dash and a euro sign beyond Latin-1, a
    // check mark that Liberation Sans lacks (drawn from DejaVu Sans), a tab
    // in the data (printed as a blank).
    const std::vector<std::pair<QString, ReportFont>> texts = {
        {QStringLiteral("Fazenda Boa Vista"), font(8)},
        {QStringLiteral("Fêmeas"), font(10, true)},
        {QStringLiteral("Pág.: 12"), font(8)},
        {QStringLiteral("Reporting Matéria-Prima"), font(16, true)},
        {QStringLiteral("Korva - Sistemas Corporativos"), ReportFont{QStringLiteral("Verdana"), 9}},
        {QStringLiteral("Ação – 1.234,50 €"), font(8, false, true)},
        {QStringLiteral("Conferido ✓ ok"), font(8)},
        {QStringLiteral("Peso\tVivo"), font(8)},
    };
    double y = 10;
    for (const auto& [text, f] : texts) {
        TextPrimitive t;
        t.boxMm = QRectF(10, y, 150, 6);
        t.text = text;
        t.font = f;
        page.primitives.emplace_back(t);
        y += 10;
    }
    {
        PdfRenderer pdf(file);
        pdf.begin(page.setup);
        pdf.renderPage(page);
        pdf.end();
    }
    const QStringList lines = programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), file, QStringLiteral("-")})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList expected;
    for (const auto& t : texts)
        expected << QString(t.first).replace(QLatin1Char('\t'), QLatin1Char(' '));
    expected << QStringLiteral("\f");
    EXPECT_EQ(lines, expected);

    // The character map itself: the blank is U+0020 and no glyph stands for
    // a control character (a tab, as Qt's writer maps the blank).
    const std::vector<QString> targets = toUnicodeTargets(file);
    ASSERT_FALSE(targets.empty());
    bool blank = false;
    for (const QString& t : targets) {
        blank = blank || t == QStringLiteral(" ");
        for (QChar c : t)
            EXPECT_GE(c.unicode(), 0x20) << "glyph mapped to U+" << QString::number(c.unicode(), 16).toStdString();
    }
    EXPECT_TRUE(blank);

    const QString fonts = programOutput(QStringLiteral("pdffonts"), {file});
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans-Bold"))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QStringLiteral("DejaVuSans"))) << fonts.toStdString();
    for (const QString& l : fonts.split('\n', Qt::SkipEmptyParts).mid(2)) {
        const QStringList cols = l.simplified().split(' ');
        ASSERT_GE(cols.size(), 7);
        EXPECT_EQ(cols.at(cols.size() - 5), "yes") << "not embedded: " << l.toStdString();
        EXPECT_EQ(cols.at(cols.size() - 4), "yes") << "not a subset: " << l.toStdString();
        EXPECT_EQ(cols.at(cols.size() - 3), "yes") << "no character map: " << l.toStdString();
    }
}

TEST(PdfText, NoFileUntilTheEndAndNoneWhenAbandoned)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("parcial.pdf"));
    Page page;
    page.number = 1;
    page.setup.setPaperSize(PageSetup::kPaperA4);
    TextPrimitive t;
    t.boxMm = QRectF(10, 10, 50, 5);
    t.text = QStringLiteral("Matéria-Prima");
    page.primitives.emplace_back(t);
    {
        PdfRenderer pdf(file);
        pdf.begin(page.setup);
        pdf.renderPage(page);
        EXPECT_FALSE(QFile::exists(file));
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << "temporary file left behind";

    // No page at all: still a valid document of one empty page.
    {
        PdfRenderer pdf(file);
        pdf.begin(page.setup);
        pdf.end();
    }
    EXPECT_TRUE(programOutput(QStringLiteral("pdfinfo"), {file}).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
}

// A font Qt has from memory (an application font) has no file to embed: its
// glyphs are drawn as outlines, where they belong.
TEST(PdfText, AFontWithoutAFileIsDrawnAsOutlines)
{
    QFile fontFile(QStringLiteral("/usr/share/qt6/doc/global/template/style/icomoon.ttf"));  // qt6-base-dev
    if (!fontFile.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no font file outside fontconfig's folders";
    const int id = QFontDatabase::addApplicationFontFromData(fontFile.readAll());
    ASSERT_GE(id, 0);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    ASSERT_FALSE(families.isEmpty());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("icones.pdf"));
    Page page;
    page.number = 1;
    page.setup.setPaperSize(PageSetup::kPaperA4);
    TextPrimitive icons;
    icons.boxMm = QRectF(20, 20, 100, 20);
    icons.text = QString(QChar(0xe600)) + QChar(0xe601) + QChar(0xe602);
    icons.font = ReportFont{families.front(), 40};
    page.primitives.emplace_back(icons);
    TextPrimitive caption;
    caption.boxMm = QRectF(20, 60, 100, 6);
    caption.text = QStringLiteral("Legenda");
    page.primitives.emplace_back(caption);
    {
        PdfRenderer pdf(file);
        pdf.begin(page.setup);
        pdf.renderPage(page);
        pdf.end();
    }
    QFontDatabase::removeApplicationFont(id);
    const std::vector<QImage> pages = pdfPagesInGrey(file, dir.filePath(QStringLiteral("icones")), 100);
    ASSERT_EQ(pages.size(), 1u);
    // Ink where the icons are (100 dpi: 20 mm = 79 px), none above them.
    auto ink = [&](const QRectF& mm) {
        const QRect r(int(mm.x() / 25.4 * 100), int(mm.y() / 25.4 * 100), int(mm.width() / 25.4 * 100),
                      int(mm.height() / 25.4 * 100));
        int dark = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                dark += qGray(pages[0].pixel(x, y)) < 128;
        return dark;
    };
    EXPECT_GT(ink(QRectF(20, 20, 100, 20)), 200);
    EXPECT_EQ(ink(QRectF(20, 5, 100, 14)), 0);
    // The rest of the page keeps its text; the one font in the file is the caption's.
    EXPECT_TRUE(programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), file, QStringLiteral("-")}).contains(QStringLiteral("Legenda")));
    const QStringList fonts = programOutput(QStringLiteral("pdffonts"), {file}).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(fonts.size(), 1) << fonts.join('\n').toStdString();
    EXPECT_TRUE(fonts.front().contains(QStringLiteral("LiberationSans"))) << fonts.front().toStdString();
}

// Lines put together from characters and pairs are the very glyphs and
// positions QTextLayout gives, in every font and size a report uses.
TEST(GlyphShaperTest, PairsGiveWhatQtShapes)
{
    const std::vector<ReportFont> fonts = {font(6),        font(6, true),  font(8),  font(8, true, true),
                                           font(10),       font(16, true), font(7, false, true),
                                           ReportFont{QStringLiteral("Verdana"), 9}};
    const QStringList texts = {
        QStringLiteral("Fazenda Boa Vista"), QStringLiteral("FRIGORÍFICO KORVA LTDA"), QStringLiteral("Fêmeas"),
        QStringLiteral("Pág.:"), QStringLiteral("Matéria-Prima"), QStringLiteral("1.234.567,89"),
        QStringLiteral("-176.191,521"), QStringLiteral("11/11/2026"), QStringLiteral("AVATAR WAVE Tá Yo T. V, P."),
        QStringLiteral("L'Água \"Tô\" (ÁÉÍÓÚ âêô ãõ ç) ¼ ½ § ª º °"), QStringLiteral("Tab\there"),
        QStringLiteral(" A  "), QStringLiteral("Łódź Œuvre ŠŽ"), QStringLiteral("Ty Te To Ya Yo Av AW LT"),
    };
    GlyphShaper shaper;
    for (const ReportFont& f : fonts) {
        for (const QString& text : texts) {
            SCOPED_TRACE((f.family + QLatin1Char(' ') + QString::number(f.pointSize) + (f.bold ? "b" : "")
                          + (f.italic ? "i" : "") + QLatin1String(": ") + text)
                             .toStdString());
            const GlyphShaper::Line expected = shaper.shapeWithLayout(f, text);
            const GlyphShaper::Line& got = shaper.shape(f, text);
            EXPECT_TRUE(shaper.lastFromPairs());
            ASSERT_EQ(got.runs.size(), 1u);
            ASSERT_EQ(expected.runs.size(), 1u);
            EXPECT_DOUBLE_EQ(got.advance, expected.advance);
            EXPECT_DOUBLE_EQ(got.height, expected.height);
            const GlyphShaper::Run& a = got.runs.front();
            const GlyphShaper::Run& b = expected.runs.front();
            EXPECT_EQ(a.font.familyName(), b.font.familyName());
            EXPECT_EQ(a.font.styleName(), b.font.styleName());
            EXPECT_EQ(a.font.pixelSize(), b.font.pixelSize());
            EXPECT_EQ(a.glyphs, b.glyphs);
            ASSERT_EQ(a.positions.size(), b.positions.size());
            for (size_t i = 0; i < a.positions.size(); ++i) {
                EXPECT_DOUBLE_EQ(a.positions[i].x(), b.positions[i].x()) << "glyph " << i;
                EXPECT_DOUBLE_EQ(a.positions[i].y(), b.positions[i].y()) << "glyph " << i;
            }
            EXPECT_EQ(a.utf8, GlyphShaper::singleLine(text).toUtf8());
        }
    }
    // Kerning is there to be matched: "AV" is narrower than "A" and "V" apart.
    const ReportFont f = font(16, true);
    EXPECT_LT(shaper.shape(f, QStringLiteral("AV")).advance,
              shaper.shape(f, QStringLiteral("A")).advance + shaper.shape(f, QStringLiteral("V")).advance - 1.0);
}

// How a text too wide for its box is drawn (every renderer decides the same).
TEST(TextFitTest, CondensesFiguresAndNearFitsCutsTheRest)
{
    using K = TextFit::Kind;
    struct Case {
        const char* text;
        const char* format;
        double width, box;
        bool keepWhole;
        K kind;
        double scale;
    } const cases[] = {
        {"Fazenda Boa Vista", "", 40.0, 40.0, false, K::Natural, 1.0},
        {"Fazenda Boa Vista", "", 40.4, 40.0, false, K::Natural, 1.0},        // within the tolerance
        {"Fazenda Boa Vista", "", 40.6, 40.0, false, K::Condensed, 40.0 / 40.6},
        {"Fazenda Boa Vista", "", 40.0 / 0.85, 40.0, false, K::Condensed, 0.85},  // the narrowest condensing
        {"Fazenda Boa Vista", "", 40.0 / 0.84, 40.0, false, K::Clipped, 1.0},
        {"1.234.567,89", "", 20.0, 10.0, false, K::Condensed, 0.5},           // reads as a figure
        {"-176.191,521", "", 20.0, 10.0, false, K::Condensed, 0.5},
        {"12,5%", "", 20.0, 10.0, false, K::Condensed, 0.5},
        {"R$ 12,50", "", 20.0, 10.0, false, K::Clipped, 1.0},
        {"", "#,0.00;-#,0.00", 20.0, 10.0, false, K::Condensed, 0.5},        // formatted as a number
        {"Página 100", "", 14.3, 11.2, true, K::Condensed, 11.2 / 14.3},       // printed whole
        {"Página 100", "", 14.3, 11.2, false, K::Clipped, 1.0},
        {"Fazenda Boa Vista", "", 40.0, 0.0, false, K::Natural, 1.0},         // no box: as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.box));
        const TextFit fit = fitText(QString::fromUtf8(c.text), QString::fromUtf8(c.format), c.width, c.box, 0.5, c.keepWhole);
        EXPECT_EQ(fit.kind, c.kind);
        EXPECT_NEAR(fit.scaleX, c.scale, 1e-9);
    }
}

} // namespace
