#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace korva::sql {

enum class FieldType { Number, Text, Date, DateTime, Blob, Boolean, Unknown };

struct FieldDef {
    QString name;         // as the statement gave it, upper-cased for SQL data sets (looked up without regard to case)
    FieldType type = FieldType::Unknown;
    QString displayName;  // caption for grids and exports; for SQL data sets the statement's own spelling
                          // as the database reports it ("Razão Social"); defaults to name
};

// Rows held in memory. Fields by name (without regard to case) and by position.
// Numbers are doubles, dates QDate or QDateTime, texts QString, nulls invalid
// QVariants. The rows are an editable in-memory copy: edits never reach the
// database by themselves.
class DataSet {
public:
    DataSet() = default;
    explicit DataSet(QList<FieldDef> fields);

    // ---- fields
    int fieldCount() const { return int(fields_.size()); }
    const QList<FieldDef>& fields() const { return fields_; }
    const FieldDef& field(int index) const { return fields_.at(index); }
    int indexOf(const QString& name) const;            // -1 when absent
    int fieldIndex(const QString& name) const;         // throws SqlError when absent
    bool hasField(const QString& name) const { return indexOf(name) >= 0; }
    QStringList fieldNames() const;
    void addField(const QString& name, FieldType type = FieldType::Unknown, const QString& displayName = {});
    void setDisplayName(const QString& field, const QString& displayName);
    void setFieldType(int index, FieldType type) { fields_[index].type = type; }

    // ---- rows
    int rowCount() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& field) const { return value(row, fieldIndex(field)); }
    bool isNull(int row, const QString& field) const { return value(row, field).isNull(); }
    // Convenience readers: an empty value reads as 0 / "" / invalid date.
    double number(int row, const QString& field) const;
    QString text(int row, const QString& field) const;
    QDate date(int row, const QString& field) const;
    QDateTime dateTime(int row, const QString& field) const;

    const std::vector<QVariant>& row(int row) const { return rows_.at(size_t(row)); }
    void setValue(int row, int column, const QVariant& value);
    void setValue(int row, const QString& field, const QVariant& value) { setValue(row, fieldIndex(field), value); }
    int appendRow();                                 // a row of nulls; returns its index
    int appendRow(std::vector<QVariant> values);     // must have fieldCount() values
    void insertRow(int before);
    void removeRow(int row);
    void clearRows() { rows_.clear(); }
    void reserve(int rows) { rows_.reserve(size_t(rows)); }

    // Normalises a driver value: every number becomes a double, ISO date texts
    // stay texts (use date()/dateTime() to read them).
    static QVariant normalise(const QVariant& v);
    // A date, date-time or ISO text ("YYYY-MM-DD[ HH:MM:SS]") as a date-time;
    // invalid for anything else. Dates and texts read as the wall-clock
    // reading written, held in UTC (no time zone is looked up).
    static QDateTime toDateTime(const QVariant& v);
    // An ISO text "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" (or with 'T'; more
    // after the seconds is ignored) as a date-time, read by position; invalid
    // when the text is not one.
    static QDateTime parseIsoDateTime(QStringView text);
    // A value as a number (null or a text that is not one: 0) and as text
    // (null: empty; a whole number without decimals).
    static double toNumber(const QVariant& v);
    static QString toText(const QVariant& v);

private:
    QList<FieldDef> fields_;
    std::vector<std::vector<QVariant>> rows_;
};

} // namespace korva::sql
