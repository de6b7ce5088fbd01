#include "pg_statement.h"

#include "sql_error.h"
#include "statement_timeout.h"
#include "statement_waits.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QTime>

#include <libpq-fe.h>

#include <charconv>
#include <cmath>

namespace korva::sql::detail {

namespace {

// SQLSTATE query_canceled: a cancel request, or the server's statement_timeout.
constexpr char kQueryCanceled[] = "57014";

// A null as Qt's drivers take one: no value, or a value of a type whose
// own null it is (a null text, byte array, date, time).
bool isNullValue(const QVariant& v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate*>(v.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime*>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime*>(v.constData())->isNull();
    default:
        return false;
    }
}

} // namespace

QByteArray pgParameterText(const QVariant& v, bool* isNull, bool* binary)
{
    *isNull = isNullValue(v);
    *binary = false;
    if (*isNull)
        return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isnan(d))
            return QByteArrayLiteral("NaN");
        if (std::isinf(d))
            return d > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
        // The shortest text that reads back as the same double.
        char text[32];
        const auto [end, ec] = std::to_chars(text, text + sizeof text, d);
        return QByteArray(text, ec == std::errc() ? qsizetype(end - text) : 0);
    }
    case QMetaType::Bool:
        return v.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    case QMetaType::QByteArray:
        *binary = true;
        return v.toByteArray();
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    default:
        return v.toString().toUtf8();   // texts, whole numbers
    }
}

PgStatement::PgStatement(pg_conn* connection, StatementWaits& waits, const QString& firstLine)
    : conn_(connection), waits_(waits), firstLine_(firstLine)
{
}

PgStatement::~PgStatement()
{
    close();
}

void PgStatement::start(const QString& text, const std::vector<QVariant>& params)
{
    const int n = int(params.size());
    std::vector<QByteArray> texts;
    texts.resize(size_t(n));
    std::vector<const char*> values(size_t(n), nullptr);
    std::vector<int> lengths(size_t(n), 0);
    std::vector<int> formats(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        bool isNull = false, binary = false;
        texts[size_t(i)] = pgParameterText(params[size_t(i)], &isNull, &binary);
        if (isNull)
            continue;
        values[size_t(i)] = texts[size_t(i)].constData();
        lengths[size_t(i)] = int(texts[size_t(i)].size());
        formats[size_t(i)] = binary ? 1 : 0;
    }
    const QString what = QStringLiteral("Erro ao executar a instrução \"%1\"").arg(firstLine_);
    if (PQtransactionStatus(conn_) == PQTRANS_ACTIVE || PQisBusy(conn_))
        throw SqlError(QStringLiteral("%1: a conexão ainda lê o resultado de outra instrução.").arg(what));
    // Parameter types are left to the server, which infers each from where
    // it stands (as a statement prepared without types has them).
    if (!PQsendQueryParams(conn_, text.toUtf8().constData(), n, nullptr, values.data(), lengths.data(),
                           formats.data(), 0)) {
        const QString message = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        throw SqlError(QStringLiteral("%1: %2").arg(what, message), message);
    }
    sent_ = true;
    // Rows one by one as the server sends them. (Only refused right after
    // the send, which this is.)
    PQsetSingleRowMode(conn_);
    pg_result* first = nextResult();
    if (!first) {   // cannot happen after a send, but is no row either
        done_ = true;
        return;
    }
    switch (PQresultStatus(first)) {
    case PGRES_SINGLE_TUPLE:
        describe(first);
        pending_ = first;
        return;
    case PGRES_TUPLES_OK:
    case PGRES_COMMAND_OK:
        describe(first);
        finishWith(first);
        return;
    default:
        fail(what, first);
    }
}

pg_result* PgStatement::nextResult()
{
    waits_.awaitServer();
    return PQgetResult(conn_);
}

void PgStatement::describe(const pg_result* result)
{
    fields_.clear();
    kinds_.clear();
    const int cols = PQnfields(result);
    for (int i = 0; i < cols; ++i) {
        const QString name = QString::fromUtf8(PQfname(result, i));
        const PgKind kind = pgKindOf(PQftype(result, i));
        kinds_.push_back(kind);
        fields_.append(FieldDef{name.toUpper(), fieldTypeOf(kind), name});
    }
}

// The statement's last result: the rows it changed are kept, the rest read
// to the end (nothing but the end follows it).
void PgStatement::finishWith(pg_result* result)
{
    rowsAffected_ = QByteArray(PQcmdTuples(result)).toInt();
    PQclear(result);
    while (pg_result* more = nextResult())
        PQclear(more);
    done_ = true;
}

void PgStatement::fail(const QString& what, pg_result* result)
{
    const QByteArray state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    // Qt's form of a server's error: its message, then the SQLSTATE.
    QString text = QString::fromUtf8(PQresultErrorMessage(result));
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(conn_));
    if (!state.isEmpty())
        text += QStringLiteral("(%1)").arg(QString::fromLatin1(state));
    const ExecStatusType status = PQresultStatus(result);
    PQclear(result);
    // What follows an error is read and dropped: the connection is idle after.
    while (pg_result* more = nextResult())
        PQclear(more);
    done_ = true;
    if (waits_.cancelled())
        waits_.throwCancelled();
    // The limit: the client's watch ended it, or the server's own
    // statement_timeout did (the same limit, counted from a later start:
    // never before the client's count has reached it).
    if (waits_.timedOut()
        || (state == kQueryCanceled && waits_.elapsedMs() >= qint64(waits_.timeoutSeconds()) * 1000))
        throw SqlError(statementTimeoutMessage(waits_.timeoutSeconds()));
    if (status != PGRES_FATAL_ERROR && status != PGRES_NONFATAL_ERROR)
        text = QStringLiteral("resultado inesperado do servidor (%1)").arg(QString::fromLatin1(PQresStatus(status)));
    throw SqlError::from(what, QSqlError(QString(), text.trimmed(), QSqlError::StatementError, QString::fromLatin1(state)));
}

bool PgStatement::next(std::vector<QVariant>& row)
{
    pg_result* result = pending_;
    pending_ = nullptr;
    if (!result) {
        if (done_)
            return false;
        result = nextResult();
        if (!result) {
            done_ = true;
            return false;
        }
        switch (PQresultStatus(result)) {
        case PGRES_SINGLE_TUPLE:
            break;
        case PGRES_TUPLES_OK:
        case PGRES_COMMAND_OK:
            finishWith(result);
            return false;
        default:
            fail(QStringLiteral("Erro ao ler o resultado de \"%1\"").arg(firstLine_), result);
        }
    }
    const int cols = int(kinds_.size());
    row.resize(size_t(cols));
    for (int i = 0; i < cols; ++i) {
        QVariant& v = row[size_t(i)];
        if (PQgetisnull(result, 0, i))
            v = QVariant();
        else
            readPgValue(PQgetvalue(result, 0, i), PQgetlength(result, 0, i), kinds_[size_t(i)], &v);
    }
    PQclear(result);
    return true;
}

void PgStatement::close() noexcept
{
    if (pending_) {
        PQclear(pending_);
        pending_ = nullptr;
    }
    if (!sent_ || done_)
        return;
    done_ = true;
    try {
        // The rest is not wanted: the server stops making it, and what is
        // on its way is read and dropped (unfollowed: this may run in a
        // destructor).
        waits_.stopFollowing();
        waits_.cancelOnServer();
        while (pg_result* more = nextResult())
            PQclear(more);
    } catch (...) {
        // A follower cannot throw here (its failures cancel); nothing else does.
    }
}

} // namespace korva::sql::detail
