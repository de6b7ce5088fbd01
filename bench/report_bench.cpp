// Report engine benchmark: a landscape report of 22 columns with a page
// header, a group every 500 rows with footer sums and a page footer, over N
// rows, rendered to PDF by the engine with the cairo renderer (`engine`, what
// report files use) and with Qt's writer (`engine-qt`); against the same rows
// painted by a bare QPainter loop onto a QPdfWriter (the floor). Each run is a
// child process so that its peak memory and system time are its own.
//
//   korva_report_bench [--repeat R] [N ...]   table for N (default 10000 100000),
//                                            best of R runs each (default 3)
//   korva_report_bench --run engine|engine-qt|floor|layout N FILE   one run (used by the table)

#include <platform/report/display_format.h>
#include <platform/report/item_container.h>
#include <platform/report/cairo_pdf_renderer.h>
#include <platform/report/pdf_renderer.h>
#include <platform/report/qt_pdf_renderer.h>
#include <platform/report/report.h>
#include <platform/report/report_output.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace korva::report;

namespace {

constexpr int kColumns = 22;
constexpr int kGroupRows = 500;
constexpr double kRowHeight = 2.9;
const char* const kFormats[3] = {"#,0;-#,0", "#,0.00;-#,0.00", "#,0.000;-#,0.000"};

// A cell of the generated rows, from the row number.
QVariant cell(int row, int column)
{
    if (column == kColumns)
        return double(row / kGroupRows);
    if (column == 0)
        return QStringLiteral("Fornecedor %1").arg(row % 977);
    if (column == 1)
        return QDate(2026, 1, 1).addDays(row % 365);
    return double((row * 7919 + column * 104729) % 1000003) / (column % 3 == 0 ? 1.0 : 100.0);
}

// Rows made on demand, forward only, like a query stepped through: no data
// held in memory, so the memory measured is the engine's.
class GeneratedPipeline : public DataPipeline {
public:
    explicit GeneratedPipeline(int rows) : rows_(rows) {}
    int fieldIndex(const QString& name) const override
    {
        if (name == QLatin1String("GRUPO"))
            return kColumns;
        if (name.startsWith(QLatin1String("C")))
            return name.mid(1).toInt();
        return -1;
    }
    bool first() override
    {
        row_ = 0;
        return rows_ > 0;
    }
    bool next() override
    {
        if (!hasNext())
            return false;
        ++row_;
        return true;
    }
    bool hasNext() const override { return row_ + 1 < rows_; }
    QVariant value(int column) const override { return row_ < rows_ ? cell(row_, column) : QVariant(); }
    QVariant nextValue(int column) const override { return hasNext() ? cell(row_ + 1, column) : QVariant(); }
    using DataPipeline::value;

private:
    int rows_;
    int row_ = 0;
};

double columnLeft(int c) { return c * (279.7 / kColumns); }
double columnWidth() { return 279.7 / kColumns - 0.6; }
QString formatOf(int c) { return c <= 1 ? (c == 1 ? QStringLiteral("DD/MM/YYYY") : QString()) : QString::fromLatin1(kFormats[c % 3]); }

ReportFont arial(double pt, bool bold = false)
{
    ReportFont f;
    f.pointSize = pt;
    f.bold = bold;
    return f;
}

void buildReport(Report& r, DataPipeline* p)
{
    r.pageSetup().setPaperSize(PageSetup::kPaperA4);
    r.pageSetup().setOrientation(Orientation::Landscape);
    r.pageSetup().setMargins(6.35);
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

    Group& g = r.addGroup(QStringLiteral("GRUPO"));
    g.header().setHeightMm(5);
    g.header().addDBText(QStringLiteral("GRUPO"), {2.9, 1, 95, 0}, arial(8, true), HAlign::Left, QStringLiteral("#,0;-#,0"));
    Band& d = r.detail();
    d.setHeightMm(kRowHeight);
    for (int c = 0; c < kColumns; ++c)
        d.addDBText(QStringLiteral("C%1").arg(c), {columnLeft(c), 0, columnWidth(), 0}, arial(6),
                    c <= 1 ? HAlign::Left : HAlign::Right, formatOf(c));
    g.footer().setHeightMm(3.7);
    g.footer().addHLine(0, 0, 279.7);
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

template <typename Renderer>
int runEngine(int n, const QString& file)
{
    GeneratedPipeline p(n);
    Report r;
    buildReport(r, &p);
    Renderer pdf(file);
    return renderReport(r, pdf);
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
    w.setResolution(1200);
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
    QPainter painter(&w);
    const double s = 1200 / 25.4;
    const QLocale loc;
    auto font = [](double pt, bool bold) {
        QFont f(QStringLiteral("Arial"));
        f.setPointSizeF(pt);
        f.setBold(bold);
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    };
    const QFont f6 = font(6, false), f6b = font(6, true), f8b = font(8, true), f10 = font(10, false), f16 = font(16, true);
    QPen pen(Qt::black, 0.75 * 25.4 / 72 * s);
    const double left = 6.35, top = 6.35, bottom = 210 - 6.35 - 5.8;
    int page = 0;
    double y = 0;
    const QFont* current = nullptr;
    auto text = [&](const QFont& f, double x, double yy, double wdt, Qt::Alignment a, const QString& t) {
        if (current != &f) {
            painter.setFont(f);
            current = &f;
        }
        painter.drawText(QRectF((left + x) * s, yy * s, wdt * s, 4 * s), int(a | Qt::AlignTop) | Qt::TextDontClip, t);
    };
    auto startPage = [&]() {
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
    painter.end();
    return page;
}

long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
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

struct Result {
    double seconds = 0;
    int pages = 0;
    long peakKb = 0;
    double systemSeconds = 0;
    double cpu = 0;
    qint64 fileBytes = 0;
    bool ok = false;
};

Result runChild(const QString& mode, int n, const QString& file)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--run"), mode, QString::number(n), file});
    Result r;
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return r;
    const QStringList parts = QString::fromLatin1(p.readAllStandardOutput()).simplified().split(' ');
    if (parts.size() != 5)
        return r;
    r.seconds = parts[0].toDouble();
    r.pages = parts[1].toInt();
    r.peakKb = parts[2].toLong();
    r.systemSeconds = parts[3].toDouble();
    r.cpu = parts[4].toDouble();
    r.fileBytes = file.isEmpty() ? 0 : QFileInfo(file).size();
    r.ok = true;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();

    if (args.size() == 5 && args[1] == QLatin1String("--run")) {
        const int n = args[3].toInt();
        QElapsedTimer t;
        t.start();
        const double cpu0 = cpuSeconds();
        const QString mode = args[2];
        const int pages = mode == QLatin1String("engine") ? runEngine<CairoPdfRenderer>(n, args[4])
            : mode == QLatin1String("engine-qt")          ? runEngine<QtPdfRenderer>(n, args[4])
            : mode == QLatin1String("layout")             ? runLayout(n)
                                                          : runFloor(n, args[4]);
        const double secs = t.nsecsElapsed() / 1e9;
        std::printf("%.3f %d %ld %.3f %.3f\n", secs, pages, peakRssKb(), systemSeconds(), cpuSeconds() - cpu0);
        return 0;
    }

    QList<int> sizes;
    int repeat = 3;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--repeat") && i + 1 < args.size())
            repeat = std::max(1, args[++i].toInt());
        else
            sizes << args[i].toInt();
    }
    if (sizes.isEmpty())
        sizes = {10000, 100000};

    QTemporaryDir dir;
    std::printf("%-8s %-10s %9s %9s %7s %9s %8s %9s %13s\n", "rows", "run", "seconds", "cpu s", "pages", "peak MB",
                "sys s", "file MB", "x floor (cpu)");
    Result firstEngine;
    for (int i = 0; i < sizes.size(); ++i) {
        const int n = sizes[i];
        // The best (least processor time) of `repeat` runs, the modes
        // interleaved: the machine is shared.
        const QStringList modes = {QStringLiteral("engine"), QStringLiteral("engine-qt"), QStringLiteral("floor"),
                                   QStringLiteral("layout")};
        std::vector<Result> best(size_t(modes.size()));
        for (int k = 0; k < repeat; ++k) {
            for (qsizetype m = 0; m < modes.size(); ++m) {
                const QString file = modes[m] == QLatin1String("layout") ? QString()
                                                                          : dir.filePath(modes[m] + QStringLiteral(".pdf"));
                const Result r = runChild(modes[m], n, file);
                if (!r.ok) {
                    std::fprintf(stderr, "%s run for %d rows failed\n", qPrintable(modes[m]), n);
                    return 1;
                }
                Result& b = best[size_t(m)];
                const long peak = std::max(b.peakKb, r.peakKb);
                if (!b.ok || r.cpu < b.cpu)
                    b = r;
                b.peakKb = peak;
            }
        }
        const Result& floor = best[2];
        if (!firstEngine.ok)
            firstEngine = best[0];
        for (qsizetype m = 0; m < modes.size(); ++m) {
            const Result& r = best[size_t(m)];
            const QString ratio = modes[m] == QLatin1String("floor") ? QString()
                : modes[m] == QLatin1String("layout")                ? QStringLiteral("(no PDF)")
                                                                     : QString::number(r.cpu / floor.cpu, 'f', 2);
            std::printf("%-8d %-10s %9.2f %9.2f %7d %9.1f %8.2f %9.1f %13s\n", n, qPrintable(modes[m]), r.seconds,
                        r.cpu, r.pages, r.peakKb / 1024.0, r.systemSeconds, r.fileBytes / 1048576.0,
                        qPrintable(ratio));
        }
        if (i > 0) {
            std::printf("         engine vs %d rows: cpu time x%.2f for rows x%.1f, peak memory x%.2f\n", sizes.first(),
                        best[0].cpu / firstEngine.cpu, double(n) / sizes.first(),
                        double(best[0].peakKb) / firstEngine.peakKb);
        }
        std::fflush(stdout);
    }
    return 0;
}
