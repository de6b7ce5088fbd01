#include "workbook.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <platform/file/output_file.h>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korva::xlsx {

namespace {

QString cannotWrite(const QString& file, const QString& cause)
{
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(QDir::toNativeSeparators(file), cause);
}

// XML 1.0 takes no control character but tab, line feed and carriage
// return, and neither U+FFFE nor U+FFFF. A cell's text keeps them through
// libxlsxwriter's own escape (_x000B_, read back as the character); the
// workbook's other texts (document properties, sheet, chart and series
// names) have no escape, so each such character becomes U+FFFD, the visible
// replacement character.
bool notInXml(char32_t c)
{
    return (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0xFFFE || c == 0xFFFF;
}

QString visibleText(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (notInXml(c.unicode()) || c.isSurrogate())
            c = QChar::ReplacementCharacter;
    }
    // A surrogate pair is a whole character: put it back.
    if (out.size() == text.size()) {
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
                out[i] = text[i];
                out[i + 1] = text[i + 1];
                ++i;
            }
        }
    }
    return out;
}

// A cell's text: only what libxlsxwriter does not escape is replaced, and a
// text that itself reads like an escape ("_x000B_") keeps its underscore as
// the escape of one ("_x005F_"), or a spreadsheet program would show the
// control character instead of the text.
QString cellText(const QString& text)
{
    static const QRegularExpression escapeLike(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    QString out = text;
    if (out.contains(QLatin1String("_x")))
        out.replace(escapeLike, QStringLiteral("_x005F_\\1"));
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            out[i] = QChar::ReplacementCharacter;
        else if (c.isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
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
    QByteArray utf8 = cellText(text).toUtf8();
    if (utf8.size() > kMaxCellChars) {
        // The spreadsheet holds at most kMaxCellChars characters in a cell: a
        // longer text is cut, ends in a marker, and is said once on stderr.
        const QList<uint> chars = text.toUcs4();
        if (chars.size() > kMaxCellChars) {
            const QString kept = cellText(QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()),
                                                            kMaxCellChars - kCutMarker().size()));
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
        actual = visibleText(name);
        keep_.push_back(actual.toUtf8());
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
        keep_.push_back(visibleText(s).toUtf8());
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
        keep_.push_back(visibleText(s).toUtf8());
        return keep_.back().constData();
    };
    for (const ChartSeries& s : spec.series) {
        lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
        const QByteArray sheetName = visibleText(s.sheet).toUtf8();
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
    // Written here, in this process: the outcome is workbook_close's return
    // code (and errno, for a file operation). libxlsxwriter also prints a line
    // of its own on stderr for some failures (README); workbook_close frees
    // the workbook whatever it returns.
    errno = 0;
    const lxw_error error = workbook_close(book_);
    const int savedErrno = errno;
    book_ = nullptr;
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
