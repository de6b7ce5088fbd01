/*
 * Runs a statement with named parameters and gives back its rows or the number of rows affected.
 * Values are bound by lower-case name; at run time the text is rewritten with markers, and the
 * names found, in marker order, pick the values to send. A connection with a libpq handle goes
 * through PgStatement with "$1" markers, the others through QSqlQuery with "?". On the QSqlQuery
 * path open() collects all rows before filling the DataSet, because column types may depend on the
 * values. Every parameter needs a value before open() or exec(), or valuesFor() throws.
 */
#include "query.h"

#include "driver_values.h"
#include "pg_statement.h"
#include "statement_waits.h"
#include "sql_error.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>


namespace korva::sql {

using detail::fieldTypeOf;
using detail::firstLine;
using detail::looksIsoDateTime;

namespace {

// Letters and digits are Unicode ones, so accented names work, and a digit may come first: ":1" is
// the parameter "1".
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// A column becomes DateTime only when it holds at least one value and every non-null value looks
// like an ISO date. "2024-03-05 00:00:00", null and "2024-03-06 00:00:00" are converted; one "n/a"
// among them leaves the whole column as text. All rows are checked before one is changed, so this
// check never leaves a column half converted.
void typeSqliteDates(DataSet& ds, std::vector<std::vector<QVariant>>& rows)
{
    for (int c = 0; c < ds.fieldCount(); ++c) {
        const FieldType t = ds.field(c).type;
        if (t != FieldType::Text && t != FieldType::Unknown)
            continue;
        bool any = false, all = true;
        for (const auto& r : rows) {
            const QVariant& v = r[size_t(c)];
            if (v.isNull())
                continue;
            if (v.typeId() != QMetaType::QString) { all = false; break; }
            const QString s = v.toString();
            if (!looksIsoDateTime(s)) { all = false; break; }
            any = true;
        }
        // Still false for an empty result or a column of nulls, which say nothing about dates, so
        // the type stays as it was.
        if (!any || !all)
            continue;
        for (auto& r : rows) {
            QVariant& v = r[size_t(c)];
            if (v.isNull())
                continue;
            v = DataSet::toDateTime(v);
        }
        // The type changes together with the values; the later pass in open() then finds DateTime
        // and leaves the column alone.
        ds.setFieldType(c, FieldType::DateTime);
    }
}

} // namespace

Query::Query(Database& db) : db_(&db) {}


void Query::setSql(const QStringList& lines)
{
    lines_ = lines;
}

void Query::setSql(const QString& text)
{
    // text() joins with the same character, so the text comes back as it was given.
    lines_ = text.split(QLatin1Char('\n'));
}

namespace {

// Rewrites ":name" parameters to the markers `marker` gives for each (0, 1,
// ... in order) outside quotes and comments, leaving the comments out.
template <typename Marker>
QString withMarkers(const QString& sql, QStringList* names, Marker marker)
{
    // Counts occurrences, not distinct names: "a = :id or b = :id" gives two markers and the names
    // id, id, so the one value is later sent twice.
    int count = 0;
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // quoted text or identifier, with doubled quotes inside
            const QChar q = c;
            out += c;
            ++i;
            while (i < n) {
                out += sql[i];
                if (sql[i] == q) {
                    // A doubled quote does not end the quoted part: in 'it''s :x' both middle
                    // quotes are copied and :x is no parameter.
                    if (i + 1 < n && sql[i + 1] == q) {
                        out += sql[++i];
                    } else {
                        break;
                    }
                }
                ++i;
            }
            // Here i stands on the closing quote, or on n when the quote is never closed; the
            // loop's own ++i steps past it.
            continue;
        }
        // Comments are left out of what the driver sees: some drivers rewrite
        // placeholders with a scanner that knows quotes but not comments, so an
        // apostrophe or a question mark in a comment would break the statement.
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            if (i < n)
                out += sql[i];
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            // A comment that is never closed runs to the end of the text.
            const qsizetype stop = end < 0 ? n : end + 2;
            out += QLatin1Char(' ');
            i = stop - 1;
            continue;
        }
        if (c == QLatin1Char(':')) {
            // Both colons are taken at once; otherwise the second one in "x::text" would start a
            // parameter named "text".
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) { // PostgreSQL cast
                out += QStringLiteral("::");
                ++i;
                continue;
            }
            if (i + 1 < n && sql[i + 1] == QLatin1Char('=')) { // PL assignment
                out += c;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            // A colon with no name character after it is no parameter and is copied as it stands.
            if (j > i + 1) {
                if (names)
                    names->append(sql.mid(i + 1, j - i - 1));
                out += marker(count++);
                i = j - 1;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace

QString Query::toPositional(const QString& sql, QStringList* names)
{
    return withMarkers(sql, names, [](int) { return QStringLiteral("?"); });
}

QString Query::toNumbered(const QString& sql, QStringList* names)
{
    return withMarkers(sql, names, [](int i) { return QStringLiteral("$%1").arg(i + 1); });
}

QStringList Query::paramNames() const
{
    QStringList names;
    // The rewritten text is dropped. Using the same scanner as the run means that names in quotes
    // or comments are ignored here too.
    toPositional(text(), &names);
    QStringList unique;
    for (const QString& name : names) {
        // ":Id" and ":ID" are one parameter, listed in its first spelling, in line with the
        // lower-case keys of params_.
        bool seen = false;
        for (const QString& u : unique)
            if (u.compare(name, Qt::CaseInsensitive) == 0) { seen = true; break; }
        if (!seen)
            unique << name;
    }
    return unique;
}

void Query::bindValue(const QString& name, const QVariant& value)
{
    // "Id" and ":id" both reach the key "id"; binding a name again replaces its value.
    QString key = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    params_.insert(key.toLower(), value);
}

QVariant Query::boundValue(const QString& name) const
{
    QString key = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    return params_.value(key.toLower());
}

std::vector<QVariant> Query::valuesFor(const QStringList& names) const
{
    const Backend backend = backendOf(db_->connection());
    std::vector<QVariant> values;
    values.reserve(size_t(names.size()));
    for (const QString& name : names) {
        const QString key = name.toLower();
        // Asks contains() and not the value, because a parameter bound to an invalid QVariant
        // (null) is allowed, and value() gives the same for a name never bound.
        if (!params_.contains(key))
            throw SqlError(QStringLiteral("Parâmetro \"%1\" sem valor na instrução \"%2\".").arg(name, firstLine(text())));
        QVariant v = params_.value(key);
        // Dates travel as plain local "YYYY-MM-DD HH:MM:SS" text: SQLite keeps
        // them so, and PostgreSQL reads the text as a timestamp without time
        // zone (a zone-aware value would shift with the server's time zone).
        if (backend == Backend::SQLite || backend == Backend::PostgreSQL) {
            // A QDate of 5 March 2024 becomes "2024-03-05 00:00:00", the same form as a QDateTime,
            // so that SQLite's text comparison puts both in date order.
            if (v.typeId() == QMetaType::QDate)
                v = v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
            else if (v.typeId() == QMetaType::QDateTime)
                v = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
        values.push_back(std::move(v));
    }
    return values;
}

void Query::prepare(QSqlQuery& q)
{
    QStringList names;
    const QString sql = toPositional(text(), &names);
    if (!q.prepare(sql)) {
        throw SqlError::from(QStringLiteral("Erro ao preparar a instrução \"%1\"").arg(firstLine(text())), q.lastError());
    }
    const std::vector<QVariant> values = valuesFor(names);
    // Positions count from 0 and match the names, since the scanner appends one name for each
    // marker it writes.
    for (int i = 0; i < int(values.size()); ++i)
        q.bindValue(i, values[size_t(i)]);
}

void Query::prepararEExecutar(QSqlQuery& q, detail::StatementWaits& waits)
{
    prepare(q);
    // The statement runs and its first row comes in: the long wait, followed.
    bool ok = false;
    waits.run([&] { ok = q.exec(); });
    if (!ok)
        throw SqlError::from(QStringLiteral("Erro ao executar a instrução \"%1\"").arg(firstLine(text())), q.lastError());
}

void Query::start(detail::PgStatement& statement)
{
    QStringList names;
    const QString sql = toNumbered(text(), &names);
    statement.start(sql, valuesFor(names));
}

DataSet Query::open()
{
    db_->checkNotInWait(QStringLiteral("Erro ao executar a instrução \"%1\"").arg(firstLine(text())));
    QSqlDatabase db = db_->connection();
    detail::StatementWaits waits(*db_, db, firstLine(text()));
    if (pg_conn* conn = detail::pgConnectionOf(db)) {
        // Declared after waits and so destroyed before it, also when an exception passes through;
        // the statement holds on to waits.
        detail::PgStatement statement(conn, waits, firstLine(text()));
        start(statement);
        DataSet ds(statement.fields());
        std::vector<QVariant> row;
        while (statement.next(row))
            ds.appendRow(std::move(row));
        return ds;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    prepararEExecutar(q, waits);
    const QSqlRecord rec = q.record();
    QList<FieldDef> fields;
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        fields.append(FieldDef{f.name().toUpper(), fieldTypeOf(f.metaType()), f.name()});
    }
    DataSet ds(fields);
    std::vector<std::vector<QVariant>> rows;
    const int cols = rec.count();
    for (;;) {
        waits.beforeRow();
        const bool more = q.next();
        waits.afterRow();
        if (!more)
            break;
        std::vector<QVariant> r(static_cast<size_t>(cols));
        for (int i = 0; i < cols; ++i)
            r[size_t(i)] = DataSet::normalise(q.value(i));
        rows.push_back(std::move(r));
    }
    // next() returns false both at the end and on a failure; only the error tells them apart. A
    // cancelled wait is looked for first, so that it is not reported as a read error.
    if (q.lastError().isValid()) {
        if (waits.cancelled())
            waits.throwCancelled();
        throw SqlError::from(QStringLiteral("Erro ao ler o resultado de \"%1\"").arg(firstLine(text())), q.lastError());
    }
    q.finish();
    if (backendOf(db) == Backend::SQLite)
        typeSqliteDates(ds, rows);
    // Columns whose type the driver did not say take the type of their values.
    for (int c = 0; c < ds.fieldCount(); ++c) {
        if (ds.field(c).type != FieldType::Unknown && ds.field(c).type != FieldType::Text)
            continue;
        // Only the first non-null value is asked. If its type is unknown too, or the column is all
        // null, the column keeps the type it had.
        for (const auto& r : rows) {
            const QVariant& v = r[size_t(c)];
            if (v.isNull())
                continue;
            FieldType t = fieldTypeOf(v.metaType());
            if (t != FieldType::Unknown)
                ds.setFieldType(c, t);
            break;
        }
    }
    ds.reserve(int(rows.size()));
    for (auto& r : rows)
        ds.appendRow(std::move(r));
    return ds;
}

int Query::exec()
{
    db_->checkNotInWait(QStringLiteral("Erro ao executar a instrução \"%1\"").arg(firstLine(text())));
    QSqlDatabase db = db_->connection();
    detail::StatementWaits waits(*db_, db, firstLine(text()));
    if (pg_conn* conn = detail::pgConnectionOf(db)) {
        detail::PgStatement statement(conn, waits, firstLine(text()));
        start(statement);
        std::vector<QVariant> row;
        // Rows that the statement returns are read and dropped up to the end before the count is
        // asked for.
        while (statement.next(row)) {
        }
        return statement.rowsAffected();
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    prepararEExecutar(q, waits);
    // Read before finish(), since an inactive QSqlQuery answers -1.
    const int affected = q.numRowsAffected();
    q.finish();
    return affected;
}

} // namespace korva::sql
