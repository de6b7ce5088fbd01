#pragma once

// A test on a scratch database of each backend, reached as the host reaches
// it: the host's own connection to it, and a sql::Database bound to that
// connection.

#include "scratch_database.h"

#include <platform/sql/database.h>

#include <QSqlDatabase>
#include <QString>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

namespace korva::test {

// Skips a PostgreSQL case when no cluster is there (fails under
// KORVA_REQUIRE_PG=1). prepareHost runs on the host's connection before the
// database object is bound to it (tables the cases read); TearDown releases
// the object, then closes and removes the connection.
class BoundDatabaseTest : public ::testing::TestWithParam<TestBackend> {
protected:
    void SetUp() override
    {
        if (!backendAvailable(GetParam()))
            GTEST_SKIP() << "no PostgreSQL test cluster";
        scratch_ = std::make_unique<ScratchDatabase>(GetParam());
        connName_ = QStringLiteral("host-") + QUuid::createUuid().toString(QUuid::Id128);
        host_ = openPlainConnection(scratch_->url(), connName_);
        prepareHost(host_);
        if (HasFatalFailure())
            return;
        db_ = std::make_unique<sql::Database>(QStringLiteral("Test_Alias"));
        db_->bind(&host_);
    }
    void TearDown() override
    {
        db_.reset();
        if (host_.isValid()) {
            host_.close();
            host_ = QSqlDatabase();
            QSqlDatabase::removeDatabase(connName_);
        }
    }
    virtual void prepareHost(QSqlDatabase&) {}

    bool postgres() const { return GetParam() == TestBackend::PostgreSQL; }

    std::unique_ptr<ScratchDatabase> scratch_;
    QString connName_;
    QSqlDatabase host_;
    std::unique_ptr<sql::Database> db_;
};

} // namespace korva::test
