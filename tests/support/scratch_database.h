#pragma once

#include <platform/sql/database.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

namespace korva::test {

// The two backends every data test runs on.
enum class TestBackend { SQLite, PostgreSQL };

std::vector<TestBackend> allBackends();
std::string backendName(TestBackend b); // "SQLite" / "PostgreSQL", for test names

// gtest parameter-name generator: INSTANTIATE_TEST_SUITE_P(B, Fixture,
//     ::testing::ValuesIn(korva::test::allBackends()), korva::test::BackendParamName());
struct BackendParamName {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& info) const { return backendName(info.param); }
};

// The test cluster's conninfo (KORVA_TEST_PG), empty when none was started.
QString testClusterConninfo();

// Call at the start of a test on `b`: skips a PostgreSQL test when no cluster
// is there, unless KORVA_REQUIRE_PG=1 (set by scripts/test), where it fails.
// Returns false when the test must stop.
bool backendAvailable(TestBackend b);

// A fresh, empty database, removed again on destruction: a temporary folder
// for SQLite, a new database in the test cluster for PostgreSQL.
class ScratchDatabase {
public:
    explicit ScratchDatabase(TestBackend b);
    // A copy of `source`, a database of the same backend that nobody is
    // connected to: PostgreSQL creates it with `source` as its template, SQLite
    // copies the folder's files (the main file and the schema files attached
    // next to it). Much cheaper than building the same content again.
    ScratchDatabase(TestBackend b, const ScratchDatabase& source);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    TestBackend backend() const { return backend_; }
    QString url() const { return url_; }         // sqlite:DIR or a conninfo
    QString pgDatabaseName() const { return pgName_; }

private:
    TestBackend backend_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString pgName_;
    QString url_;
};

// Opens a plain connection (no suite set-up) for a URL under a unique name.
// For SQLite the file is DIR/plain.sqlite. Throws on failure.
QSqlDatabase openPlainConnection(const QString& url, const QString& connectionName);

} // namespace korva::test
