/*
 * Gives each test a suite database of its own without building the schema every time. A suite is
 * built and seeded once per key, kept in a map for the life of the application object, and copied
 * for each fixture; options with hooks bypass the map. The fixture then opens a session on its
 * copy and binds a database object to that session's connection, so raw statements and sql::Query
 * calls share one connection.
 */
#include "suite_fixture.h"

#include <platform/sql/query.h>
#include <platform/sql/sql_error.h>

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <map>

namespace korva::test {

namespace {
void execOn(QSqlDatabase& db, const QString& statement)
{
    QSqlQuery q(db);
    if (!q.exec(statement))
        throw sql::SqlError(QStringLiteral("%1: %2").arg(statement.left(200), q.lastError().text()),
                            q.lastError().databaseText());
}

// The suites this executable built, by backend, role password and seed. They
// go when the application object does (qAddPostRoutine), while Qt's SQL
// drivers still work, so the test cluster keeps no database of a finished run.
std::map<QString, std::unique_ptr<ScratchDatabase>>& builtSuites()
{
    static std::map<QString, std::unique_ptr<ScratchDatabase>> suites;
    return suites;
}

void dropBuiltSuites()
{
    builtSuites().clear();
}

// A suite built once with these options and seed; nobody stays connected to
// it, so it can be copied.
const ScratchDatabase& builtSuite(TestBackend backend, const data::SuiteCreateOptions& options,
                                  const QStringList& seed)
{
    // Of the options only the role password enters the key, so another option that changes the
    // built suite would have to join it. The separator keeps the seeds {"ab"} and {"a", "b"}
    // apart.
    const QChar sep(0x1f);
    const QString key = QString::fromStdString(backendName(backend)) + sep + options.rolePassword + sep
        + seed.join(sep);
    auto& suites = builtSuites();
    if (const auto it = suites.find(key); it != suites.end())
        return *it->second;
    // The suite enters the map only once it is complete: if creation or a seed statement throws,
    // `made` removes the database and a later call starts over.
    auto made = std::make_unique<ScratchDatabase>(backend);
    data::createSuite(made->url(), options);
    if (!seed.isEmpty()) {
        // The session ends with this block, before anyone copies the suite; PostgreSQL refuses a
        // template database that has other sessions.
        data::SuiteSession session(made->url());
        for (const QString& statement : seed)
            execOn(session.connection(), statement);
    }
    // Checked before the insertion, so the routine is registered with the first suite and not
    // again for the next ones.
    if (suites.empty())
        qAddPostRoutine(dropBuiltSuites);
    return *suites.emplace(key, std::move(made)).first->second;
}

std::unique_ptr<ScratchDatabase> scratchFor(TestBackend backend, const data::SuiteCreateOptions& options,
                                            const QStringList& seed)
{
    // The hooks are not part of the key, so a suite made with them must not be shared.
    if (options.afterStage || options.populate) {
        auto fresh = std::make_unique<ScratchDatabase>(backend);
        data::createSuite(fresh->url(), options);
        if (!seed.isEmpty()) {
            data::SuiteSession session(fresh->url());
            for (const QString& statement : seed)
                execOn(session.connection(), statement);
        }
        return fresh;
    }
    return std::make_unique<ScratchDatabase>(backend, builtSuite(backend, options, seed));
}
} // namespace

SuiteFixture::SuiteFixture(TestBackend backend, const data::SuiteCreateOptions& options, const QStringList& seed)
    : scratch_(scratchFor(backend, options, seed))
{
    // Opened only after the copy is finished. The database object gets the address of the
    // session's connection, so the session has to outlive it.
    session_ = std::make_unique<data::SuiteSession>(scratch_->url());
    database_ = std::make_unique<sql::Database>(QStringLiteral("Data_Base"));
    database_->bind(&session_->connection());
}

SuiteFixture::~SuiteFixture()
{
    // The bound object goes before the session it points into. scratch_ is destroyed after this
    // body, when the fixture's own sessions are closed and the database can be removed.
    database_.reset();
    others_.clear();
    session_.reset();
}

void SuiteFixture::exec(const QString& statement)
{
    execOn(session_->connection(), statement);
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
    // A row {a: 1, b: 2} for table t gives INSERT INTO t (a, b) VALUES (:a, :b). Names go into the
    // text unquoted and only values are bound; an empty row yields SQL that both backends reject.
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
    // The fixture keeps the session, so the returned handle is usable only as long as the fixture
    // lives.
    others_.push_back(std::make_unique<data::SuiteSession>(scratch_->url()));
    return others_.back()->connection();
}

void SuiteTest::SetUp()
{
    // Both macros return from SetUp() with suite_ still null; gtest then leaves out the test body,
    // which would dereference it.
    if (!backendAvailable(GetParam())) {
        if (HasFailure())   // a cluster was required: stop here, the body needs the suite
            FAIL() << "no PostgreSQL test cluster";
        GTEST_SKIP() << "no PostgreSQL test cluster";
    }
    // Called here and not in a constructor, where the overrides of a derived test would not be
    // reached yet.
    suite_ = std::make_unique<SuiteFixture>(GetParam(), suiteOptions(), suiteSeed());
}

} // namespace korva::test
