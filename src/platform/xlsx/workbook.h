#pragma once

#include <platform/error/error.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace korva::file {
class OutputFile;
}

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace korva::xlsx {

// What the file says about itself (File > Properties in a spreadsheet
// program): empty fields are left out.
struct DocumentProperties {
    QString title;
    QString subject;
    QString author;
    QString company;
    QString category;
    QString keywords;
    QString comments;
};

// A workbook that could not be written: names the file and the cause.
class XlsxError : public korva::FileError {
public:
    using korva::FileError::FileError;
};

class Workbook;

// One sheet of a workbook. Rows are written from top to bottom (the workbook
// keeps only the row being written in memory): once a cell of a row is
// written, earlier rows can no longer be written. Rows and columns count
// from 0.
class Worksheet {
public:
    QString name() const { return name_; }

    // `bold` sets the cell in bold type (totals, captions).
    void writeNumber(int row, int col, double value, const QString& numberFormat = {}, bool bold = false);
    void writeText(int row, int col, const QString& text, bool bold = false);
    // A date-time cell shown with `numberFormat` (default "dd/mm/yyyy" for a
    // time of 00:00:00, else "dd/mm/yyyy hh:mm:ss").
    void writeDateTime(int row, int col, const QDateTime& value, const QString& numberFormat = {});
    // A date-time given as the spreadsheet's serial number (0: the start of
    // its calendar), shown as a date.
    void writeDateSerial(int row, int col, double serial, const QString& numberFormat = {});
    void writeBlank(int row, int col);
    // A formula (without the leading "=", e.g. "SUBTOTAL(109,H2:H9)") with
    // the result it gives when written: a program that does not calculate
    // shows `cached` until the sheet is recalculated.
    void writeFormula(int row, int col, const QString& formula, double cached, const QString& numberFormat = {},
                      bool bold = false);

    // Column widths in characters (the spreadsheet's default is 8.43).
    void setColumnWidth(int col, double width);
    double columnWidth(int col) const;

    void freezeRows(int rows);
    void autofilter(int firstRow, int firstCol, int lastRow, int lastCol);

    // The last row written so far (-1 before the first).
    int lastRow() const { return lastRow_; }

private:
    friend class Workbook;
    Worksheet(Workbook& book, lxw_worksheet* sheet, QString name) : book_(&book), sheet_(sheet), name_(std::move(name)) {}
    void check(int error, int row, int col) const;
    void noteRow(int row);

    Workbook* book_;
    lxw_worksheet* sheet_;
    QString name_;
    std::map<int, double> widths_;
    int lastRow_ = -1;
};

// A column chart over cells of the workbook, each series one column of
// values against one column of categories on the same rows.
struct ChartSeries {
    QString name;
    QString sheet;
    int firstRow = 0;
    int lastRow = 0;
    int categoryColumn = 0;
    int valueColumn = 1;
};

struct ColumnChart {
    QString title;
    QString xAxisTitle;
    QString yAxisTitle;
    QString valueFormat;                // number format of the value axis
    std::vector<ChartSeries> series;
};

// An .xlsx workbook written with libxlsxwriter in its constant-memory mode.
// Everything goes into a temporary file in the target folder (a
// file::OutputFile, with its rules on what may be replaced) that save()
// renames over `fileName` when complete: a failed or abandoned workbook
// leaves the target untouched and no temporary file behind.
class Workbook {
public:
    // Throws XlsxError when the folder cannot take the file.
    explicit Workbook(const QString& fileName);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    QString fileName() const { return fileName_; }

    // A new sheet at the end; an empty name takes the default ("Sheet2" ...).
    Worksheet& addWorksheet(const QString& name = {});
    int worksheetCount() const { return int(sheets_.size()); }
    Worksheet& worksheet(int index) { return *sheets_.at(size_t(index)); }

    // Inserts a column chart into `sheet` with its top-left corner at the cell.
    void insertColumnChart(Worksheet& sheet, int row, int col, const ColumnChart& chart);

    void setProperties(const DocumentProperties& properties);

    // Writes the workbook and puts it in place. Throws XlsxError naming the
    // file; the target is then unchanged.
    void save();

    lxw_format* format(const QString& numberFormat, bool bold = false);   // shared, one per format and weight

private:
    void discard() noexcept;
    void freeUnwritten() noexcept;

    QString fileName_;
    std::unique_ptr<file::OutputFile> file_;
    lxw_workbook* book_ = nullptr;
    std::vector<std::unique_ptr<Worksheet>> sheets_;
    std::map<std::pair<QString, bool>, lxw_format*> formats_;
    std::vector<QByteArray> keep_;   // strings libxlsxwriter refers to until the file is written
};

// A cell's name in the A1 notation ("A1", "W12", "AA3"), rows and columns
// counting from 0.
QString cellName(int row, int col);
QString columnName(int col);

// Excel's serial number of a date-time (days since 1899-12-30, the fraction
// the time of day).
double excelSerial(const QDateTime& value);

} // namespace korva::xlsx
