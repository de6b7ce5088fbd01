// The PDF writer: numbers as content streams want them, and files that read
// back (pdftotext, pdffonts, qpdf, pdftoppm) as those of cairo's PDF surface
// for the same pages: same text page by page, subset fonts with a character
// map, a valid structure, the same picture.
#include "pdf_pages.h"
#include "report_fixture.h"

#include <support/cairo_pdf_renderer.h>
#include <platform/report/item_container.h>
#include <platform/report/report_output.h>
#include <platform/report/pdf_renderer.h>
#include <platform/report/pdf_writer.h>
#include <platform/report/pdf_content.h>
#include <platform/report/text_metrics.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

using namespace korva::report;
using namespace korva::report::test;

namespace {

struct Output {
    int exitCode = -1;
    QString text;
};

Output runProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    Output o;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return o;
    o.exitCode = p.exitCode();
    o.text = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    return o;
}

TEST(PdfNumbers, FixedPointRoundedWithoutTrailingZeros)
{
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {0.0, 3, "0"},
        {0.0005, 3, "0.001"},      // half rounds away from zero
        {-0.0005, 3, "-0.001"},
        {-0.0004, 3, "0"},         // never "-0"
        {0.0004, 3, "0"},
        {1e6, 3, "1000000"},
        {-1e6, 3, "-1000000"},
        {12.5, 3, "12.5"},
        {-7.25, 3, "-7.25"},
        {0.1, 3, "0.1"},
        {595.2756, 3, "595.276"},
        {2.834645669, 6, "2.834646"},
        {99.9996, 3, "100"},       // the carry reaches the whole part
        {-0.05, 1, "-0.1"},
        {3.14159, 0, "3"},
        {0.000001, 6, "0.000001"},
        {0.00010, 4, "0.0001"},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        appendNumber(out, c.value, c.decimals);
        EXPECT_EQ(out, std::string("x") + c.text) << c.value << " with " << c.decimals << " decimals";
    }
    std::string ints;
    appendInteger(ints, 0);
    ints.push_back(' ');
    appendInteger(ints, -9223372036854775807ll - 1);
    ints.push_back(' ');
    appendInteger(ints, 1234567890123ll);
    EXPECT_EQ(ints, "0 -9223372036854775808 1234567890123");
    std::string hex;
    appendHex4(hex, 0x0041);
    appendHex4(hex, 0xFFFF);
    appendUtf16Hex(hex, u"Aç");
    EXPECT_EQ(hex, "0041FFFF<FEFF004100E7>");
}

QImage translucentLogo()
{
    QImage img(96, 48, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.fillRect(0, 0, 48, 48, QColor(180, 20, 30));
    p.setBrush(Qt::darkBlue);
    p.setPen(Qt::NoPen);
    p.drawEllipse(52, 4, 40, 40);
    p.fillRect(10, 10, 20, 20, QColor(255, 255, 255, 128));  // half transparent
    return img;
}

void addText(Page& page, const QString& text, const QRectF& box, const ReportFont& f, HAlign align = HAlign::Left)
{
    TextPrimitive t;
    t.boxMm = box;
    t.text = text;
    t.font = f;
    t.align = align;
    page.primitives.emplace_back(t);
}

// A page of the cases a slip shows in: kerning pairs and ligature-prone
// pairs, accented Portuguese, a glyph missing from the font (the line in two
// fonts), the same characters in two fonts, figures condensed and texts cut,
// coordinates rounding at the third decimal, rules, frames and the logo.
Page richPage(int number, const QImage& picture)
{
    Page page;
    page.number = number;
    page.setup.setPaperSize(PageSetup::kPaperA4);
    const ReportFont verdana{QStringLiteral("Verdana"), 11};
    page.primitives.emplace_back(ImagePrimitive{QRectF(10, 8, 30, 15), picture});
    addText(page, QStringLiteral("AVATAR WAVE fi fl ffi Te Yo"), {45, 10, 150, 0}, font(16, true));
    addText(page, QStringLiteral("fino afinado office AV Tô"), {45, 20, 150, 0}, verdana);
    addText(page, QStringLiteral("Matéria-Prima Fêmeas Ação ç Ç ã õ"), {10, 30, 150, 0}, font(10));
    addText(page, QStringLiteral("Matéria-Prima Fêmeas Ação ç Ç ã õ"), {10, 37, 150, 0}, verdana);
    addText(page, QStringLiteral("Conferido ✓ ok → pronto"), {10, 44, 150, 0}, font(9, false, true));
    addText(page, QStringLiteral("Página %1").arg(number), {160, 280, 40, 0}, font(8), HAlign::Right);
    addText(page, QStringLiteral("-176.191.521,00"), {10, 52, 12, 0}, font(8), HAlign::Right);  // condensed
    addText(page, QStringLiteral("Fazenda Boa Vista do Norte"), {30, 52, 20, 0}, font(8));        // cut
    TextPrimitive bar;
    bar.boxMm = QRectF(60, 52, 60, 5);
    bar.text = QStringLiteral("Compras");
    bar.font = ReportFont{QStringLiteral("Arial"), 10, true, false, Qt::white};
    bar.background = Qt::black;
    page.primitives.emplace_back(bar);
    page.primitives.emplace_back(LinePrimitive{QLineF(0.0005, 60.0005, 199.9995, 60.0005), 0.75, Qt::black});
    page.primitives.emplace_back(LinePrimitive{QLineF(-0.0005, 62, 1e6, 62), 0.0, Qt::black});
    page.primitives.emplace_back(LinePrimitive{QLineF(10, 64, 100, 64), 2.0, QColor(200, 0, 0)});
    page.primitives.emplace_back(RectPrimitive{QRectF(10, 70, 80, 20), QColor(230, 230, 230), Qt::black, 1.5});
    page.primitives.emplace_back(RectPrimitive{QRectF(100, 70, 80, 20), Qt::transparent, Qt::blue, 0.75});
    // Many families and styles in one document, each met again later (the
    // renderer's fonts outlive any table it keeps them in).
    const char* families[] = {"Liberation Serif", "Liberation Mono", "DejaVu Serif", "DejaVu Sans Mono", "Noto Sans Mono",
                              "URW Gothic"};
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < 6; ++k) {
            const ReportFont f{QString::fromLatin1(families[(k + pass) % 6]), 7, k % 2 == 1, k % 3 == 2};
            addText(page, QStringLiteral("Fêmeas %1 %2").arg(QString::fromLatin1(families[(k + pass) % 6])).arg(pass),
                    {135.0 + pass * 35, 95.0 + k * 5, 34, 0}, f);
        }
    }
    for (int i = 0; i < 20; ++i)
        addText(page, QStringLiteral("Linha %1  Fornecedor %2  1.234,%3").arg(i).arg(i * 37 % 11).arg(i % 100, 2, 10, QLatin1Char('0')),
                {10, 95.0 + i * 4, 120, 0}, font(i % 2 ? 6 : 8));
    return page;
}

Page emptyPage(int number)
{
    Page page;
    page.number = number;
    page.setup.setPaperSize(PageSetup::kPaperA4);
    return page;
}

template <typename Renderer>
void render(const QString& file, const std::vector<Page>& pages)
{
    Renderer pdf(file, QStringLiteral("Comparação"));
    PageSetup setup;
    setup.setPaperSize(PageSetup::kPaperA4);
    pdf.begin(pages.empty() ? setup : pages.front().setup);
    for (const Page& p : pages)
        pdf.renderPage(p);
    pdf.end();
}

TEST(PdfWriterAgainstCairo, SameTextPerPageValidFileSubsetFonts)
{
    const QImage picture = translucentLogo();
    std::vector<Page> many;
    for (int i = 1; i <= 25; ++i)
        many.push_back(i % 7 == 0 ? emptyPage(i) : richPage(i, picture));
    const struct {
        const char* name;
        std::vector<Page> pages;
        int expectedPages;
    } cases[] = {
        {"no page", {}, 1},
        {"one empty page", {emptyPage(1)}, 1},
        {"one page", {richPage(1, picture)}, 1},
        {"many pages, some empty", many, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        dir.setAutoRemove(qEnvironmentVariableIsEmpty("KORVA_KEEP_PDF"));
        const QString mine = dir.filePath(QStringLiteral("escrito.pdf"));
        const QString cairo = dir.filePath(QStringLiteral("cairo.pdf"));
        render<PdfRenderer>(mine, c.pages);
        render<CairoPdfRenderer>(cairo, c.pages);

        const Output check = runProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), mine});
        EXPECT_EQ(check.exitCode, 0) << check.text.toStdString();
        EXPECT_TRUE(check.text.contains(QStringLiteral("No syntax or stream encoding errors"))) << check.text.toStdString();
        const Output info = runProgram(QStringLiteral("pdfinfo"), {mine});
        EXPECT_TRUE(info.text.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(c.expectedPages))))
            << info.text.toStdString();
        EXPECT_TRUE(info.text.contains(QRegularExpression(QStringLiteral("Title:\\s+Comparação\\n")))) << info.text.toStdString();
        EXPECT_TRUE(info.text.contains(QRegularExpression(QStringLiteral("Page size:\\s+595 x 842 pts"))))
            << info.text.toStdString();

        // Page by page (pdftotext ends each with a form feed), the same text.
        const QStringList textArgs = {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
        const Output a = runProgram(QStringLiteral("pdftotext"), textArgs + QStringList{mine, QStringLiteral("-")});
        const Output b = runProgram(QStringLiteral("pdftotext"), textArgs + QStringList{cairo, QStringLiteral("-")});
        ASSERT_EQ(a.exitCode, 0);
        EXPECT_EQ(a.text.split(QLatin1Char('\f')), b.text.split(QLatin1Char('\f')));
        if (c.expectedPages > 1 || !c.pages.empty()) {
            if (!c.pages.empty() && !c.pages.front().primitives.empty()) {
                EXPECT_TRUE(a.text.contains(QStringLiteral("Matéria-Prima Fêmeas Ação ç Ç ã õ")));
                EXPECT_TRUE(a.text.contains(QStringLiteral("AVATAR WAVE fi fl ffi Te Yo")));
                EXPECT_TRUE(a.text.contains(QStringLiteral("fino afinado office AV Tô")));
                EXPECT_TRUE(a.text.contains(QStringLiteral("Conferido ✓ ok → pronto")));
            }
        }

        // Every font embedded, as a subset, with a character map; the line
        // with a check mark brings a second family.
        const Output fonts = runProgram(QStringLiteral("pdffonts"), {mine});
        const QStringList rows = fonts.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        if (!c.pages.empty() && !c.pages.front().primitives.empty()) {
            EXPECT_TRUE(fonts.text.contains(QStringLiteral("LiberationSans-Bold"))) << fonts.text.toStdString();
            EXPECT_TRUE(fonts.text.contains(QStringLiteral("DejaVuSans"))) << fonts.text.toStdString();
            // One font object per file, however many pages use it.
            EXPECT_EQ(rows.filter(QStringLiteral("+LiberationSans-Bold ")).size(), 1) << fonts.text.toStdString();
        } else {
            EXPECT_TRUE(rows.isEmpty()) << fonts.text.toStdString();
        }
        for (const QString& l : rows) {
            const QStringList cols = l.simplified().split(QLatin1Char(' '));
            ASSERT_GE(cols.size(), 7);
            EXPECT_EQ(cols.at(1), QStringLiteral("CID")) << l.toStdString();
            EXPECT_EQ(cols.at(cols.size() - 5), "yes") << "not embedded: " << l.toStdString();
            EXPECT_EQ(cols.at(cols.size() - 4), "yes") << "not a subset: " << l.toStdString();
            EXPECT_EQ(cols.at(cols.size() - 3), "yes") << "no character map: " << l.toStdString();
        }

        // The pages look the same at 50 dpi (anti-aliasing aside).
        const std::vector<QImage> ours = pdfPagesInGrey(mine, dir.filePath(QStringLiteral("escrito")), 50);
        const std::vector<QImage> theirs = pdfPagesInGrey(cairo, dir.filePath(QStringLiteral("cairo")), 50);
        ASSERT_EQ(ours.size(), size_t(c.expectedPages));
        ASSERT_EQ(theirs.size(), ours.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            const auto [mean, strong] = greyDifference(ours[i], theirs[i]);
            EXPECT_LT(mean, 1.5) << "page " << i + 1;
            EXPECT_LT(strong, 0.004) << "page " << i + 1;
        }
        // The logo goes into the file once, its transparency as a soft mask.
        QFile f(mine);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const bool pictured = !c.pages.empty() && !c.pages.front().primitives.empty();
        EXPECT_EQ(bytes.count("/Subtype /Image"), pictured ? 2 : 0);
        EXPECT_EQ(bytes.count("/SMask"), pictured ? 1 : 0);
    }
}

// The picture's transparent part shows the page below; its opaque parts
// their colours.
TEST(PdfWriterAgainstCairo, LogoTransparencyShowsThePage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Page page = emptyPage(1);
    page.primitives.emplace_back(RectPrimitive{QRectF(0, 0, 210, 297), QColor(0, 0, 0), Qt::black, 0});
    page.primitives.emplace_back(ImagePrimitive{QRectF(20, 20, 96, 48), translucentLogo()});
    const QString file = dir.filePath(QStringLiteral("logo.pdf"));
    render<PdfRenderer>(file, {page});
    runProgram(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("25.4"), file, dir.filePath(QStringLiteral("logo"))});
    const QImage img(dir.filePath(QStringLiteral("logo-1.ppm")));
    ASSERT_FALSE(img.isNull());
    // 1 px per mm: the red square at (20..68, 20..68), the transparent gap
    // at x 70 (black page below), the blue disc centred at (92, 44).
    EXPECT_EQ(QColor(img.pixel(22, 60)).red() > 150 && QColor(img.pixel(22, 60)).blue() < 60, true);
    EXPECT_LT(qGray(img.pixel(70, 30)), 10);
    const QColor disc(img.pixel(92, 44));
    EXPECT_GT(disc.blue(), 100);
    EXPECT_LT(disc.red(), 30);
    // Half transparent white over red: pink, neither red nor white.
    const QColor veil(img.pixel(40, 40));
    EXPECT_GT(veil.green(), 90);
    EXPECT_LT(veil.green(), 170);
}

// The compression level: stored streams are larger, every level reads back
// the same.
TEST(PdfWriterAgainstCairo, CompressionLevels)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage picture = translucentLogo();
    std::vector<Page> pages;
    for (int i = 1; i <= 5; ++i)
        pages.push_back(richPage(i, picture));
    QString reference;
    qint64 stored = 0, packed = 0;
    for (int level : {0, 1, 6, 9}) {
        const QString file = dir.filePath(QStringLiteral("n%1.pdf").arg(level));
        {
            PdfRenderer pdf(file);
            pdf.setCompression(level);
            pdf.begin(pages.front().setup);
            for (const Page& p : pages)
                pdf.renderPage(p);
            pdf.end();
        }
        EXPECT_EQ(runProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}).exitCode, 0) << level;
        const QString text = runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), file, QStringLiteral("-")}).text;
        if (reference.isEmpty())
            reference = text;
        EXPECT_EQ(text, reference) << level;
        if (level == 0)
            stored = QFileInfo(file).size();
        if (level == 6)
            packed = QFileInfo(file).size();
    }
    // Subsets of the glyphs used are small even stored, so the pages' text
    // and the picture make most of the difference.
    EXPECT_GT(stored, 3 * packed / 2);
}

// The peer sheet (8 columns, a group with footer sums, page header and
// footer over several pages) through the engine with both renderers.
TEST(PdfWriterAgainstCairo, PeerSheetReadsBackAsCairos)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<std::vector<QVariant>> rows;
    for (int i = 0; i < 400; ++i)
        rows.push_back({QVariant(double(i / 150)), QVariant(QStringLiteral("Fornecedor %1 Ávila").arg(i % 97)),
                        QVariant(QDate(2026, 1, 1).addDays(i % 365)), QVariant(i * 12.345), QVariant(-i * 0.5),
                        QVariant(double(i % 7)), QVariant(i * 1000.001), QVariant(QStringLiteral("AV fi Fêmeas")),
                        QVariant(i % 3 ? 1e6 : -0.0005)});
    korva::sql::DataSet ds = makeDataSet({"G", "C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7"}, rows);
    Report rep;
    setUpReport(rep);
    rep.pageSetup().setOrientation(Orientation::Landscape);
    rep.setDataSet(&ds);
    rep.pageHeader().setHeightMm(20);
    rep.pageHeader().addLabel(QStringLiteral("Relatório Analítico (Abate / Matéria Prima)"), {120, 4, 150, 0}, font(16, true));
    rep.pageHeader().addHLine(0, 19, 279.7);
    Group& g = rep.addGroup("G");
    g.header().setHeightMm(5);
    g.header().addDBText("G", {2.9, 1, 95, 0}, font(8, true), HAlign::Left, "#,0;-#,0");
    const char* formats[] = {"", "DD/MM/YYYY", "#,0.00;-#,0.00", "#,0.000;-#,0.000", "#,0;-#,0", "#,0.00;-#,0.00", "", "#,0.0000;-#,0.0000"};
    for (int c = 0; c < 8; ++c) {
        rep.detail().addDBText(QStringLiteral("C%1").arg(c), {c * 35.0, 0, 34.4, 0}, font(6),
                               c <= 1 || c == 6 ? HAlign::Left : HAlign::Right, QString::fromLatin1(formats[c]));
        if (c >= 2 && c != 6)
            g.footer().addCalc(QStringLiteral("C%1").arg(c), CalcKind::Sum, {c * 35.0, 0.5, 34.4, 0}, font(6, true),
                               HAlign::Right, QString::fromLatin1(formats[c]), &g);
    }
    rep.detail().setHeightMm(2.9);
    g.footer().setHeightMm(3.7);
    g.footer().addHLine(0, 0, 279.7);
    rep.pageFooter().setHeightMm(5.8);
    rep.pageFooter().addLabel(QStringLiteral("Korva - Sistemas Corporativos"), {0, 1.6, 56.5, 0}, ReportFont{QStringLiteral("Verdana"), 9});
    rep.pageFooter().addSystemVariable(SystemVariableKind::PageNumber, {269.6, 1.1, 8.2, 0}, font(10), HAlign::Right);

    const QString mine = dir.filePath(QStringLiteral("escrito.pdf"));
    const QString cairo = dir.filePath(QStringLiteral("cairo.pdf"));
    int pages = 0;
    {
        PdfRenderer pdf(mine);
        pages = renderReport(rep, pdf);
    }
    {
        CairoPdfRenderer pdf(cairo);
        EXPECT_EQ(renderReport(rep, pdf), pages);
    }
    ASSERT_GT(pages, 5);
    EXPECT_EQ(runProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), mine}).exitCode, 0);
    const QStringList args = {QStringLiteral("-raw")};
    const QStringList a = runProgram(QStringLiteral("pdftotext"), args + QStringList{mine, QStringLiteral("-")}).text.split(QLatin1Char('\f'));
    const QStringList b = runProgram(QStringLiteral("pdftotext"), args + QStringList{cairo, QStringLiteral("-")}).text.split(QLatin1Char('\f'));
    ASSERT_EQ(a.size(), pages + 1);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a.front().contains(QStringLiteral("Fornecedor 1 Ávila"))) << a.front().toStdString();
    const std::vector<QImage> ours = pdfPagesInGrey(mine, dir.filePath(QStringLiteral("escrito")), 50);
    const std::vector<QImage> theirs = pdfPagesInGrey(cairo, dir.filePath(QStringLiteral("cairo")), 50);
    ASSERT_EQ(ours.size(), size_t(pages));
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        const auto [mean, strong] = greyDifference(ours[i], theirs[i]);
        EXPECT_LT(mean, 1.5) << "page " << i + 1;
        EXPECT_LT(strong, 0.004) << "page " << i + 1;
    }
}

// The file's structure as an independent reader sees it.

// Every entry of the cross-reference table points at its object's "n 0 obj",
// also for objects written after a stream bigger than the writer's buffer
// (a big logo of noise, which deflate cannot shrink), and startxref at the
// table.
TEST(PdfWriterStructure, CrossReferenceOffsetsAfterABigStream)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage noise(700, 700, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, seed >> 8);
        }
    }
    std::vector<Page> pages;
    for (int i = 1; i <= 3; ++i) {
        Page page = emptyPage(i);
        addText(page, QStringLiteral("Página %1 depois do logotipo").arg(i), {10, 100, 150, 0}, font(10));
        page.primitives.emplace_back(ImagePrimitive{QRectF(10, 10, 80, 80), noise});
        pages.push_back(page);
    }
    const QString file = dir.filePath(QStringLiteral("big.pdf"));
    render<PdfRenderer>(file, pages);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_GT(bytes.size(), 1000000);  // the logo's stream alone is over a megabyte

    const qsizetype startxref = bytes.lastIndexOf("startxref\n");
    ASSERT_GT(startxref, 0);
    const long long xref = bytes.mid(startxref + 10, 20).split('\n').front().toLongLong();
    ASSERT_EQ(bytes.mid(xref, 5), QByteArray("xref\n"));
    const QList<QByteArray> head = bytes.mid(xref + 5, 40).split('\n');
    ASSERT_GE(head.size(), 2);
    const int count = head.front().split(' ').value(1).toInt();
    ASSERT_GT(count, 8);
    const qsizetype entries = xref + 5 + head.front().size() + 1;
    int inUse = 0;
    for (int n = 1; n < count; ++n) {
        const QByteArray entry = bytes.mid(entries + 20 * n, 20);
        if (entry.at(17) != 'n')
            continue;
        ++inUse;
        const long long at = entry.left(10).toLongLong();
        const QByteArray object = QByteArray::number(n) + " 0 obj";
        EXPECT_EQ(bytes.mid(at, object.size()), object) << "object " << n << " at " << at;
    }
    EXPECT_GT(inUse, 8);
    const Output check = runProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    EXPECT_EQ(check.exitCode, 0) << check.text.toStdString();
    EXPECT_FALSE(check.text.contains(QLatin1String("WARNING"))) << check.text.toStdString();
    EXPECT_EQ(runProgram(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).text.count(QStringLiteral("depois do logotipo")), 3);
}

// The glyph widths (/W) are the font's advances: a reader that places words
// by them (pdftotext -bbox) finds each word as wide as the layout measured it.
TEST(PdfWriterStructure, GlyphWidthsAreTheFontsAdvances)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Word {
        const char* text;
        ReportFont font;
    };
    const Word words[] = {
        {"WWWW", font(20)}, {"iiiiiiii", font(20)}, {"Ação", font(20, true)},
        {"mmmm", ReportFont{QStringLiteral("Verdana"), 20}}, {"0123456789", font(20)},
    };
    Page page = emptyPage(1);
    double y = 20;
    for (const Word& w : words) {
        addText(page, QString::fromUtf8(w.text), {10, y, 190, 0}, w.font);
        y += 15;
    }
    const QString file = dir.filePath(QStringLiteral("w.pdf"));
    render<PdfRenderer>(file, {page});
    const QString bbox = runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")}).text;
    TextMetrics metrics;
    for (const Word& w : words) {
        SCOPED_TRACE(w.text);
        const QRegularExpression re(QStringLiteral("xMin=\"([0-9.]+)\"[^>]*xMax=\"([0-9.]+)\"[^>]*>%1</word>")
                                        .arg(QRegularExpression::escape(QString::fromUtf8(w.text))));
        const QRegularExpressionMatch m = re.match(bbox);
        ASSERT_TRUE(m.hasMatch()) << bbox.toStdString();
        const double widthPt = m.captured(2).toDouble() - m.captured(1).toDouble();
        const double expectedPt = mmToPoints(metrics.widthMm(w.font, QString::fromUtf8(w.text)));
        EXPECT_NEAR(widthPt, expectedPt, 0.1);
    }
}

// The glyph count of the first TrueType font program in an uncompressed file
// (its 'maxp' table); -1 when there is none.
int embeddedGlyphCount(const QByteArray& pdf)
{
    const qsizetype at = pdf.indexOf("/Length1 ");
    if (at < 0)
        return -1;
    const qsizetype start = pdf.indexOf(">>\nstream\n", at);
    if (start < 0)
        return -1;
    const QByteArray font = pdf.mid(start + 10);
    auto u16 = [&font](qsizetype i) { return (uchar(font[i]) << 8) | uchar(font[i + 1]); };
    auto u32 = [&](qsizetype i) { return (u16(i) << 16) | u16(i + 2); };
    for (int t = 0; t < u16(4); ++t) {
        const qsizetype record = 12 + 16 * qsizetype(t);
        if (font.mid(record, 4) == "maxp")
            return u16(u32(record + 8) + 4);
    }
    return -1;
}

// Subsets hold only the glyphs used, renumbered, and the pages give each glyph
// a code of its own in the order of first use: one byte for the first ones,
// two after them. Whatever the code and the glyph id, every glyph keeps its
// width (pdftotext -bbox places the words as the layout measured them) and
// its text (copying gives exactly what was printed), the bytes a string
// escapes included.
TEST(PdfWriterStructure, RenumberedSubsetKeepsWidthsAndText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Glyph ids of the font the layout resolves "Arial" to: the case needs a
    // glyph far down the file and one near its start.
    QFont qf(QStringLiteral("Liberation Sans"));
    qf.setPixelSize(100);
    const QRawFont raw = QRawFont::fromFont(qf);
    ASSERT_TRUE(raw.isValid());
    const QList<quint32> ids = raw.glyphIndexesForString(QStringLiteral("AЖ"));
    ASSERT_EQ(ids.size(), 2);
    ASSERT_LT(ids[0], 100u);
    ASSERT_GT(ids[1], 900u);

    // Over 123 distinct glyphs first (so what follows gets two-byte codes),
    // the bytes "(", ")", "\" and CR among the characters.
    QStringList lines;
    QString line;
    for (char16_t c = 0x21; c <= 0xFF; ++c) {
        if (c >= 0x7F && c <= 0xA0)
            continue;
        if (c == 0xAD)  // the soft hyphen prints nothing
            continue;
        line.append(QChar(c));
        if (line.size() == 30) {
            lines << line;
            line.clear();
        }
    }
    lines << line;
    Page page = emptyPage(1);
    double y = 10;
    for (const QString& l : lines) {
        addText(page, l, {10, y, 190, 0}, font(10));
        y += 7;
    }
    struct Word {
        const char* text;
        const char* why;
    };
    const Word words[] = {
        {"Жжизнь", "high glyph ids, two-byte codes"},
        {"WWAA", "low glyph ids, one-byte codes"},
        {"þÿýÞ", "low glyph ids, two-byte codes"},
        {"(Ж)\\", "escaped bytes beside a high glyph id"},
    };
    for (const Word& w : words) {
        addText(page, QString::fromUtf8(w.text), {10, y, 190, 0}, font(20));
        y += 12;
    }
    for (const int level : {0, 3}) {
        SCOPED_TRACE(level);
        const QString file = dir.filePath(QStringLiteral("r%1.pdf").arg(level));
        {
            PdfRenderer pdf(file);
            pdf.setCompression(level);
            pdf.begin(page.setup);
            pdf.renderPage(page);
            pdf.end();
        }
        const Output check = runProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
        EXPECT_EQ(check.exitCode, 0) << check.text.toStdString();

        // Copying gives exactly what was printed.
        const QString text = runProgram(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).text;
        for (const QString& l : lines)
            EXPECT_TRUE(text.contains(l)) << l.toStdString() << "\n" << text.toStdString();
        for (const Word& w : words)
            EXPECT_TRUE(text.contains(QString::fromUtf8(w.text))) << w.why << "\n" << text.toStdString();

        // Each word as wide as the layout measured it.
        const QString bbox = runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")}).text;
        TextMetrics metrics;
        for (const Word& w : words) {
            SCOPED_TRACE(w.why);
            const QString shown = QString::fromUtf8(w.text).toHtmlEscaped();
            const QRegularExpression re(QStringLiteral("xMin=\"([0-9.]+)\"[^>]*xMax=\"([0-9.]+)\"[^>]*>%1</word>")
                                            .arg(QRegularExpression::escape(shown)));
            const QRegularExpressionMatch m = re.match(bbox);
            ASSERT_TRUE(m.hasMatch()) << bbox.toStdString();
            const double widthPt = m.captured(2).toDouble() - m.captured(1).toDouble();
            EXPECT_NEAR(widthPt, mmToPoints(metrics.widthMm(font(20), QString::fromUtf8(w.text))), 0.1);
        }

        const QString fonts = runProgram(QStringLiteral("pdffonts"), {file}).text;
        const QRegularExpression row(QStringLiteral("^[A-Z]{6}\\+LiberationSans\\s.*\\byes\\s+yes\\s+yes\\s"),
                                     QRegularExpression::MultilineOption);
        EXPECT_TRUE(row.match(fonts).hasMatch()) << fonts.toStdString();
        if (level == 0) {
            // The subset holds the glyphs used (about 200 here), not the
            // file's thousands up to the highest id.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const int glyphs = embeddedGlyphCount(f.readAll());
            EXPECT_GT(glyphs, 190);
            EXPECT_LT(glyphs, 260);
        }
    }
}

// A picture with one transparent pixel anywhere gets a soft mask; a wholly
// opaque one none (pdfimages lists a mask as an "smask" image).
TEST(PdfWriterStructure, TransparencyAnywhereInThePictureGetsAMask)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        QPoint transparent;  // (-1, -1): none
        int masks;
    } cases[] = {
        {"first pixel", {0, 0}, 1},
        {"middle pixel", {20, 10}, 1},
        {"last pixel", {39, 19}, 1},
        {"opaque", {-1, -1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage img(40, 20, QImage::Format_ARGB32);
        img.fill(QColor(200, 30, 30));
        if (c.transparent.x() >= 0)
            img.setPixel(c.transparent, qRgba(0, 0, 0, 0));
        Page page = emptyPage(1);
        page.primitives.emplace_back(ImagePrimitive{QRectF(10, 10, 40, 20), img});
        const QString file = dir.filePath(QStringLiteral("%1.pdf").arg(QString::fromLatin1(c.name)));
        render<PdfRenderer>(file, {page});
        const QString list = runProgram(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file}).text;
        // Rows by their type column ("image" also stands in the encoding column).
        const auto rowsOfType = [&list](const char* type) {
            return int(list.count(QRegularExpression(QStringLiteral("^\\s*\\d+\\s+\\d+\\s+%1\\s").arg(QLatin1String(type)),
                                                     QRegularExpression::MultilineOption)));
        };
        EXPECT_EQ(rowsOfType("smask"), c.masks) << list.toStdString();
        EXPECT_EQ(rowsOfType("image"), 1) << list.toStdString();
    }
}

// Level 0 writes every stream as it is (no filter), and the page still reads
// back; any other level deflates them.
TEST(PdfWriterStructure, StreamsStoredWithoutCompressionWhenAsked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const int level : {0, 3}) {
        SCOPED_TRACE(level);
        const QString file = dir.filePath(QStringLiteral("l%1.pdf").arg(level));
        {
            PdfRenderer pdf(file);
            pdf.setCompression(level);
            const Page page = richPage(1, translucentLogo());
            pdf.begin(page.setup);
            pdf.renderPage(page);
            pdf.end();
        }
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_EQ(bytes.contains("/FlateDecode"), level != 0);
        EXPECT_EQ(bytes.contains("\nBT\n"), level == 0);  // the page's text operators, readable
        EXPECT_EQ(runProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}).exitCode, 0);
        EXPECT_TRUE(runProgram(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).text.contains(QStringLiteral("Matéria-Prima")));
    }
}

// Control characters other than a tab or a line break print as U+FFFD, in
// the page and in the document's title.
TEST(PdfWriterStructure, ControlCharactersShowAsReplacement)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Page page = emptyPage(1);
    addText(page, QStringLiteral("FRIGO\u000BKORVA"), {10, 10, 150, 0}, font(10));
    addText(page, QStringLiteral("Sino\u0007 fim\u007F."), {10, 20, 150, 0}, font(10));
    addText(page, QStringLiteral("Peso\tVivo"), {10, 30, 150, 0}, font(10));
    const QString file = dir.filePath(QStringLiteral("c.pdf"));
    {
        PdfRenderer pdf(file, QStringLiteral("Relatório\u000BMarço\u0001"));
        pdf.begin(page.setup);
        pdf.renderPage(page);
        pdf.end();
    }
    const QString text = runProgram(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).text;
    EXPECT_TRUE(text.contains(QStringLiteral("FRIGO\uFFFDKORVA"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Sino\uFFFD fim\uFFFD."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Peso Vivo"))) << text.toStdString();
    const QString info = runProgram(QStringLiteral("pdfinfo"), {file}).text;
    // pdfinfo pads its keys to the longest one it prints.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("^Title: +Relatório\uFFFDMarço\uFFFD$"), QRegularExpression::MultilineOption)))
        << info.toStdString();
}

// Content numbers: the shortest decimal of the rounded value.
TEST(PdfNumbers, CompactNumbersDropTheLeadingZero)
{
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {0.5, 3, ".5"}, {-0.25, 3, "-.25"}, {0.0004, 3, "0"}, {-0.0004, 3, "0"}, {0.0005, 3, ".001"},
        {10.05, 4, "10.05"}, {-1.0, 3, "-1"}, {0.99996, 4, "1"}, {100.0, 2, "100"},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        appendCompactNumber(out, c.value, c.decimals);
        EXPECT_EQ(out, std::string("x") + c.text) << c.value;
    }
}

} // namespace

// Lines next to each other share one path while their pen is the same; a
// line with another weight or colour starts its own, so a thin red rule after
// a thick black one is drawn thin and red, not in the black one's stroke.
TEST(PdfWriterStructure, EachPenStrokesItsOwnLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Page page = emptyPage(1);
    page.primitives.emplace_back(LinePrimitive{QLineF(10, 10, 100, 10), 0.5, Qt::black});
    page.primitives.emplace_back(LinePrimitive{QLineF(10, 12, 100, 12), 0.5, Qt::black});
    page.primitives.emplace_back(LinePrimitive{QLineF(10, 20, 100, 20), 3.0, Qt::black});
    page.primitives.emplace_back(LinePrimitive{QLineF(10, 30, 100, 30), 0.5, Qt::red});
    const QString file = dir.filePath(QStringLiteral("linhas.pdf"));
    {
        PdfRenderer pdf(file);
        pdf.setCompression(0);
        pdf.begin(page.setup);
        pdf.renderPage(page);
        pdf.end();
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString bytes = QString::fromLatin1(f.readAll());
    // The operators of each stroke, in order: its width (w), its colour (RG), its segments, S.
    QStringList strokes;
    QString pen;
    const QRegularExpression token(QStringLiteral("(\\S+) w\\b|(\\S+ \\S+ \\S+) RG\\b|\\bS\\n"));
    for (auto it = token.globalMatch(bytes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(1).isEmpty())
            pen += QStringLiteral("w=") + m.captured(1) + QLatin1Char(' ');
        else if (!m.captured(2).isEmpty())
            pen += QStringLiteral("RG=") + m.captured(2) + QLatin1Char(' ');
        else
            strokes << pen.trimmed(), pen.clear();
    }
    ASSERT_EQ(strokes.size(), 3) << strokes.join(QStringLiteral(" | ")).toStdString();
    // Widths in the page's millimetres: 3 pt and 0.5 pt.
    EXPECT_TRUE(strokes[1].contains(QStringLiteral("w=1.0583"))) << strokes[1].toStdString();
    EXPECT_TRUE(strokes[2].contains(QStringLiteral("w=.1764"))) << strokes[2].toStdString();
    EXPECT_TRUE(strokes[2].contains(QStringLiteral("RG=1 0 0"))) << strokes[2].toStdString();
    EXPECT_EQ(runProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}).exitCode, 0);
}
