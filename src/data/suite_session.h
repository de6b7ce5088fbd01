#pragma once

#include <platform/sql/database.h>

#include <QSqlDatabase>
#include <QString>

namespace korva::data {

// One session on a suite database, opened from a database URL (sqlite:DIR, a
// PostgreSQL URI or conninfo): a connection of its own, prepared as every
// suite connection is (the suite's routines registered on SQLite, the
// search_path set on PostgreSQL), and a database object bound to it that the
// query helpers, the report's data sets and the payment-term ranges run on.
//
// This is how a command, the host (korva-host) or any caller without the data
// module reaches the database; the module's windows use the data module's Database1 instead. The
// database object gets an alias of its own, so it never stands in for
// "Data_Base". The connection is closed and removed with the session.
class SuiteSession {
public:
    // Throws korva::sql::SqlError when the URL is malformed or the suite
    // cannot be opened (the message never carries a password).
    explicit SuiteSession(const QString& url);
    ~SuiteSession();
    SuiteSession(const SuiteSession&) = delete;
    SuiteSession& operator=(const SuiteSession&) = delete;

    sql::Database& database() { return database_; }
    // The Qt connection itself (what a host hands the module's DBSync).
    QSqlDatabase& connection() { return connection_; }
    // The Qt connection name, unique to this session.
    QString connectionName() const { return connectionName_; }

    // Makes `empresa` the session's current company (SetEmpresa): the company
    // whose logo the analytic header shows. Throws korva::sql::SqlError.
    void setCompany(double empresa);
    // The session's current company (EmpresaAtual); 0 when none.
    int company();

private:
    QString connectionName_;
    QSqlDatabase connection_;
    sql::Database database_;
};

} // namespace korva::data
