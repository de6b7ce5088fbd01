#pragma once

#include <platform/sql/database.h>
#include <platform/sql/database_url.h>

#include <QSqlDatabase>
#include <QString>

namespace korva::data {

// One session on a suite database, opened from a database URL (sqlite:DIR, a
// PostgreSQL URI or conninfo): a connection of its own, prepared as every
// suite connection is (the suite's routines registered on SQLite, the
// search_path set on PostgreSQL), and a database object bound to it that the
// query helpers, the report's data sets and the payment-term ranges run on.
//
// The one opener of suite sessions: the commands, the host (korva-host) and
// the data module's self-connection (which hands the session to Database1, so
// the module's windows reach it as "Data_Base") all open theirs here. The
// database object of the session gets an alias of its own, so it never stands
// in for "Data_Base". The connection is closed and removed with the session.
class SuiteSession : public sql::OwnConnection {
public:
    // Throws korva::OptionError when the URL is malformed, korva::FileError
    // when an SQLite folder is missing, korva::sql::SqlError when the suite
    // cannot be opened (the message never carries a password).
    explicit SuiteSession(const QString& url);
    // The same for a URL built from parts (a self-connection's server, user
    // and password reach the driver as separate values, never one text).
    explicit SuiteSession(const sql::DatabaseUrl& url);
    ~SuiteSession() override;
    SuiteSession(const SuiteSession&) = delete;
    SuiteSession& operator=(const SuiteSession&) = delete;

    sql::Database& database() { return database_; }
    // The Qt connection itself (what a host hands the module's DBSync).
    QSqlDatabase& connection() override { return connection_; }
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
