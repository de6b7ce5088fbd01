/*
 * Keeps a table in memory as a field list and rows of QVariant cells, and converts cells to
 * numbers, text and dates when they are read. Every row must hold exactly one cell per field;
 * adding a field or a row keeps the two in step. Cells stay as they were stored, since conversion
 * works on the value read out. A bad position or an unknown field name throws SqlError, whereas a
 * null or unreadable cell gives zero, empty text or an invalid date.
 */
#include "dataset.h"
#include "driver_values.h"
#include "sql_error.h"

namespace korva::sql {

DataSet::DataSet(QList<FieldDef> fields) : fields_(std::move(fields))
{
    for (FieldDef& f : fields_)
        if (f.displayName.isEmpty())
            f.displayName = f.name;
}

// Ignores case and returns the first match, so a later field with the same name can be reached
// only by its index. Absence is -1 here; fieldIndex turns it into an exception.
int DataSet::indexOf(const QString& name) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int DataSet::fieldIndex(const QString& name) const
{
    const int i = indexOf(name);
    if (i < 0)
        throw SqlError(QStringLiteral("Campo \"%1\" não encontrado.").arg(name));
    return i;
}

QStringList DataSet::fieldNames() const
{
    QStringList names;
    for (const FieldDef& f : fields_)
        names << f.name;
    return names;
}

void DataSet::addField(const QString& name, FieldType type, const QString& displayName)
{
    fields_.append(FieldDef{name, type, displayName.isEmpty() ? name : displayName});
    // Existing rows grow by one null cell, or reading the new column would run past their end.
    for (auto& r : rows_)
        r.emplace_back();
}

void DataSet::setDisplayName(const QString& field, const QString& displayName)
{
    fields_[fieldIndex(field)].displayName = displayName;
}

QVariant DataSet::value(int row, int column) const
{
    // The signed check must come before the size_t casts below, which would turn -1 into a huge
    // index.
    if (row < 0 || row >= rowCount())
        throw SqlError(QStringLiteral("Linha %1 fora do conjunto de dados (%2 linhas).").arg(row).arg(rowCount()));
    if (column < 0 || column >= fieldCount())
        throw SqlError(QStringLiteral("Campo %1 fora do conjunto de dados (%2 campos).").arg(column).arg(fieldCount()));
    return rows_[size_t(row)][size_t(column)];
}

double DataSet::number(int row, const QString& field) const
{
    return toNumber(value(row, field));
}

QString DataSet::text(int row, const QString& field) const
{
    return toText(value(row, field));
}

// Zero may mean null, unreadable text or a real 0. Text is read with a decimal point whatever the
// locale: " 12.5 " gives 12.5, "12,5" gives 0.
double DataSet::toNumber(const QVariant& v)
{
    if (v.isNull())
        return 0.0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    return v.toDouble();
}

QString DataSet::toText(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        // Whole values print as integers: 1e15 gives "1000000000000000", where the 'g' format
        // below would give "1e+15".
        if (d == double(qint64(d)) && d > -9.0e15 && d < 9.0e15)
            return QString::number(qint64(d));
        // Fifteen digits hide binary rounding noise: 0.1 + 0.2 prints as "0.3".
        return QString::number(d, 'g', 15);
    }
    return v.toString();
}

QDate DataSet::date(int row, const QString& field) const
{
    return dateTime(row, field).date();
}

QDateTime DataSet::dateTime(int row, const QString& field) const
{
    return toDateTime(value(row, field));
}

QDateTime DataSet::toDateTime(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return detail::wallClock(v.toDate(), QTime(0, 0));
    // Numbers are not taken as dates; they give an invalid QDateTime.
    if (v.typeId() != QMetaType::QString)
        return {};
    const QString s = v.toString();
    return parseIsoDateTime(QStringView(s).trimmed());
}

QDateTime DataSet::parseIsoDateTime(QStringView s)
{
    // A time "HH:MM:SS" follows the date after a blank or a 'T' (what comes
    // after the seconds is ignored); anything else after the date reads as the
    // date alone.
    QDate date;
    QTime time;
    if (!detail::readIsoDateTime(s.utf16(), s.size(), false, &date, &time))
        return {};
    return detail::wallClock(date, time);
}

void DataSet::setValue(int row, int column, const QVariant& v)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= fieldCount())
        throw SqlError(QStringLiteral("Posição (%1, %2) fora do conjunto de dados.").arg(row).arg(column));
    rows_[size_t(row)][size_t(column)] = v;
}

int DataSet::appendRow()
{
    rows_.emplace_back(size_t(fieldCount()));
    return rowCount() - 1;
}

int DataSet::appendRow(std::vector<QVariant> values)
{
    if (int(values.size()) != fieldCount())
        throw SqlError(QStringLiteral("Linha com %1 valores para %2 campos.").arg(values.size()).arg(fieldCount()));
    rows_.push_back(std::move(values));
    return rowCount() - 1;
}

void DataSet::insertRow(int before)
{
    // A position equal to rowCount() is allowed and appends. Rows from that position on move up by
    // one index.
    if (before < 0 || before > rowCount())
        throw SqlError(QStringLiteral("Posição de inserção %1 inválida.").arg(before));
    rows_.insert(rows_.begin() + before, std::vector<QVariant>(size_t(fieldCount())));
}

void DataSet::removeRow(int row)
{
    if (row < 0 || row >= rowCount())
        throw SqlError(QStringLiteral("Linha %1 fora do conjunto de dados.").arg(row));
    rows_.erase(rows_.begin() + row);
}

// Turns a typed null into a plain invalid QVariant and the listed numeric types into double; other
// types pass unchanged. Integers beyond 2^53 may be rounded: 9007199254740993 becomes
// 9007199254740992. setValue and appendRow don't apply this themselves.
QVariant DataSet::normalise(const QVariant& v)
{
    if (v.isNull())
        return QVariant();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return QVariant(v.toDouble());
    default:
        return v;
    }
}

} // namespace korva::sql
