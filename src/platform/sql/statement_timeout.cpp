#include "statement_timeout.h"

#include "driver_values.h"

#include <platform/error/error.h>


#include <libpq-fe.h>

namespace korva::sql {

namespace {

constexpr char kVariable[] = "KORVA_STATEMENT_TIMEOUT";

// The setting read: seconds, or -1 with `problem` set.
int readSetting(QString* problem)
{
    if (!qEnvironmentVariableIsSet(kVariable))
        return kDefaultStatementTimeout;
    const QString raw = qEnvironmentVariable(kVariable);
    const QString text = raw.trimmed();
    // Digits only (toInt() alone would take "+5"); a number too large for
    // an int is no number to it.
    bool digits = !text.isEmpty();
    for (const QChar c : text)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    bool ok = false;
    const int seconds = digits ? text.toInt(&ok) : 0;
    if (ok && seconds >= 1 && seconds <= kMaxStatementTimeout)
        return seconds;
    // The value is quoted so the user sees what was read; a long one is cut.
    const QString shown = raw.size() > 24 ? raw.left(24) + QStringLiteral("…") : raw;
    *problem = QStringLiteral("%1=\"%2\" não é um limite válido: use um número inteiro de segundos de 1 a %3 "
                              "(sem a variável, %4 s).")
                   .arg(QLatin1String(kVariable), shown)
                   .arg(kMaxStatementTimeout)
                   .arg(kDefaultStatementTimeout);
    return -1;
}

} // namespace

int statementTimeoutSeconds()
{
    QString problem;
    const int seconds = readSetting(&problem);
    if (seconds < 0)
        throw korva::OptionError(problem);
    return seconds;
}

QString statementTimeoutProblem()
{
    QString problem;
    readSetting(&problem);
    return problem;
}

QString statementTimeoutMessage(int seconds)
{
    return QStringLiteral("O servidor PostgreSQL não respondeu em %1 s e a consulta foi abandonada "
                          "(KORVA_STATEMENT_TIMEOUT muda esse limite).")
        .arg(seconds);
}

void routeServerNotices(const QSqlDatabase& db)
{
    if (PGconn* conn = detail::pgConnectionOf(db))
        PQsetNoticeProcessor(
            conn, [](void*, const char* message) { qDebug("PostgreSQL: %s", QByteArray(message).trimmed().constData()); },
            nullptr);
}

} // namespace korva::sql
