/*
 * Opens one suite connection under a generated name, binds the database object to it and takes
 * both down again in reverse order.
 */
#include "suite_session.h"

#include "query_helpers.h"
#include "suite_database.h"

#include <QUuid>

namespace korva::data {

namespace {
QString uniqueSessionName()
{
    return QStringLiteral("korva-session-") + QUuid::createUuid().toString(QUuid::Id128);
}
} // namespace

SuiteSession::SuiteSession(const QString& url) : SuiteSession(sql::DatabaseUrl::parse(url)) {}

SuiteSession::SuiteSession(const sql::DatabaseUrl& url)
    : connectionName_(uniqueSessionName()),
      connection_(openSuiteConnection(url, connectionName_)),
      database_(connectionName_)
{
    database_.bind(&connection_);
}

SuiteSession::~SuiteSession()
{
    database_.close();
    connection_.close();
    // Qt wants no QSqlDatabase object left on a connection when its name is removed, so the member
    // is emptied first.
    connection_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

void SuiteSession::setCompany(double empresa)
{
    SetEmpresa(database_, empresa);
}

int SuiteSession::company()
{
    return EmpresaAtual(database_);
}

} // namespace korva::data
