#include "row_stream.h"

#include "driver_values.h"
#include "server_wait.h"
#include "sql_error.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace korva::sql {

using detail::fieldTypeOf;
using detail::firstLine;
using detail::looksIsoDateTime;

RowStream::RowStream(const Query& query) : query_(query) {}

RowStream::~RowStream() = default;

void RowStream::close()
{
    if (q_)
        q_->finish();
    q_.reset();
    wait_.reset();
}

void RowStream::open()
{
    close();
    QSqlDatabase db = query_.database().connection();
    sqlite_ = backendOf(db) == Backend::SQLite;
    auto q = std::make_unique<QSqlQuery>(db);
    // Forward only: SQLite steps through the statement; the PostgreSQL
    // driver then reads the result in single-row mode.
    q->setForwardOnly(true);
    q->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    wait_ = std::make_unique<ServerWait>(db);
    ServerWaitScope waiting(*wait_);
    try {
        query_.prepare(*q);   // a server round trip on PostgreSQL: watched too
    } catch (const SqlError&) {
        if (wait_->expired())
            throw SqlError(ServerWait::expiredMessage());
        throw;
    }
    if (!q->exec()) {
        if (wait_->expired())
            throw SqlError(ServerWait::expiredMessage());
        throw SqlError::from(QStringLiteral("Erro ao executar a instrução \"%1\"").arg(firstLine(query_.text())), q->lastError());
    }
    const QSqlRecord rec = q->record();
    fields_.clear();
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        fields_.append(FieldDef{f.name().toUpper(), fieldTypeOf(f.metaType()), f.name()});
    }
    dateColumn_.assign(size_t(rec.count()), -1);
    rowsRead_ = 0;
    q_ = std::move(q);
}

int RowStream::indexOf(const QString& name) const
{
    for (int i = 0; i < fields_.size(); ++i) {
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool RowStream::next(std::vector<QVariant>& row)
{
    if (!q_)
        return false;
    bool more = false;
    {
        ServerWaitScope waiting(*wait_);
        more = q_->next();
    }
    if (!more) {
        if (q_->lastError().isValid()) {
            const QSqlError e = q_->lastError();
            const bool expired = wait_->expired();
            close();
            if (expired)
                throw SqlError(ServerWait::expiredMessage());
            throw SqlError::from(QStringLiteral("Erro ao ler o resultado de \"%1\"").arg(firstLine(query_.text())), e);
        }
        close();
        return false;
    }
    const int cols = int(fields_.size());
    row.resize(size_t(cols));
    for (int i = 0; i < cols; ++i) {
        QVariant v = DataSet::normalise(q_->value(i));
        if (sqlite_ && v.typeId() == QMetaType::QString) {
            // SQLite keeps dates as ISO texts: a column whose first value is
            // one is a date column, read by a fixed-format parser.
            signed char& kind = dateColumn_[size_t(i)];
            const QString s = v.toString();
            if (kind < 0) {
                kind = looksIsoDateTime(s) ? 1 : 0;
                if (kind == 1)
                    fields_[i].type = FieldType::DateTime;
            }
            if (kind == 1) {
                const QDateTime dt = DataSet::parseIsoDateTime(s);
                if (dt.isValid())
                    v = dt;
            }
        } else if (!v.isNull() && fields_[i].type == FieldType::Unknown) {
            fields_[i].type = fieldTypeOf(v.metaType());
        }
        row[size_t(i)] = std::move(v);
    }
    ++rowsRead_;
    return true;
}

} // namespace korva::sql
