// Report engine benchmark: a landscape sheet with a page header, a group every
// 500 rows with footer sums and a page footer, over N rows, rendered to PDF by
// the engine with its PDF writer (`engine`, what report files use), with
// cairo's PDF surface (`engine-cairo`) and with Qt's writer (`engine-qt`);
// against the same rows drawn by a bare program: cairo calls in a loop
// (`floor-cairo`) or a QPainter loop onto a QPdfWriter (`floor`). Two sheets:
// `peer` (8 columns; floor: bare cairo) and `wide` (22 columns; floor: bare
// QPainter). Each run is a child process so that its processor time, system
// time, minor page faults and peak memory are its own; the modes run
// interleaved and the table gives the median of R runs.
//
//   korva_report_bench [--sheet peer|wide] [--repeat R] [N ...]
//                      table for N (default 10000 100000), median of R runs (default 3)
//   korva_report_bench --run MODE N FILE COLUMNS   one run (used by the table)
//
// KORVA_PDF_COMPRESSION=L sets the PDF writer's zlib level for `engine`.

#include <platform/report/display_format.h>
#include <platform/report/item_container.h>
#include <support/cairo_pdf_renderer.h>
#include <platform/report/pdf_renderer.h>
#include <support/qt_pdf_renderer.h>
#include <platform/report/report.h>
#include <platform/report/report_output.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <sys/resource.h>

#include <cairo-pdf.h>
#include <cairo.h>

using namespace korva::report;

namespace {

// The same number is the index of the GRUPO field, one past the last printed column. columnLeft
// and columnWidth derive the geometry from it, so it has to hold its final value before a report
// or a floor is drawn.
int kColumns = 22;  // set once from the command line
// Rows per group. cell derives the group number from it, and both floors use it to decide where a
// group header and a group footer go.
constexpr int kGroupRows = 500;
// Height of a detail row in millimetres, shared by the engine's detail band and the two floor
// loops so that they break pages on the same measure.
constexpr double kRowHeight = 2.9;
// Picked by column number modulo 3 in formatOf, for the numeric columns from 2 on.
const char* const kFormats[3] = {"#,0;-#,0", "#,0.00;-#,0.00", "#,0.000;-#,0.000"};

// A cell of the generated rows, from the row number.
QVariant cell(int row, int column)
{
    // The group number, as a double like the other numeric fields: with 500 rows to a group, row
    // 1234 gives 2. It changes exactly at the rows where the floors draw a group header.
    if (column == kColumns)
        return double(row / kGroupRows);
    // The names repeat after 977 rows, so the text varies from row to row yet stays the same from
    // one run to the next.
    if (column == 0)
        return QStringLiteral("Fornecedor %1").arg(row % 977);
    if (column == 1)
        return QDate(2026, 1, 1).addDays(row % 365);
    // Multiplying by primes scatters the values without a random generator, so a cell depends on
    // nothing but its row and column. Row 1, column 2 gives 7919 + 209458 = 217377, divided by 100
    // to 2173.77; row 1, column 3 gives 322106 and stays whole, because columns divisible by 3 are
    // not scaled down.
    return double((row * 7919 + column * 104729) % 1000003) / (column % 3 == 0 ? 1.0 : 100.0);
}

// Rows made on demand, forward only, like a query stepped through: no data
// held in memory, so the memory measured is the engine's.
class GeneratedPipeline : public DataPipeline {
public:
    explicit GeneratedPipeline(int rows) : rows_(rows) {}
    int fieldIndex(const QString& name) const override
    {
        // buildReport binds its fields by these names: GRUPO is the group number and C0, C1 and so
        // on are the printed columns, so C5 resolves to column 5. A name of neither kind yields
        // -1.
        if (name == QLatin1String("GRUPO"))
            return kColumns;
        if (name.startsWith(QLatin1String("C")))
            return name.mid(1).toInt();
        return -1;
    }
    // Rewinds to row 0, so the same pipeline can be read again. False means there are no rows at
    // all.
    bool first() override
    {
        row_ = 0;
        return rows_ > 0;
    }
    bool next() override
    {
        // At the end the position stays on the last row, so value still answers with that row's
        // cells after next has returned false.
        if (!hasNext())
            return false;
        ++row_;
        return true;
    }
    // With 3 rows this is true on rows 0 and 1 and false on row 2. Written as row_ + 1 so that an
    // empty pipeline gives false as well.
    bool hasNext() const override { return row_ + 1 < rows_; }
    // The bound matters for an empty pipeline, where row_ is 0 and there is no row 0: an invalid
    // QVariant comes back instead of a made-up cell.
    QVariant value(int column) const override { return row_ < rows_ ? cell(row_, column) : QVariant(); }
    // Looks one row ahead without moving, which lets a reader compare a field with its next value;
    // past the last row it is an invalid QVariant.
    QVariant nextValue(int column) const override { return hasNext() ? cell(row_ + 1, column) : QVariant(); }
    using DataPipeline::value;

private:
    int rows_;
    int row_ = 0;
};

// Left edge in millimetres, measured from the left margin. With 8 columns the pitch is 279.7 / 8 =
// 34.9625, so column 2 starts at 69.925.
double columnLeft(int c) { return c * (279.7 / kColumns); }
// The pitch less a 0.6 mm gap, which keeps a right-aligned number from touching the left-aligned
// or long text beside it. With 8 columns that leaves 34.3625 mm.
double columnWidth() { return 279.7 / kColumns - 0.6; }
// Column 0 is plain text and gets an empty format, column 1 is a date, and the rest take turns
// through kFormats.
QString formatOf(int c) { return c <= 1 ? (c == 1 ? QStringLiteral("DD/MM/YYYY") : QString()) : QString::fromLatin1(kFormats[c % 3]); }

ReportFont arial(double pt, bool bold = false)
{
    ReportFont f;
    f.pointSize = pt;
    f.bold = bold;
    return f;
}

// Describes the sheet that the engine lays out. The floors repeat its band heights (20, 5, 3.7 and
// 5.8 mm) and the positions of its texts as literal numbers, so a change here has to be carried
// over to runCairoFloor and runFloor or the comparison stops being between equal sheets.
void buildReport(Report& r, DataPipeline* p)
{
    r.pageSetup().setPaperSize(PageSetup::kPaperA4);
    r.pageSetup().setOrientation(Orientation::Landscape);
    r.pageSetup().setMargins(6.35);
    // The report is given a plain pointer to a pipeline that lives on the caller's stack, so the
    // callers declare the pipeline before the report and it is destroyed after it.
    r.setPipeline(p);
    r.setCachePages(false);
    Band& ph = r.pageHeader();
    ph.setHeightMm(20);
    ph.addLabel(QStringLiteral("Relatório Analítico (Abate / Matéria Prima)"), {169.1, 4, 110.6, 0}, arial(16, true));
    ph.addHLine(0, 12, 279.7);
    for (int c = 0; c < kColumns; ++c)
        ph.addLabel(QStringLiteral("Coluna %1").arg(c + 1), {columnLeft(c), 14, columnWidth(), 0}, arial(6, true),
                    c <= 1 ? HAlign::Left : HAlign::Right);
    ph.addHLine(0, 19, 279.7);

    // The break follows the GRUPO field, which GeneratedPipeline resolves to the column past the
    // printed ones.
    Group& g = r.addGroup(QStringLiteral("GRUPO"));
    g.header().setHeightMm(5);
    g.header().addDBText(QStringLiteral("GRUPO"), {2.9, 1, 95, 0}, arial(8, true), HAlign::Left, QStringLiteral("#,0;-#,0"));
    Band& d = r.detail();
    d.setHeightMm(kRowHeight);
    // These names have to keep the form that GeneratedPipeline::fieldIndex parses, a C followed by
    // the column number.
    for (int c = 0; c < kColumns; ++c)
        d.addDBText(QStringLiteral("C%1").arg(c), {columnLeft(c), 0, columnWidth(), 0}, arial(6),
                    c <= 1 ? HAlign::Left : HAlign::Right, formatOf(c));
    g.footer().setHeightMm(3.7);
    g.footer().addHLine(0, 0, 279.7);
    // Starts at 2 because columns 0 and 1 hold a name and a date, which have no sum. The group is
    // handed to the calculation as its scope, matching the floors, which clear their sums after
    // each footer.
    for (int c = 2; c < kColumns; ++c)
        g.footer().addCalc(QStringLiteral("C%1").arg(c), CalcKind::Sum, {columnLeft(c), 0.5, columnWidth(), 0},
                           arial(6, true), HAlign::Right, formatOf(c), &g);
    Band& pf = r.pageFooter();
    pf.setHeightMm(5.8);
    pf.addHLine(0, 0, 279.7);
    pf.addLabel(QStringLiteral("Korva - Sistemas Corporativos"), {0, 1.6, 56.5, 0}, ReportFont{QStringLiteral("Verdana"), 9});
    pf.addSystemVariable(SystemVariableKind::Date, {176.5, 1.3, 16.9, 0}, arial(10));
    pf.addSystemVariable(SystemVariableKind::Time, {195.8, 1.3, 12.7, 0}, arial(10));
    pf.addSystemVariable(SystemVariableKind::PageNumber, {269.6, 1.1, 8.2, 0}, arial(10), HAlign::Right);
}

// Builds the sheet over n generated rows and renders it with the given renderer. The result is
// used by main as the page count, and a value of zero or less makes the child exit with an error.
template <typename Renderer>
int runEngine(int n, const QString& file)
{
    GeneratedPipeline p(n);
    Report r;
    buildReport(r, &p);
    Renderer pdf(file);
    // The branch is discarded at compile time for the other renderers, so they need no
    // setCompression. Without the variable the writer keeps its own default level.
    if constexpr (std::is_same_v<Renderer, PdfRenderer>) {
        if (qEnvironmentVariableIsSet("KORVA_PDF_COMPRESSION"))
            pdf.setCompression(qEnvironmentVariableIntValue("KORVA_PDF_COMPRESSION"));
    }
    return renderReport(r, pdf);
}

// The floor of the PDF writer: the same texts and rules drawn by a bare
// program with cairo's PDF surface (its own text API and fonts through
// fontconfig), page after page.
int runCairoFloor(int n, const QString& file)
{
    // Cairo's PDF surface is sized in points. A4 landscape is 841.89 by 595.28 points, rounded
    // here to 842 by 595.
    constexpr double pointsPerMm = 72.0 / 25.4;
    cairo_surface_t* surface = cairo_pdf_surface_create(file.toLocal8Bit().constData(), std::round(297 * pointsPerMm),
                                                        std::round(210 * pointsPerMm));
    cairo_t* cr = cairo_create(surface);
    // From here on one user unit is a millimetre, so positions can be given as in buildReport.
    // Font sizes and line widths are scaled too and must be converted from points: 6 pt becomes 6
    // * 25.4 / 72 = 2.117.
    cairo_scale(cr, pointsPerMm, pointsPerMm);
    const QLocale loc;
    auto face = [](const char* family, bool bold) {
        return cairo_toy_font_face_create(family, CAIRO_FONT_SLANT_NORMAL,
                                          bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    };
    cairo_font_face_t* regular = face("Liberation Sans", false);
    cairo_font_face_t* bold = face("Liberation Sans", true);
    cairo_font_face_t* verdana = face("DejaVu Sans", false);
    // Here bottom is where the page footer begins: 210 - 6.35 - 5.8 = 197.85 mm from the top edge
    // of the paper. Rows may reach it but not pass it.
    const double left = 6.35, top = 6.35, bottom = 210 - 6.35 - 5.8;
    // Draws one text whose top is at yy and whose box starts x millimetres right of the margin.
    // The width wdt matters only when right is set.
    auto text = [&](cairo_font_face_t* f, double pt, double x, double yy, double wdt, bool right, const QString& t) {
        const QByteArray utf8 = t.toUtf8();
        cairo_set_font_face(cr, f);
        cairo_set_font_size(cr, pt * 25.4 / 72);
        cairo_font_extents_t fe;
        cairo_font_extents(cr, &fe);
        double xx = left + x;
        // Right alignment needs the text measured first: the start moves by the box width less the
        // advance, so a 10 mm text in a 34 mm box starts 24 mm in.
        if (right) {
            cairo_text_extents_t te;
            cairo_text_extents(cr, utf8.constData(), &te);
            xx += wdt - te.x_advance;
        }
        // Cairo places text by its baseline while the positions here are tops, hence the added
        // ascent.
        cairo_move_to(cr, xx, yy + fe.ascent);
        cairo_show_text(cr, utf8.constData());
    };
    auto rule = [&](double y) {
        cairo_set_line_width(cr, 0.75 * 25.4 / 72);
        cairo_move_to(cr, left, y);
        cairo_line_to(cr, left + 279.7, y);
        cairo_stroke(cr);
    };
    int page = 0;
    double y = 0;
    // Draws the column titles and leaves y just under the 20 mm page header, at 26.35 mm, where
    // the first band of the page goes.
    auto startPage = [&]() {
        ++page;
        text(bold, 16, 169.1, top + 4, 110.6, false, QStringLiteral("Relatório Analítico (Abate / Matéria Prima)"));
        for (int c = 0; c < kColumns; ++c)
            text(bold, 6, columnLeft(c), top + 14, columnWidth(), c > 1, QStringLiteral("Coluna %1").arg(c + 1));
        rule(top + 12);
        rule(top + 19);
        y = top + 20;
    };
    // Draws the page footer and then emits the page, so it has to come after the last band of the
    // page and before startPage raises the page number.
    auto endPage = [&]() {
        rule(bottom);
        text(verdana, 9, 0, bottom + 1.6, 56.5, false, QStringLiteral("Korva - Sistemas Corporativos"));
        text(regular, 10, 176.5, bottom + 1.3, 16.9, false, loc.toString(QDate::currentDate(), QLocale::ShortFormat));
        text(regular, 10, 195.8, bottom + 1.3, 12.7, false, QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
        text(regular, 10, 269.6, bottom + 1.1, 8.2, true, QString::number(page));
        cairo_show_page(cr);
    };
    // Called before a band is drawn, with the band's height, so that a band is not split across
    // pages. On page 1 the group header ends at 31.35 mm and 57 rows bring y to 196.65; one more
    // would reach 199.55, past 197.85, so row 57 opens page 2.
    auto need = [&](double h) {
        if (y + h > bottom) {
            endPage();
            startPage();
        }
    };
    // Done before the loop, so even zero rows yield one page with its header and footer.
    startPage();
    std::vector<double> sums(size_t(kColumns), 0.0);
    for (int row = 0; row < n; ++row) {
        if (row % kGroupRows == 0) {
            need(5);
            text(bold, 8, 2.9, y + 1, 95, false, QString::number(row / kGroupRows));
            y += 5;
        }
        need(kRowHeight);
        for (int c = 0; c < kColumns; ++c) {
            const QVariant v = cell(row, c);
            QString t;
            if (c == 0)
                t = v.toString();
            else if (c == 1)
                t = v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
            else {
                sums[size_t(c)] += v.toDouble();
                t = loc.toString(v.toDouble(), 'f', c % 3 == 0 ? 0 : (c % 3 == 1 ? 3 : 2));
            }
            text(regular, 6, columnLeft(c), y, columnWidth(), c > 1, t);
        }
        y += kRowHeight;
        // The second condition closes a group cut short by the end of the data: 1200 rows get
        // footers after rows 499, 999 and 1199. When the last row also ends a full group, the
        // footer is still drawn once.
        if (row % kGroupRows == kGroupRows - 1 || row == n - 1) {
            need(3.7);
            rule(y);
            for (int c = 2; c < kColumns; ++c) {
                text(bold, 6, columnLeft(c), y + 0.5, columnWidth(), true, loc.toString(sums[size_t(c)], 'f', 2));
                // Cleared as soon as it is printed, so the next group starts from zero.
                sums[size_t(c)] = 0;
            }
            y += 3.7;
        }
    }
    // The page in progress has not been emitted yet; need ends a page only when another band has
    // to follow.
    endPage();
    cairo_font_face_destroy(regular);
    cairo_font_face_destroy(bold);
    cairo_font_face_destroy(verdana);
    cairo_destroy(cr);
    // Finishing writes out the rest of the file, so the status is read after it to catch a failed
    // write, and before the surface is destroyed. A failure returns -1, which main turns into a
    // failed run.
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok ? page : -1;
}

// The layout stage alone: pages made and dropped.
int runLayout(int n)
{
    GeneratedPipeline p(n);
    Report r;
    buildReport(r, &p);
    return generatePages(r, [](Page&&) { return true; });
}

// The floor: the same texts and rules painted straight onto a QPdfWriter.
int runFloor(int n, const QString& file)
{
        QPdfWriter w(file);
    // Resolution and page layout are set before the painter opens the writer. The margins are
    // zero, so coordinates count from the paper's edge and the code adds left and top itself.
    w.setResolution(1200);
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
    QPainter painter(&w);
    // Device units per millimetre, about 47.24 at 1200 dpi; lengths in millimetres are multiplied
    // by it when drawn.
    const double s = 1200 / 25.4;
    const QLocale loc;
    auto font = [](double pt, bool bold) {
        QFont f(QStringLiteral("Arial"));
        f.setPointSizeF(pt);
        f.setBold(bold);
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    };
    // Named objects that live as long as the painting, because the text lambda tells fonts apart
    // by address.
    const QFont f6 = font(6, false), f6b = font(6, true), f8b = font(8, true), f10 = font(10, false), f16 = font(16, true);
    // A 0.75 pt line is 0.75 / 72 * 1200 = 12.5 device units. This pen is set for rules and
    // swapped back to plain black before text is drawn.
    QPen pen(Qt::black, 0.75 * 25.4 / 72 * s);
    const double left = 6.35, top = 6.35, bottom = 210 - 6.35 - 5.8;
    int page = 0;
    double y = 0;
    const QFont* current = nullptr;
    auto text = [&](const QFont& f, double x, double yy, double wdt, Qt::Alignment a, const QString& t) {
        // Sets the font only when it differs from the last one used, so a run of detail cells
        // costs a single setFont.
        if (current != &f) {
            painter.setFont(f);
            current = &f;
        }
        // The box is 4 mm high whatever the font, and the 16 pt title is taller than that (about
        // 5.6 mm), so clipping is turned off.
        painter.drawText(QRectF((left + x) * s, yy * s, wdt * s, 4 * s), int(a | Qt::AlignTop) | Qt::TextDontClip, t);
    };
    auto startPage = [&]() {
        // The writer already has its first page once the painter is open, so newPage is called
        // from the second page on; calling it for the first would leave a blank sheet.
        if (page++ > 0)
            w.newPage();
        painter.setPen(Qt::black);
        text(f16, 169.1, top + 4, 110.6, Qt::AlignLeft, QStringLiteral("Relatório Analítico (Abate / Matéria Prima)"));
        for (int c = 0; c < kColumns; ++c)
            text(f6b, columnLeft(c), top + 14, columnWidth(), c <= 1 ? Qt::AlignLeft : Qt::AlignRight, QStringLiteral("Coluna %1").arg(c + 1));
        painter.setPen(pen);
        painter.drawLine(QLineF(left * s, (top + 12) * s, (left + 279.7) * s, (top + 12) * s));
        painter.drawLine(QLineF(left * s, (top + 19) * s, (left + 279.7) * s, (top + 19) * s));
        painter.setPen(Qt::black);
        y = top + 20;
    };
    auto endPage = [&]() {
        painter.setPen(pen);
        painter.drawLine(QLineF(left * s, bottom * s, (left + 279.7) * s, bottom * s));
        painter.setPen(Qt::black);
        text(f10, 269.6, bottom + 1.1, 8.2, Qt::AlignRight, QString::number(page));
        text(f10, 176.5, bottom + 1.3, 16.9, Qt::AlignLeft, loc.toString(QDate::currentDate(), QLocale::ShortFormat));
    };
    // The same rule as in runCairoFloor: finish the page when the next band would pass the start
    // of the footer.
    auto need = [&](double h) {
        if (y + h > bottom) {
            endPage();
            startPage();
        }
    };
    startPage();
    std::vector<double> sums(kColumns, 0.0);
    for (int row = 0; row < n; ++row) {
        if (row % kGroupRows == 0) {
            need(5);
            text(f8b, 2.9, y + 1, 95, Qt::AlignLeft, QString::number(row / kGroupRows));
            y += 5;
        }
        need(kRowHeight);
        for (int c = 0; c < kColumns; ++c) {
            const QVariant v = cell(row, c);
            QString t;
            if (c == 0)
                t = v.toString();
            else if (c == 1)
                t = v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
            else {
                sums[c] += v.toDouble();
                t = loc.toString(v.toDouble(), 'f', c % 3 == 0 ? 0 : (c % 3 == 1 ? 3 : 2));
            }
            text(f6, columnLeft(c), y, columnWidth(), c <= 1 ? Qt::AlignLeft : Qt::AlignRight, t);
        }
        y += kRowHeight;
        if (row % kGroupRows == kGroupRows - 1 || row == n - 1) {
            need(3.7);
            painter.setPen(pen);
            painter.drawLine(QLineF(left * s, y * s, (left + 279.7) * s, y * s));
            painter.setPen(Qt::black);
            for (int c = 2; c < kColumns; ++c) {
                text(f6b, columnLeft(c), y + 0.5, columnWidth(), Qt::AlignRight, loc.toString(sums[c], 'f', 2));
                sums[c] = 0;
            }
            y += 3.7;
        }
    }
    endPage();
    // Ending the painter completes the document, while the writer it paints on still exists.
    painter.end();
    return page;
}

// Peak resident memory, in kilobytes on Linux. It covers the whole life of the process, Qt's
// start-up included, so unlike the other figures it cannot be taken as a difference.
long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The first three fields of the file are the load averages over 1, 5 and 15 minutes; the rest of
// the line is dropped.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Page faults served without reading from disk, mostly first touches of fresh memory, which makes
// them a measure of how much memory a run keeps requesting.
long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

double systemSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// Processor time of this process so far (user + system), in seconds: on a
// shared machine it moves far less than the wall clock.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Figures of one child run, or the medians of several. They are valid only when ok is set; a
// failed run leaves the defaults.
struct Result {
    double seconds = 0;
    int pages = 0;
    long peakKb = 0;
    double systemSeconds = 0;
    double cpu = 0;
    long minorFaults = 0;
    qint64 fileBytes = 0;
    bool ok = false;
};

// Starts this same program with --run and reads its one line of figures. The column count is
// passed along because the child begins with its own kColumns.
Result runChild(const QString& mode, int n, const QString& file)
{
    QProcess p;
    // Error messages of the child go straight to the terminal, which leaves its standard output to
    // the figures alone.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--run"), mode, QString::number(n), file, QString::number(kColumns)});
    Result r;
    // Waits without a time limit, since a large run may take long. A child that could not be
    // started also ends up here.
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return r;
    // The fields come in the order in which main prints them in its --run branch; the two places
    // must change together.
    const QStringList parts = QString::fromLatin1(p.readAllStandardOutput()).simplified().split(' ');
    if (parts.size() != 6)
        return r;
    r.seconds = parts[0].toDouble();
    r.pages = parts[1].toInt();
    r.peakKb = parts[2].toLong();
    r.systemSeconds = parts[3].toDouble();
    r.cpu = parts[4].toDouble();
    r.minorFaults = parts[5].toLong();
    // The layout mode writes no file and passes an empty name, which still counts as an argument
    // for the child's check of six.
    r.fileBytes = file.isEmpty() ? 0 : QFileInfo(file).size();
    r.ok = true;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QGuiApplication is created, which picks its platform then. Offscreen
    // needs no display; a value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();

    // Child mode: the program name, --run, the mode, the row count, the file and the column count.
    if (args.size() == 6 && args[1] == QLatin1String("--run")) {
        const int n = args[3].toInt();
        // The lower bound leaves at least one numeric column after the name and the date.
        kColumns = std::clamp(args[5].toInt(), 3, 40);
        QElapsedTimer t;
        // The clock and the counters start after QGuiApplication is up, so its start-up cost is
        // not charged to the mode being measured.
        t.start();
        const double cpu0 = cpuSeconds();
        const double sys0 = systemSeconds();
        const long faults0 = minorFaults();
        const QString mode = args[2];
        // A mode not named here runs the QPainter floor.
        const int pages = mode == QLatin1String("engine") ? runEngine<PdfRenderer>(n, args[4])
            : mode == QLatin1String("engine-cairo")       ? runEngine<CairoPdfRenderer>(n, args[4])
            : mode == QLatin1String("engine-qt")          ? runEngine<QtPdfRenderer>(n, args[4])
            : mode == QLatin1String("floor-cairo")        ? runCairoFloor(n, args[4])
            : mode == QLatin1String("layout")             ? runLayout(n)
                                                          : runFloor(n, args[4]);
        const double secs = t.nsecsElapsed() / 1e9;
        std::printf("%.3f %d %ld %.3f %.3f %ld\n", secs, pages, peakRssKb(), systemSeconds() - sys0,
                    cpuSeconds() - cpu0, minorFaults() - faults0);
        // Fails on -1 or 0 pages, so the parent can divide by the page count of an accepted run.
        return pages > 0 ? 0 : 1;
    }

    QList<int> sizes;
    // Raised to at least 1 when parsed, because the medians below need at least one run of each
    // mode.
    int repeat = 3;
    bool peer = true;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--repeat") && i + 1 < args.size())
            repeat = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--sheet") && i + 1 < args.size())
            peer = args[++i] != QLatin1String("wide");
        else
            sizes << args[i].toInt();
    }
    // Set before the first runChild, which hands the number to the children.
    kColumns = peer ? 8 : 22;
    if (sizes.isEmpty())
        sizes = {10000, 100000};

    // Holds the PDFs and is removed with them at the end. A mode reuses one file name, so each run
    // replaces the previous file after its size has been read.
    QTemporaryDir dir;
    std::printf("sheet: %s, %d columns; load average %s\n", peer ? "peer" : "wide", kColumns, qPrintable(loadAverage()));
    std::printf("%-8s %-12s %8s %8s %6s %8s %8s %9s %9s %8s %8s %9s\n", "rows", "run", "seconds", "cpu s", "pages",
                "peak MB", "sys s", "sys ms/pg", "faults/pg", "file MB", "x floor", "x fl.sys");
    // Medians of the engine mode for the first size, kept as the base of the growth line printed
    // for later sizes.
    Result firstEngine;
    const QStringList modes = peer ? QStringList{QStringLiteral("engine"), QStringLiteral("engine-cairo"),
                                                 QStringLiteral("floor-cairo"), QStringLiteral("layout")}
                                   : QStringList{QStringLiteral("engine"), QStringLiteral("engine-cairo"),
                                                 QStringLiteral("engine-qt"), QStringLiteral("floor"),
                                                 QStringLiteral("layout")};
    // Position of the floor that the ratios divide by, within the list chosen for the sheet.
    const qsizetype floorMode = modes.indexOf(peer ? QStringLiteral("floor-cairo") : QStringLiteral("floor"));
    for (int i = 0; i < sizes.size(); ++i) {
        const int n = sizes[i];
        // `repeat` runs of each mode, interleaved (the machine is shared);
        // the median of each figure.
        std::vector<std::vector<Result>> runs(size_t(modes.size()));
        // Going through the modes inside each repetition spreads a passing load over all of them
        // instead of letting it fall on one.
        for (int k = 0; k < repeat; ++k) {
            for (qsizetype m = 0; m < modes.size(); ++m) {
                const QString file = modes[m] == QLatin1String("layout") ? QString()
                                                                          : dir.filePath(modes[m] + QStringLiteral(".pdf"));
                const Result r = runChild(modes[m], n, file);
                if (!r.ok) {
                    std::fprintf(stderr, "%s run for %d rows failed\n", qPrintable(modes[m]), n);
                    return 1;
                }
                runs[size_t(m)].push_back(r);
            }
        }
        std::vector<Result> med(size_t(modes.size()));
        for (size_t m = 0; m < runs.size(); ++m) {
            // Sorts one figure over the runs of a mode. Three runs of 1.5, 1.0 and 1.2 give 1.2;
            // an even count gives the mean of the two middle values.
            auto median = [&](auto field) {
                std::vector<double> v;
                for (const Result& r : runs[m])
                    v.push_back(double(field(r)));
                std::sort(v.begin(), v.end());
                return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
            };
            Result& r = med[m];
            // Copying the first run supplies the page count, the file size and ok, which are not
            // medians; the measured figures are then overwritten.
            r = runs[m].front();
            r.seconds = median([](const Result& x) { return x.seconds; });
            r.cpu = median([](const Result& x) { return x.cpu; });
            r.systemSeconds = median([](const Result& x) { return x.systemSeconds; });
            r.minorFaults = long(median([](const Result& x) { return x.minorFaults; }));
            r.peakKb = long(median([](const Result& x) { return x.peakKb; }));
        }
        const Result& floor = med[size_t(floorMode)];
        // True for the first size alone, since the copied ok flag is set from then on. Index 0 is
        // the engine mode in both lists.
        if (!firstEngine.ok)
            firstEngine = med[0];
        for (qsizetype m = 0; m < modes.size(); ++m) {
            const Result& r = med[size_t(m)];
            const bool pdf = modes[m] != QLatin1String("layout");
            // Compares processor time, not wall time. Layout draws nothing, so a ratio to a floor
            // that does would mislead and a dash is printed.
            const QString ratio = m == floorMode ? QStringLiteral("1") : pdf ? QString::number(r.cpu / floor.cpu, 'f', 2) : QStringLiteral("-");
            // One millisecond, the resolution the child prints, is added to both sides so that a
            // floor of zero does not divide by zero: 0.004 s against 0.000 s gives 0.005 / 0.001 =
            // 5.00.
            const QString sysRatio = m == floorMode ? QStringLiteral("1")
                : pdf ? QString::number((r.systemSeconds + 1e-3) / (floor.systemSeconds + 1e-3), 'f', 2)
                      : QStringLiteral("-");
            std::printf("%-8d %-12s %8.2f %8.2f %6d %8.1f %8.2f %9.3f %9.1f %8.1f %8s %9s\n", n, qPrintable(modes[m]),
                        r.seconds, r.cpu, r.pages, r.peakKb / 1024.0, r.systemSeconds, 1000.0 * r.systemSeconds / r.pages,
                        double(r.minorFaults) / r.pages, r.fileBytes / 1048576.0, qPrintable(ratio), qPrintable(sysRatio));
        }
        // Shows how the engine grows: from 10000 to 100000 rows the row factor is 10.0, and a
        // processor factor near it means linear time, while a memory factor near 1 means that
        // memory does not follow the rows.
        if (i > 0) {
            std::printf("         engine vs %d rows: cpu time x%.2f for rows x%.1f, peak memory x%.2f\n", sizes.first(),
                        med[0].cpu / firstEngine.cpu, double(n) / sizes.first(), double(med[0].peakKb) / firstEngine.peakKb);
        }
        // Makes the finished size appear at once even when the output goes to a pipe or a file.
        std::fflush(stdout);
    }
    std::printf("load average at the end: %s\n", qPrintable(loadAverage()));
    return 0;
}
