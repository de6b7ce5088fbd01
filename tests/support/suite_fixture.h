#pragma once

#include "scratch_database.h"

#include <data/suite_database.h>
#include <data/suite_session.h>
#include <platform/sql/database.h>
#include <platform/sql/dataset.h>

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace korva::test {

// A complete suite database on one backend, with an open session
// (data::SuiteSession, as a command opens one) and the database object
// "Data_Base" bound to its connection. Everything is removed again on
// destruction.
//
// Building a suite (schema scripts, routines, then `seed`) is most of a data
// test's time, so each test executable builds it once per backend, role
// password and seed, and every fixture gets a copy of its own: the cases stay
// as isolated as with a fresh suite each. Options with an `afterStage` or
// `populate` hook are about the creation itself and always build afresh.
class SuiteFixture {
public:
    explicit SuiteFixture(TestBackend backend, const data::SuiteCreateOptions& options = {},
                          const QStringList& seed = {});
    ~SuiteFixture();
    SuiteFixture(const SuiteFixture&) = delete;
    SuiteFixture& operator=(const SuiteFixture&) = delete;

    TestBackend backend() const { return scratch_->backend(); }
    QString url() const { return scratch_->url(); }
    QSqlDatabase& connection() { return session_->connection(); }
    sql::Database& database() { return *database_; }

    // Runs a statement on the suite connection; throws sql::SqlError on failure.
    void exec(const QString& statement);
    // Runs a statement through korva::sql::Query on "Data_Base".
    sql::DataSet query(const QString& statement, const std::vector<std::pair<QString, QVariant>>& params = {});
    // The first column of the first row (invalid QVariant when no row).
    QVariant scalar(const QString& statement, const std::vector<std::pair<QString, QVariant>>& params = {});
    // Inserts one row: columns and values in order; dates as QDate/QDateTime.
    void insert(const QString& table, const std::vector<std::pair<QString, QVariant>>& row);

    // A further suite connection to the same database (another session).
    QSqlDatabase openAnotherConnection();

private:
    std::unique_ptr<ScratchDatabase> scratch_;
    std::unique_ptr<data::SuiteSession> session_;
    std::unique_ptr<sql::Database> database_;
    std::vector<std::unique_ptr<data::SuiteSession>> others_;
};

// gtest base for data tests on both backends: a fresh suite per test.
//   class MyTest : public korva::test::SuiteTest {};
//   TEST_P(MyTest, ...) { suite().exec(...); }
//   INSTANTIATE_TEST_SUITE_P(B, MyTest, ::testing::ValuesIn(korva::test::allBackends()),
//                            korva::test::BackendParamName());
class SuiteTest : public ::testing::TestWithParam<TestBackend> {
protected:
    void SetUp() override;
    void TearDown() override { suite_.reset(); }
    SuiteFixture& suite() { return *suite_; }
    // Options for the suite this test creates (override to set a role password).
    virtual data::SuiteCreateOptions suiteOptions() const { return {}; }
    // Statements that fill the suite before the test starts (on a suite
    // connection, in order).
    virtual QStringList suiteSeed() const { return {}; }

private:
    std::unique_ptr<SuiteFixture> suite_;
};

} // namespace korva::test
