#pragma once

#include <QSqlDatabase>
#include <QString>

namespace korva::sql {

// How long a PostgreSQL statement may keep its client waiting, in seconds:
// KORVA_STATEMENT_TIMEOUT, a whole number from 1 to 86400 (blanks around it
// allowed); unset, 300. Any other value (empty, 0, a sign, a unit, a
// fraction, a number past the range) is refused, never replaced by the
// default: statementTimeoutSeconds() throws korva::OptionError with
// statementTimeoutProblem()'s text. Read afresh at each call (a statement
// reads it when it starts), so a value changed in the environment counts
// from the next statement.
//
// The server is told the same limit (statement_timeout, DatabaseUrl); the
// client watches it too (StatementWaits): a server silent for that long is
// sent a cancel request and, when it does not answer that either, given up.
// Whichever side ends the statement, the error says statementTimeoutMessage().
constexpr int kDefaultStatementTimeout = 300;
constexpr int kMaxStatementTimeout = 86400;
int statementTimeoutSeconds();
// Why the setting is refused; empty when it is good.
QString statementTimeoutProblem();
// The one message of a statement that passed the limit.
QString statementTimeoutMessage(int seconds);

// The server's notices and warnings on this connection go to the debug log
// (shown with KORVA_VERBOSE=1) instead of straight to stderr.
void routeServerNotices(const QSqlDatabase& db);

} // namespace korva::sql
