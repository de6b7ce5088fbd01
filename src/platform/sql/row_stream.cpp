#include "row_stream.h"

#include "sql_error.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace korva::sql {

namespace {

QString firstLine(const QString& sql)
{
    const QString t = sql.trimmed();
    const qsizetype nl = t.indexOf(QLatin1Char('\n'));
    return nl < 0 ? t : t.left(nl) + QStringLiteral(" …");
}

FieldType typeOf(QMetaType mt)
{
    switch (mt.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return FieldType::Number;
    case QMetaType::QString:
        return FieldType::Text;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return FieldType::DateTime;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    case QMetaType::Bool:
        return FieldType::Boolean;
    default:
        return FieldType::Unknown;
    }
}

// "YYYY-MM-DD", optionally followed by " HH:MM", ":SS" and ".fff" (or 'T'
// for the blank): the texts SQLite keeps dates as.
bool looksIsoDateTime(QStringView s)
{
    auto digit = [&s](qsizetype i) { return i < s.size() && s[i] >= u'0' && s[i] <= u'9'; };
    auto digits = [&](qsizetype at, qsizetype n) {
        for (qsizetype i = at; i < at + n; ++i)
            if (!digit(i))
                return false;
        return true;
    };
    if (s.size() < 10 || !digits(0, 4) || s[4] != u'-' || !digits(5, 2) || s[7] != u'-' || !digits(8, 2))
        return false;
    if (s.size() == 10)
        return true;
    if (s.size() < 16 || (s[10] != u' ' && s[10] != u'T') || !digits(11, 2) || s[13] != u':' || !digits(14, 2))
        return false;
    if (s.size() == 16)
        return true;
    if (s.size() < 19 || s[16] != u':' || !digits(17, 2))
        return false;
    if (s.size() == 19)
        return true;
    return s.size() > 20 && s[19] == u'.' && digits(20, s.size() - 20);
}

} // namespace

RowStream::RowStream(const Query& query) : query_(query) {}

RowStream::~RowStream() = default;

void RowStream::close()
{
    if (q_)
        q_->finish();
    q_.reset();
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
    query_.prepare(*q);
    if (!q->exec())
        throw SqlError::from(QStringLiteral("Erro ao executar a instrução \"%1\"").arg(firstLine(query_.text())), q->lastError());
    const QSqlRecord rec = q->record();
    fields_.clear();
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        fields_.append(FieldDef{f.name().toUpper(), typeOf(f.metaType()), f.name().toUpper()});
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
    if (!q_->next()) {
        if (q_->lastError().isValid()) {
            const QSqlError e = q_->lastError();
            close();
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
            fields_[i].type = typeOf(v.metaType());
        }
        row[size_t(i)] = std::move(v);
    }
    ++rowsRead_;
    return true;
}

} // namespace korva::sql
