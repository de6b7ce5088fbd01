#include "workbook.h"

#include <QDir>
#include <QFileInfo>

#include <platform/file/output_file.h>

#include <xlsxwriter.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korva::xlsx {

namespace {

QString cannotWrite(const QString& file, const QString& cause)
{
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(QDir::toNativeSeparators(file), cause);
}

// How closing a workbook went: libxlsxwriter's error code, errno as the
// call left it, and what the library said on stderr meanwhile.
struct Closed {
    lxw_error error = LXW_NO_ERROR;
    int savedErrno = 0;
    QByteArray said;
    bool freed = false;   // closed here, which frees the workbook
};

// Writes the workbook out (workbook_close) in a child process; the caller
// frees it here (Workbook::freeUnwritten). libxlsxwriter says its errors on stderr itself, naming its files; in
// the child its stderr is a pipe this process reads, so nothing of this
// process (another thread's stderr, a window's) is redirected meanwhile: the
// error that matters reaches the user as one line of ours, built from the
// returned code, and the library's lines go to the debug log. The child
// shares the open files (the target's temporary file and the library's own
// temporary files) and runs nothing but the library before _exit. When no
// child can be made the workbook is closed here, its lines on stderr.
Closed closeWorkbook(lxw_workbook* book)
{
    Closed closed;
    auto* shared = static_cast<int*>(
        ::mmap(nullptr, 2 * sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    int pipeFds[2] = {-1, -1};
    pid_t child = -1;
    if (shared != MAP_FAILED && ::pipe2(pipeFds, O_CLOEXEC) == 0) {
        shared[0] = LXW_ERROR_MEMORY_MALLOC_FAILED;
        shared[1] = 0;
        child = ::fork();
        if (child == 0) {
            ::dup2(pipeFds[1], STDERR_FILENO);
            const lxw_error error = workbook_close(book);
            shared[1] = errno;
            shared[0] = int(error);
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        if (child > 0) {
            char buf[4096];
            ssize_t n = 0;
            while ((n = ::read(pipeFds[0], buf, sizeof buf)) != 0) {
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    break;
                if (closed.said.size() < 65536)
                    closed.said.append(buf, n);
            }
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            if (WIFEXITED(status)) {
                closed.error = lxw_error(shared[0]);
                closed.savedErrno = shared[1];
            } else {
                closed.error = LXW_ERROR_ZIP_FILE_OPERATION;
                closed.savedErrno = 0;
                closed.said += QByteArray("workbook writer ended by signal ")
                    + QByteArray::number(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            }
        }
        ::close(pipeFds[0]);
    }
    if (shared != MAP_FAILED)
        ::munmap(shared, 2 * sizeof(int));
    if (child <= 0) {
        closed.error = workbook_close(book);   // frees it
        closed.savedErrno = errno;
        closed.freed = true;
    }
    return closed;
}

constexpr int kMaxCellChars = 32767;   // characters in one cell
QString kCutMarker()
{
    return QStringLiteral("… [texto cortado]");
}

QString kDateFormat()
{
    return QStringLiteral("dd/mm/yyyy");
}
QString kDateTimeFormat()
{
    return QStringLiteral("dd/mm/yyyy hh:mm:ss");
}

} // namespace

double excelSerial(const QDateTime& value)
{
    static const QDate epoch(1899, 12, 30);
    const double days = double(epoch.daysTo(value.date()));
    return days + value.time().msecsSinceStartOfDay() / 86400000.0;
}

QString columnName(int col)
{
    QString name;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QLatin1Char(char('A' + (c - 1) % 26)));
    return name;
}

QString cellName(int row, int col)
{
    return columnName(col) + QString::number(row + 1);
}

// ---- Worksheet

void Worksheet::check(int error, int row, int col) const
{
    if (error == LXW_NO_ERROR)
        return;
    throw XlsxError(cannotWrite(book_->fileName(), QStringLiteral("célula (%1, %2) da planilha \"%3\": %4")
                                                       .arg(row + 1)
                                                       .arg(col + 1)
                                                       .arg(name_, QString::fromUtf8(lxw_strerror(lxw_error(error))))));
}

void Worksheet::noteRow(int row)
{
    if (row < lastRow_)
        throw XlsxError(cannotWrite(book_->fileName(),
                                    QStringLiteral("a linha %1 da planilha \"%2\" veio depois da linha %3")
                                        .arg(row + 1)
                                        .arg(name_)
                                        .arg(lastRow_ + 1)));
    lastRow_ = row;
}

void Worksheet::writeNumber(int row, int col, double value, const QString& numberFormat, bool bold)
{
    noteRow(row);
    check(worksheet_write_number(sheet_, lxw_row_t(row), lxw_col_t(col), value,
                                 numberFormat.isEmpty() && !bold ? nullptr : book_->format(numberFormat, bold)),
          row, col);
}

void Worksheet::writeText(int row, int col, const QString& text, bool bold)
{
    noteRow(row);
    if (text.isEmpty())
        return;   // an empty text is an empty cell in the file
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() > kMaxCellChars) {
        // The spreadsheet holds at most kMaxCellChars characters in a cell: a
        // longer text is cut, ends in a marker, and is said once on stderr.
        const QList<uint> chars = text.toUcs4();
        if (chars.size() > kMaxCellChars) {
            const QString kept = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()),
                                                   kMaxCellChars - kCutMarker().size());
            utf8 = (kept + kCutMarker()).toUtf8();
            qWarning("korva: a célula da linha %d, coluna %d da planilha \"%s\" tinha %lld caracteres e foi cortada "
                     "em %d (o máximo de uma célula)",
                     row + 1, col + 1, qUtf8Printable(name_), qlonglong(chars.size()), kMaxCellChars);
        }
    }
    check(worksheet_write_string(sheet_, lxw_row_t(row), lxw_col_t(col), utf8.constData(),
                                 bold ? book_->format(QString(), true) : nullptr),
          row, col);
}

void Worksheet::writeDateTime(int row, int col, const QDateTime& value, const QString& numberFormat)
{
    QString fmt = numberFormat;
    if (fmt.isEmpty())
        fmt = value.time() == QTime(0, 0) ? kDateFormat() : kDateTimeFormat();
    writeNumber(row, col, excelSerial(value), fmt);
}

void Worksheet::writeDateSerial(int row, int col, double serial, const QString& numberFormat)
{
    writeNumber(row, col, serial, numberFormat.isEmpty() ? kDateFormat() : numberFormat);
}

void Worksheet::writeFormula(int row, int col, const QString& formula, double cached, const QString& numberFormat,
                             bool bold)
{
    noteRow(row);
    const QByteArray utf8 = formula.toUtf8();   // copied by libxlsxwriter
    check(worksheet_write_formula_num(sheet_, lxw_row_t(row), lxw_col_t(col), utf8.constData(),
                                      numberFormat.isEmpty() && !bold ? nullptr : book_->format(numberFormat, bold),
                                      cached),
          row, col);
}

void Worksheet::writeBlank(int row, int)
{
    noteRow(row);
}

void Worksheet::setColumnWidth(int col, double width)
{
    widths_[col] = width;
    check(worksheet_set_column(sheet_, lxw_col_t(col), lxw_col_t(col), width, nullptr), 0, col);
}

double Worksheet::columnWidth(int col) const
{
    auto it = widths_.find(col);
    return it == widths_.end() ? LXW_DEF_COL_WIDTH : it->second;
}

void Worksheet::freezeRows(int rows)
{
    worksheet_freeze_panes(sheet_, lxw_row_t(rows), 0);
}

void Worksheet::autofilter(int firstRow, int firstCol, int lastRow, int lastCol)
{
    check(worksheet_autofilter(sheet_, lxw_row_t(firstRow), lxw_col_t(firstCol), lxw_row_t(lastRow),
                               lxw_col_t(lastCol)),
          firstRow, firstCol);
}

// ---- Workbook

Workbook::Workbook(const QString& fileName) : fileName_(fileName), file_(std::make_unique<file::OutputFile>(fileName))
{
    // The temporary file is created now and held open until save() renames
    // it; libxlsxwriter writes it through its descriptor's /proc path, so the
    // bytes go into the very file created here whatever the folder's name
    // for it becomes meanwhile.
    if (!file_->open(QIODevice::WriteOnly))
        throw XlsxError(cannotWrite(fileName, file_->errorString()));
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray name = QFile::encodeName(file_->handlePath());
    book_ = workbook_new_opt(name.constData(), &options);
    if (!book_) {
        file_->cancelWriting();
        throw XlsxError(cannotWrite(fileName, QStringLiteral("sem memória para a planilha")));
    }
}

Workbook::~Workbook()
{
    discard();
}

void Workbook::discard() noexcept
{
    if (book_) {
        // Nothing is written: the workbook's memory and temporary files go.
        freeUnwritten();
    }
    if (file_)
        file_->cancelWriting();
}

void Workbook::freeUnwritten() noexcept
{
    // lxw_workbook_free leaves the temporary file of a constant-memory sheet
    // open (workbook_close is what closes it): closed here first.
    for (const auto& sheet : sheets_) {
        if (sheet->sheet_->optimize_tmpfile) {
            std::fclose(sheet->sheet_->optimize_tmpfile);
            sheet->sheet_->optimize_tmpfile = nullptr;
            sheet->sheet_->file = nullptr;
        }
    }
    lxw_workbook_free(book_);
    book_ = nullptr;
}

Worksheet& Workbook::addWorksheet(const QString& name)
{
    if (!book_)
        throw XlsxError(cannotWrite(fileName_, QStringLiteral("a planilha já foi gravada")));
    lxw_worksheet* ws = nullptr;
    QString actual = name;
    if (name.isEmpty()) {
        ws = workbook_add_worksheet(book_, nullptr);
        actual = QStringLiteral("Sheet%1").arg(sheets_.size() + 1);
    } else {
        keep_.push_back(name.toUtf8());
        ws = workbook_add_worksheet(book_, keep_.back().constData());
    }
    if (!ws)
        throw XlsxError(cannotWrite(fileName_, QStringLiteral("nome de planilha inválido: \"%1\"").arg(name)));
    sheets_.push_back(std::unique_ptr<Worksheet>(new Worksheet(*this, ws, actual)));
    return *sheets_.back();
}

lxw_format* Workbook::format(const QString& numberFormat, bool bold)
{
    const auto key = std::make_pair(numberFormat, bold);
    auto it = formats_.find(key);
    if (it != formats_.end())
        return it->second;
    lxw_format* f = workbook_add_format(book_);
    if (!f)
        throw XlsxError(cannotWrite(fileName_, QStringLiteral("sem memória para um formato de célula")));
    if (!numberFormat.isEmpty()) {
        const QByteArray utf8 = numberFormat.toUtf8();
        format_set_num_format(f, utf8.constData());   // copied by libxlsxwriter
    }
    if (bold)
        format_set_bold(f);
    formats_.emplace(key, f);
    return f;
}

void Workbook::setProperties(const DocumentProperties& p)
{
    if (!book_)
        throw XlsxError(cannotWrite(fileName_, QStringLiteral("a planilha já foi gravada")));
    const auto text = [this](const QString& s) -> char* {
        if (s.isEmpty())
            return nullptr;
        keep_.push_back(s.toUtf8());
        return keep_.back().data();
    };
    lxw_doc_properties props{};
    props.title = text(p.title);
    props.subject = text(p.subject);
    props.author = text(p.author);
    props.company = text(p.company);
    props.category = text(p.category);
    props.keywords = text(p.keywords);
    props.comments = text(p.comments);
    const lxw_error error = workbook_set_properties(book_, &props);
    if (error != LXW_NO_ERROR)
        throw XlsxError(cannotWrite(fileName_, QStringLiteral("propriedades do documento: %1")
                                                   .arg(QString::fromUtf8(lxw_strerror(error)))));
}

void Workbook::insertColumnChart(Worksheet& sheet, int row, int col, const ColumnChart& spec)
{
    lxw_chart* chart = workbook_add_chart(book_, LXW_CHART_COLUMN);
    if (!chart)
        throw XlsxError(cannotWrite(fileName_, QStringLiteral("não foi possível criar o gráfico")));
    const auto keep = [this](const QString& s) {
        keep_.push_back(s.toUtf8());
        return keep_.back().constData();
    };
    for (const ChartSeries& s : spec.series) {
        lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
        const QByteArray sheetName = s.sheet.toUtf8();
        chart_series_set_categories(series, sheetName.constData(), lxw_row_t(s.firstRow), lxw_col_t(s.categoryColumn),
                                    lxw_row_t(s.lastRow), lxw_col_t(s.categoryColumn));
        chart_series_set_values(series, sheetName.constData(), lxw_row_t(s.firstRow), lxw_col_t(s.valueColumn),
                                lxw_row_t(s.lastRow), lxw_col_t(s.valueColumn));
        chart_series_set_name(series, keep(s.name));
    }
    if (!spec.title.isEmpty())
        chart_title_set_name(chart, keep(spec.title));
    if (!spec.xAxisTitle.isEmpty())
        chart_axis_set_name(chart->x_axis, keep(spec.xAxisTitle));
    if (!spec.yAxisTitle.isEmpty())
        chart_axis_set_name(chart->y_axis, keep(spec.yAxisTitle));
    if (!spec.valueFormat.isEmpty())
        chart_axis_set_num_format(chart->y_axis, keep(spec.valueFormat));
    chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
    lxw_chart_options options{};
    options.x_scale = 1.6;
    options.y_scale = 1.4;
    if (worksheet_insert_chart_opt(sheet.sheet_, lxw_row_t(row), lxw_col_t(col), chart, &options) != LXW_NO_ERROR)
        throw XlsxError(cannotWrite(fileName_, QStringLiteral("não foi possível inserir o gráfico")));
}

void Workbook::save()
{
    if (!book_)
        throw XlsxError(cannotWrite(fileName_, QStringLiteral("a planilha já foi gravada")));
    const Closed closed = closeWorkbook(book_);
    if (closed.freed)
        book_ = nullptr;
    else
        freeUnwritten();
    const lxw_error error = closed.error;
    const int savedErrno = closed.savedErrno;
    if (!closed.said.isEmpty())
        qDebug("libxlsxwriter: %s", closed.said.trimmed().constData());
    if (error != LXW_NO_ERROR) {
        const QString cause = error == LXW_ERROR_CREATING_XLSX_FILE || error == LXW_ERROR_CREATING_TMPFILE
                || error == LXW_ERROR_ZIP_FILE_OPERATION || error == LXW_ERROR_ZIP_CLOSE
            ? QStringLiteral("%1 (%2)").arg(QString::fromUtf8(lxw_strerror(error)), QString::fromLocal8Bit(std::strerror(savedErrno)))
            : QString::fromUtf8(lxw_strerror(error));
        discard();
        throw XlsxError(cannotWrite(fileName_, cause));
    }
    if (!file_->commit())
        throw XlsxError(cannotWrite(fileName_, file_->errorString()));
}

} // namespace korva::xlsx
