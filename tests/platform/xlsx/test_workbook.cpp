/*
 * Writes workbooks, saves them and reads the finished files back with a separate reader, so that
 * the checks rest on what is on disk and not on the writer's own state. A Workbook is given its
 * path first, then sheets, cells from the top row down and charts, and nothing appears under that
 * name until save(). Failures arrive as XlsxError and must leave an older file untouched, with no
 * temporary file or open descriptor behind. Message handlers and the fork counter report through
 * globals, so a test resets those it uses before it starts and puts the old message handler back
 * afterwards.
 */
#include <platform/xlsx/workbook.h>

#include "xlsx_readback.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

#include <atomic>
#include <pthread.h>

using namespace korva::xlsx;
using korva::test::cellOf;
using korva::test::readWorkbook;
using korva::test::sheetOf;

namespace {

// Hidden and system entries are included so that a temporary file with a dot name would show up
// too.
QStringList leftovers(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

TEST(Workbook, TypedCellsWidthsFrozenHeaderFilterAndChartReadBackByAnotherReader)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("figuras.xlsx"));
    {
        Workbook book(file);
        Worksheet& s = book.addWorksheet(QStringLiteral("Relatório"));
        s.setColumnWidth(0, 14.5);
        s.writeText(0, 0, QStringLiteral("Fornecedor \"A\" & Cia"));
        s.writeText(0, 1, QStringLiteral("Valor"));
        s.writeText(0, 2, QStringLiteral("Data"));
        s.writeNumber(1, 0, 42);
        s.writeNumber(1, 1, 1234.5, QStringLiteral("#,##0.00"));
        s.writeDateTime(1, 2, QDateTime(QDate(2026, 3, 7), QTime(0, 0)));
        // Same day as the cell above but at noon: the pair shows that the time survives as well as
        // the date.
        s.writeDateTime(2, 2, QDateTime(QDate(2026, 3, 7), QTime(12, 0)));
        // An empty text writes no cell at all, so A3 is read back as an empty array below.
        s.writeText(2, 0, QString());
        s.freezeRows(1);
        s.autofilter(0, 0, 2, 2);
        // Without a name a sheet is called after its position, so the second one becomes "Sheet2".
        Worksheet& other = book.addWorksheet();
        other.writeDateSerial(0, 0, 0);
        // The series takes zero-based rows 1 to 2 and columns 0 and 1, that is A2:A3 and B2:B3, on
        // the sheet it names.
        book.insertColumnChart(s, 4, 0, ColumnChart{QStringLiteral("Título"), {}, {}, {},
                                                    {ChartSeries{QStringLiteral("Valor"), QStringLiteral("Relatório"), 1, 2, 0, 1}}});
        EXPECT_FALSE(QFile::exists(file)) << "nothing under the name before save()";
        book.save();
    }
    EXPECT_EQ(leftovers(dir.path()), QStringList{QStringLiteral("figuras.xlsx")});
    // Other users must be able to read the result. A file created as a private temporary one, with
    // mode 0600, would fail this unless its permissions are widened.
    EXPECT_EQ(QFile(file).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);

    const QJsonObject wb = readWorkbook(file);
    const QJsonObject s = sheetOf(wb, 0);
    EXPECT_EQ(s.value("name").toString(), QStringLiteral("Relatório"));
    EXPECT_EQ(sheetOf(wb, 1).value("name").toString(), QStringLiteral("Sheet2"));
    // cellOf() gives an array with the value at 0, the type at 1 ("s" text, "n" number, "d" date)
    // and the number format at 2. The quotes and the ampersand have a meaning in XML, so this cell
    // also checks their escaping.
    EXPECT_EQ(cellOf(s, "A1").at(0).toString(), QStringLiteral("Fornecedor \"A\" & Cia"));
    EXPECT_EQ(cellOf(s, "A1").at(1).toString(), QStringLiteral("s"));
    EXPECT_EQ(cellOf(s, "A2").at(0).toDouble(), 42);
    EXPECT_EQ(cellOf(s, "A2").at(1).toString(), QStringLiteral("n"));
    EXPECT_EQ(cellOf(s, "B2").at(0).toDouble(), 1234.5);
    EXPECT_EQ(cellOf(s, "B2").at(2).toString(), QStringLiteral("#,##0.00"));
    EXPECT_EQ(cellOf(s, "C2").at(0).toString(), QStringLiteral("2026-03-07T00:00:00"));
    EXPECT_EQ(cellOf(s, "C2").at(1).toString(), QStringLiteral("d"));
    EXPECT_EQ(cellOf(s, "C2").at(2).toString(), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(cellOf(s, "C3").at(0).toString(), QStringLiteral("2026-03-07T12:00:00"));
    EXPECT_TRUE(cellOf(s, "A3").isEmpty());
    // The file does not store the requested 14.5 itself, so the expected width goes through the
    // same conversion first.
    EXPECT_DOUBLE_EQ(s.value("widths").toObject().value("A").toDouble(), korva::test::fileColumnWidth(14.5));
    // The first cell that scrolls: with one row frozen that is A2. The filter's zero-based corners
    // (0,0) and (2,2) likewise become A1:C3.
    EXPECT_EQ(s.value("freeze").toString(), QStringLiteral("A2"));
    EXPECT_EQ(s.value("autofilter").toString(), QStringLiteral("A1:C3"));
    EXPECT_EQ(s.value("charts").toInt(), 1);
}

TEST(Workbook, ADateTimeShowsItsTimeOfDayUnlessItIsExactlyMidnight)
{
    // With an empty format one second past midnight is enough to add the time. A given format wins
    // in both directions: midnight shows its 00:00, and 18:30 under dd/mm/yyyy shows the date
    // alone while the stored value keeps the time. 1 March 1900 is the first day after the 29
    // February 1900 that spreadsheet serial numbers count although it never existed, so an offset
    // error of one day would show there.
    const struct {
        QDateTime value;
        const char* format;   // given to writeDateTime; empty: its own choice
        const char* read;     // as the other reader reads it back
        const char* shown;    // the cell's number format
    } cases[] = {
        {QDateTime(QDate(2026, 3, 7), QTime(0, 0)), "", "2026-03-07T00:00:00", "dd/mm/yyyy"},
        {QDateTime(QDate(2026, 3, 7), QTime(0, 0, 1)), "", "2026-03-07T00:00:01", "dd/mm/yyyy hh:mm:ss"},
        {QDateTime(QDate(2026, 3, 7), QTime(0, 1)), "", "2026-03-07T00:01:00", "dd/mm/yyyy hh:mm:ss"},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), "", "2026-12-31T23:59:59", "dd/mm/yyyy hh:mm:ss"},
        {QDateTime(QDate(1900, 3, 1), QTime(0, 0)), "", "1900-03-01T00:00:00", "dd/mm/yyyy"},
        {QDateTime(QDate(2026, 3, 7), QTime(0, 0)), "yyyy-mm-dd hh:mm", "2026-03-07T00:00:00", "yyyy-mm-dd hh:mm"},
        {QDateTime(QDate(2026, 3, 7), QTime(18, 30)), "dd/mm/yyyy", "2026-03-07T18:30:00", "dd/mm/yyyy"},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("datas.xlsx"));
    {
        Workbook book(file);
        Worksheet& s = book.addWorksheet(QStringLiteral("Datas"));
        int row = 0;
        for (const auto& c : cases)
            s.writeDateTime(row++, 0, c.value, QString::fromLatin1(c.format));
        book.save();
    }
    const QJsonObject s = sheetOf(readWorkbook(file), 0);
    // Rows are written from 0 but cell names start at 1, so the case at row 0 is read from A1.
    int row = 1;
    for (const auto& c : cases) {
        const QJsonArray cell = cellOf(s, QStringLiteral("A%1").arg(row++));
        SCOPED_TRACE(c.read);
        // Stops at a missing cell instead of comparing three absent values.
        ASSERT_EQ(cell.size(), 3);
        EXPECT_EQ(cell.at(0).toString(), QString::fromLatin1(c.read));
        EXPECT_EQ(cell.at(1).toString(), QStringLiteral("d"));
        EXPECT_EQ(cell.at(2).toString(), QString::fromLatin1(c.shown));
    }
}

TEST(Workbook, RowsOutOfOrderAreRefusedNotSilentlyLost)
{
    QTemporaryDir dir;
    Workbook book(dir.filePath(QStringLiteral("x.xlsx")));
    Worksheet& s = book.addWorksheet(QStringLiteral("A"));
    // Rows must be written from the top down. Once row 5 has a cell, a write to row 4 throws, so
    // the caller learns of it instead of finding the row missing in the file.
    s.writeNumber(5, 0, 1);
    EXPECT_THROW(s.writeNumber(4, 0, 1), XlsxError);
}

int openDescriptors()
{
    // The entries are links, and those of pipes and sockets point to no real path; QDir::System
    // keeps such broken links in the count. Listing the folder can itself take a descriptor, so a
    // result is only good for comparing with another one from this function.
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
}

// Filled by keepDebug(). A Qt message handler is a plain function and cannot capture a local,
// hence the global.
QStringList capturedDebug;

// fork() in this process, counted from the first call on (the workbook writer
// lives in a library loaded into threaded GUI programs: it must not fork).
std::atomic<int> forks{0};
void countForks()
{
    // A handler registered with pthread_atfork() cannot be taken out again. The static makes the
    // registration happen once; otherwise every further call would add a handler and one fork
    // would count several times.
    static const bool registered = [] {
        ::pthread_atfork([] { ++forks; }, nullptr, nullptr);
        return true;
    }();
    (void)registered;
    // Each caller starts from zero, whatever earlier tests in this process did.
    forks = 0;
}

void keepDebug(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Messages of other types are dropped while this handler is installed.
    if (type == QtDebugMsg)
        capturedDebug << message;
}

// The error is one line of ours naming the file and the system's cause; the
// library's own lines reach the debug log, not stderr; nothing stays open.
TEST(Workbook, AFailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    countForks();
    // Taken before the workbook exists, as the base for the count after its destruction.
    const int descriptors = openDescriptors();
    capturedDebug.clear();
    const QtMessageHandler oldHandler = qInstallMessageHandler(keepDebug);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("antigo.xlsx"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("conteudo antigo");
    }
    // The disk fills up while the workbook is written.
    std::signal(SIGXFSZ, SIG_IGN);
    // A write beyond RLIMIT_FSIZE normally raises SIGXFSZ, which ends the process. With the signal
    // ignored the write fails with EFBIG instead, the cause the message is expected to give.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    {
        Workbook book(file);
        Worksheet& s = book.addWorksheet(QStringLiteral("Dados"));
        for (int r = 0; r < 20000; ++r)
            s.writeText(r, 0, QStringLiteral("linha %1 com um texto comprido para encher o disco").arg(r));
        rlimit small = saved;
        // Only the soft limit goes down. A lowered hard limit could not be raised again by an
        // ordinary process, and the rest of the run would keep it. The 20,000 texts of about 50
        // characters come to around a million, far beyond 4096 bytes.
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
        try {
            book.save();
            ADD_FAILURE() << "no error";
        } catch (const XlsxError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("antigo.xlsx"))) << e.message().toStdString();
            // strerror() answers in the system's locale, so the expected text is taken from it and
            // not spelled out here.
            EXPECT_TRUE(e.message().contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QLatin1Char('\n'))) << e.message().toStdString();
            // The message has to name the file the caller asked for, not an internal path through
            // /proc used on the way.
            EXPECT_FALSE(e.message().contains(QStringLiteral("/proc/self"))) << e.message().toStdString();
        }
        // Put back after the catch, so the limit is lifted whether or not save() threw an
        // XlsxError.
        setrlimit(RLIMIT_FSIZE, &saved);
    }
    qInstallMessageHandler(oldHandler);
    // Learnt from the return code, in this process: no child was made.
    EXPECT_EQ(forks.load(), 0);
    // Counted after the workbook is destroyed and before the old file is opened below, which would
    // add a descriptor of its own.
    EXPECT_EQ(openDescriptors(), descriptors);
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("conteudo antigo"));
    EXPECT_EQ(leftovers(dir.path()), QStringList{QStringLiteral("antigo.xlsx")});
}

TEST(Workbook, CellNamesInTheA1Notation)
{
    // The letters count from 1 to 26 with no zero: 25 is Z, 26 starts again at AA, 701 (26 × 26 +
    // 26 - 1) is ZZ and 702 needs a third letter. Row 1048575 is the last one an xlsx sheet has.
    const struct {
        int row, col;
        const char* name;
    } cases[] = {{0, 0, "A1"}, {0, 25, "Z1"}, {9, 26, "AA10"}, {0, 701, "ZZ1"}, {1048575, 702, "AAA1048576"}};
    for (const auto& c : cases)
        EXPECT_EQ(cellName(c.row, c.col), QString::fromLatin1(c.name));
}

TEST(Workbook, AMissingFolderIsNamedInTheError)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("nao/existe/x.xlsx"));
    try {
        // The constructor itself must throw, so a wrong folder is reported before any row has been
        // produced.
        Workbook book(file);
        FAIL() << "no error";
    } catch (const XlsxError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("x.xlsx")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("não existe")));
    }
    // An abandoned workbook leaves nothing behind, open or on disk.
    const int descriptors = openDescriptors();
    {
        // Destroyed at the end of the scope without save(), after enough rows for some data to
        // have been written.
        Workbook book(dir.filePath(QStringLiteral("abandonado.xlsx")));
        Worksheet& s = book.addWorksheet(QStringLiteral("Dados"));
        for (int r = 0; r < 1000; ++r)
            s.writeNumber(r, 0, r);
    }
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
    EXPECT_EQ(openDescriptors(), descriptors);
}

} // namespace

namespace {

// Filled by keepWarning(); a test clears it before installing the handler.
QStringList capturedWarnings;

void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        capturedWarnings << message;
}

// A text longer than a cell holds is cut to the limit, ends in a marker and is
// said once, naming its cell; the workbook is still written. Texts at the
// limit, and one of more bytes than the limit but fewer characters, are
// kept whole.
TEST(Workbook, TextsLongerThanACellHoldsAreCutWithAMarkerAndOneWarning)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("longo.xlsx"));
    const QString exact(32767, QLatin1Char('x'));
    // Written to C2, next to a normal cell in the same row and with rows after it, to show that
    // the cut does not disturb what follows.
    const QString over = QString(40000, QLatin1Char('a'));
    QString accents;
    for (int i = 0; i < 20000; ++i)
        accents += QStringLiteral("ção");   // 60,000 characters, 2 bytes each for two of them
    capturedWarnings.clear();
    const QtMessageHandler old = qInstallMessageHandler(keepWarning);
    {
        Workbook book(file);
        Worksheet& s = book.addWorksheet(QStringLiteral("Relatório"));
        s.writeText(0, 0, exact);
        s.writeText(1, 0, QStringLiteral("depois"));
        s.writeText(1, 2, over);
        s.writeText(2, 1, accents);
        s.writeNumber(3, 0, 7);
        s.writeText(4, 0, QString(30000, QChar(0xE9)));   // 60,000 bytes, but 30,000 characters
        book.save();
    }
    qInstallMessageHandler(old);
    // Two warnings for five texts: the one of exactly 32767 characters and the 30,000 accented
    // letters say nothing. The assertion also protects the two index accesses below.
    ASSERT_EQ(capturedWarnings.size(), 2) << capturedWarnings.join(QLatin1Char('\n')).toStdString();
    // Row and column are given to the user from 1, so the cell written at (1, 2) is named as row
    // 2, column 3.
    EXPECT_TRUE(capturedWarnings[0].contains(QStringLiteral("linha 2, coluna 3 da planilha \"Relatório\" tinha 40000 caracteres")))
        << capturedWarnings[0].toStdString();
    EXPECT_TRUE(capturedWarnings[1].contains(QStringLiteral("linha 3, coluna 2"))) << capturedWarnings[1].toStdString();

    const QJsonObject s = sheetOf(readWorkbook(file), 0);
    EXPECT_EQ(cellOf(s, "A1").at(0).toString(), exact);
    const QString cut = cellOf(s, "C2").at(0).toString();
    // The marker counts towards the limit: its 17 characters leave room for 32750 of the original
    // 40,000.
    EXPECT_EQ(cut.size(), 32767);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("… [texto cortado]"))) << cut.right(30).toStdString();
    EXPECT_TRUE(cut.startsWith(QStringLiteral("aaaa")));
    const QString cutAccents = cellOf(s, "B3").at(0).toString();
    EXPECT_EQ(cutAccents.size(), 32767);
    EXPECT_TRUE(cutAccents.startsWith(QStringLiteral("çãoção")));
    EXPECT_EQ(cellOf(s, "A4").at(0).toDouble(), 7);
    EXPECT_EQ(cellOf(s, "A5").at(0).toString(), QString(30000, QChar(0xE9)));
    EXPECT_EQ(leftovers(dir.path()), QStringList{QStringLiteral("longo.xlsx")});
}

// Every XML part of the file parsed by Python's own XML reader, and the texts
// of the chart parts (titles, series names), one a line.
QString chartTextsOfValidXml(const QString& file)
{
    // The file goes to the script as an argument. fromstring() raises an error on malformed XML,
    // which makes the exit code non-zero. ElementTree writes a tag as {namespace}name, so the
    // endings }t, }v and }f pick out rich texts, cached values and references.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import sys, zipfile, xml.etree.ElementTree as ET\n"
                                                  "z = zipfile.ZipFile(sys.argv[1])\n"
                                                  "for n in z.namelist():\n"
                                                  "    if n.endswith('.xml') or n.endswith('.rels'):\n"
                                                  "        root = ET.fromstring(z.read(n))\n"
                                                  "        if n.startswith('xl/charts/'):\n"
                                                  "            for e in root.iter():\n"
                                                  "                if e.tag.endswith('}t') or e.tag.endswith('}v') or e.tag.endswith('}f'):\n"
                                                  "                    print(e.text)\n"),
             file});
    p.waitForFinished(60000);
    // The prefix lets the caller tell a parse failure from chart texts, and the reader's error
    // output follows it for the test log.
    if (p.exitCode() != 0)
        return QStringLiteral("INVALID: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Control characters: a cell keeps them (libxlsxwriter's _x000B_ escape, read
// back as the character); names and properties, which have no escape, show
// U+FFFD; the file opens either way.
TEST(Workbook, ControlCharactersAreKeptInCellsAndReplacedVisiblyElsewhere)
{
    countForks();
    // The literals are split because a hex escape takes every hex digit that follows: "\x0BB"
    // would be a single character, not a control character and a B. The tab is the one control
    // character here that XML 1.0 allows, so it stays in both versions.
    const QString raw = QStringLiteral("A\x0B" "B\x07" "C\x1F" "D\tE\x01");
    const QString shown = QStringLiteral("A\uFFFDB\uFFFDC\uFFFDD\tE\uFFFD");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("controle.xlsx"));
    {
        Workbook book(file);
        DocumentProperties props;
        props.title = raw;
        props.subject = QStringLiteral("Empresa: ") + raw;
        props.keywords = QStringLiteral("k\x0Bw");
        // The line break is allowed in XML and must stay; the form feed is not and becomes U+FFFD.
        props.comments = QStringLiteral("linha 1\nlinha\x0C 2");
        book.setProperties(props);
        Worksheet& s = book.addWorksheet(QStringLiteral("Folha\x0B" "1"));
        EXPECT_EQ(s.name(), QStringLiteral("Folha\uFFFD1"));
        // The fourth text looks like an escape but is meant literally, so it must not come back as
        // a control character. U+FFFF is not a character XML allows and is replaced even in a
        // cell, unlike the control characters.
        const QString cells[] = {raw, QStringLiteral("\x0B"), QStringLiteral("<&>\"'"), QStringLiteral("_x000B_ literal"),
                                 QStringLiteral("Boi \U0001F402"), QStringLiteral("x\uFFFFy")};
        for (int c = 0; c < int(std::size(cells)); ++c)
            s.writeText(0, c, cells[c]);
        s.writeText(1, 0, QStringLiteral("faixa"));
        s.writeNumber(1, 1, 3);
        s.writeText(2, 0, QStringLiteral("outra"));
        s.writeNumber(2, 1, 4);
        ColumnChart chart;
        chart.title = QStringLiteral("Título\x0B" "Quebrado");
        chart.xAxisTitle = QStringLiteral("eixo\x1F");
        // The series refers to the sheet by s.name(), the name after replacement; the raw one
        // would point to a sheet the file does not have.
        chart.series = {ChartSeries{QStringLiteral("Série\x07"), s.name(), 1, 2, 0, 1}};
        book.insertColumnChart(s, 4, 0, chart);
        book.save();
    }
    // Checked before the Python reader is started, since starting a process may itself fork.
    EXPECT_EQ(forks.load(), 0);
    const QString charts = chartTextsOfValidXml(file);
    EXPECT_FALSE(charts.startsWith(QStringLiteral("INVALID"))) << charts.toStdString();
    EXPECT_TRUE(charts.contains(QStringLiteral("Título\uFFFDQuebrado"))) << charts.toStdString();
    EXPECT_TRUE(charts.contains(QStringLiteral("eixo\uFFFD"))) << charts.toStdString();
    EXPECT_TRUE(charts.contains(QStringLiteral("Série\uFFFD"))) << charts.toStdString();
    // The series' references name the sheet as it is in the file.
    EXPECT_TRUE(charts.contains(QRegularExpression(QStringLiteral("^'?Folha\uFFFD1'?!\\$A\\$2:\\$A\\$3$"),
                                                   QRegularExpression::MultilineOption)))
        << charts.toStdString();

    const QJsonObject book = readWorkbook(file);
    const QJsonObject props = book.value("properties").toObject();
    EXPECT_EQ(props.value("title").toString(), shown);
    EXPECT_EQ(props.value("subject").toString(), QStringLiteral("Empresa: ") + shown);
    EXPECT_EQ(props.value("keywords").toString(), QStringLiteral("k\uFFFDw"));
    EXPECT_EQ(props.value("description").toString(), QStringLiteral("linha 1\nlinha\uFFFD 2"));
    const QJsonObject sheet = sheetOf(book, 0);
    EXPECT_EQ(sheet.value("name").toString(), QStringLiteral("Folha\uFFFD1"));
    EXPECT_EQ(sheet.value("charts").toInt(), 1);
    // Only F1 differs from what was written: its U+FFFF comes back as U+FFFD.
    const std::pair<const char*, QString> expected[] = {
        {"A1", raw}, {"B1", QStringLiteral("\x0B")}, {"C1", QStringLiteral("<&>\"'")},
        {"D1", QStringLiteral("_x000B_ literal")}, {"E1", QStringLiteral("Boi \U0001F402")}, {"F1", QStringLiteral("x\uFFFDy")}};
    for (const auto& [ref, text] : expected)
        EXPECT_EQ(cellOf(sheet, QString::fromLatin1(ref)).at(0).toString(), text) << ref;
}

} // namespace
