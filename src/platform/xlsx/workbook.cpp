#include "workbook.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korva::xlsx {

namespace {

QString cannotWrite(const QString& file, const QString& cause)
{
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(QDir::toNativeSeparators(file), cause);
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

void Worksheet::writeNumber(int row, int col, double value, const QString& numberFormat)
{
    noteRow(row);
    check(worksheet_write_number(sheet_, lxw_row_t(row), lxw_col_t(col), value,
                                 numberFormat.isEmpty() ? nullptr : book_->format(numberFormat)),
          row, col);
}

void Worksheet::writeText(int row, int col, const QString& text)
{
    noteRow(row);
    if (text.isEmpty())
        return;   // an empty text is an empty cell in the file
    const QByteArray utf8 = text.toUtf8();
    check(worksheet_write_string(sheet_, lxw_row_t(row), lxw_col_t(col), utf8.constData(), nullptr), row, col);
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

Workbook::Workbook(const QString& fileName) : fileName_(fileName)
{
    const QFileInfo target(fileName);
    if (target.fileName().isEmpty())
        throw XlsxError(cannotWrite(fileName, QStringLiteral("o nome do arquivo está vazio")));
    const QDir folder = target.absoluteDir();
    if (!folder.exists())
        throw XlsxError(cannotWrite(fileName, QStringLiteral("a pasta \"%1\" não existe")
                                                  .arg(QDir::toNativeSeparators(folder.path()))));
    if (target.isDir())
        throw XlsxError(cannotWrite(fileName, QStringLiteral("já existe uma pasta com este nome")));
    // Reserve a unique name next to the target; libxlsxwriter writes it at save().
    QTemporaryFile reserve(folder.filePath(QStringLiteral(".%1.XXXXXX.tmp").arg(target.fileName())));
    reserve.setAutoRemove(false);
    if (!reserve.open())
        throw XlsxError(cannotWrite(fileName, reserve.errorString()));
    tempName_ = reserve.fileName();
    reserve.close();
    // The finished file gets the permissions of any new file, not the
    // owner-only ones of a temporary file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(tempName_).constData(), 0666 & ~mask);

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray name = QFile::encodeName(tempName_);
    book_ = workbook_new_opt(name.constData(), &options);
    if (!book_) {
        QFile::remove(tempName_);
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
        // Closing writes the file; it is the temporary one and goes at once.
        workbook_close(book_);
        book_ = nullptr;
    }
    if (!tempName_.isEmpty()) {
        QFile::remove(tempName_);
        tempName_.clear();
    }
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

lxw_format* Workbook::format(const QString& numberFormat)
{
    auto it = formats_.find(numberFormat);
    if (it != formats_.end())
        return it->second;
    lxw_format* f = workbook_add_format(book_);
    const QByteArray utf8 = numberFormat.toUtf8();
    format_set_num_format(f, utf8.constData());   // copied by libxlsxwriter
    formats_.emplace(numberFormat, f);
    return f;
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
    const lxw_error error = workbook_close(book_);
    book_ = nullptr;
    if (error != LXW_NO_ERROR) {
        const QString cause = error == LXW_ERROR_CREATING_XLSX_FILE || error == LXW_ERROR_CREATING_TMPFILE
            ? QStringLiteral("%1 (%2)").arg(QString::fromUtf8(lxw_strerror(error)), QString::fromLocal8Bit(std::strerror(errno)))
            : QString::fromUtf8(lxw_strerror(error));
        discard();
        throw XlsxError(cannotWrite(fileName_, cause));
    }
    const QByteArray from = QFile::encodeName(tempName_);
    const QByteArray to = QFile::encodeName(QFileInfo(fileName_).absoluteFilePath());
    if (std::rename(from.constData(), to.constData()) != 0) {
        const QString cause = QString::fromLocal8Bit(std::strerror(errno));
        discard();
        throw XlsxError(cannotWrite(fileName_, cause));
    }
    tempName_.clear();
}

} // namespace korva::xlsx
