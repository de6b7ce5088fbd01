#pragma once

#include "scratch_database.h"

#include <data/suite_database.h>
#include <platform/sql/database.h>
#include <platform/sql/dataset.h>

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace korva::test {

// A complete, empty suite database on one backend, with an open suite
// connection and the database object "Data_Base" bound to it. Everything is
// removed again on destruction.
class SuiteFixture {
public:
    explicit SuiteFixture(TestBackend backend, const data::SuiteCreateOptions& options = {});
    ~SuiteFixture();
    SuiteFixture(const SuiteFixture&) = delete;
    SuiteFixture& operator=(const SuiteFixture&) = delete;

    TestBackend backend() const { return scratch_.backend(); }
    QString url() const { return scratch_.url(); }
    QSqlDatabase& connection() { return connection_; }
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
    ScratchDatabase scratch_;
    QString connectionName_;
    QSqlDatabase connection_;
    std::unique_ptr<sql::Database> database_;
    QStringList otherConnections_;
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

private:
    std::unique_ptr<SuiteFixture> suite_;
};

} // namespace korva::test
