#include "suite_fixture.h"

#include <platform/sql/query.h>
#include <platform/sql/sql_error.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace korva::test {

SuiteFixture::SuiteFixture(TestBackend backend, const data::SuiteCreateOptions& options) : scratch_(backend)
{
    data::createSuite(scratch_.url(), options);
    connectionName_ = QStringLiteral("korva-suite-test-") + QUuid::createUuid().toString(QUuid::Id128);
    connection_ = data::openSuiteConnection(scratch_.url(), connectionName_);
    database_ = std::make_unique<sql::Database>(QStringLiteral("Data_Base"));
    database_->bind(&connection_);
}

SuiteFixture::~SuiteFixture()
{
    database_.reset();
    for (const QString& name : otherConnections_) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    connection_.close();
    connection_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

void SuiteFixture::exec(const QString& statement)
{
    QSqlQuery q(connection_);
    if (!q.exec(statement))
        throw sql::SqlError(QStringLiteral("%1: %2").arg(statement.left(200), q.lastError().text()),
                            q.lastError().databaseText());
}

sql::DataSet SuiteFixture::query(const QString& statement, const std::vector<std::pair<QString, QVariant>>& params)
{
    sql::Query q(*database_);
    q.setSql(statement);
    for (const auto& [name, value] : params)
        q.bindValue(name, value);
    return q.open();
}

QVariant SuiteFixture::scalar(const QString& statement, const std::vector<std::pair<QString, QVariant>>& params)
{
    const sql::DataSet ds = query(statement, params);
    return ds.rowCount() > 0 && ds.fieldCount() > 0 ? ds.value(0, 0) : QVariant();
}

void SuiteFixture::insert(const QString& table, const std::vector<std::pair<QString, QVariant>>& row)
{
    QStringList columns, markers;
    for (const auto& [name, value] : row) {
        columns << name;
        markers << QLatin1Char(':') + name;
    }
    sql::Query q(*database_);
    q.setSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QStringLiteral(", ")),
                                                                  markers.join(QStringLiteral(", "))));
    for (const auto& [name, value] : row)
        q.bindValue(name, value);
    q.exec();
}

QSqlDatabase SuiteFixture::openAnotherConnection()
{
    const QString name = QStringLiteral("korva-suite-test-other-") + QUuid::createUuid().toString(QUuid::Id128);
    QSqlDatabase db = data::openSuiteConnection(scratch_.url(), name);
    otherConnections_ << name;
    return db;
}

void SuiteTest::SetUp()
{
    if (!backendAvailable(GetParam())) {
        if (HasFailure())   // a cluster was required: stop here, the body needs the suite
            FAIL() << "no PostgreSQL test cluster";
        GTEST_SKIP() << "no PostgreSQL test cluster";
    }
    suite_ = std::make_unique<SuiteFixture>(GetParam(), suiteOptions());
}

} // namespace korva::test
