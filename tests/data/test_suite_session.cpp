/*
 * Opens database sessions on a suite prepared by the fixture and checks what each one leaves
 * behind. One test follows a session from opening to destruction, with its connection registered
 * in Qt's global list and its company kept apart from the fixture's connection. The other feeds in
 * locations that cannot be opened and expects a typed error and an unchanged connection list.
 */
#include <data/query_helpers.h>
#include <data/suite_session.h>
#include <platform/sql/query.h>
#include <platform/sql/sql_error.h>
#include <support/suite_fixture.h>

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korva;

namespace {

class SuiteSessionTest : public test::SuiteTest {};

TEST_P(SuiteSessionTest, OpensTheSuiteWithItsRoutinesAndSetsTheCompanyOfItsOwnSession)
{
    suite().insert(QStringLiteral("korva_fis.empresa"),
                   {{QStringLiteral("codigo_empresa"), 7}, {QStringLiteral("razao_social"), QStringLiteral("Frigorífico Sete")}});
    QString connection;
    {
        // The inner block ends the session's life before the last check. The name is copied out
        // first, since the session can no longer be asked for it by then.
        data::SuiteSession session(suite().url());
        connection = session.connectionName();
        EXPECT_TRUE(QSqlDatabase::contains(connection));
        EXPECT_NE(session.database().aliasName().toLower(), QStringLiteral("data_base"))
            << "a session never stands in for the data module's alias";
        EXPECT_EQ(session.company(), 0);
        session.setCompany(7);
        EXPECT_EQ(session.company(), 7);
        EXPECT_EQ(data::NomeEmpresa(session.database(), 7), QStringLiteral("FRIGORíFICO SETE"));
        // The company belongs to this session, not to the fixture's connection.
        EXPECT_TRUE(suite().scalar(QStringLiteral("select get_empresa() from dual")).isNull());
    }
    EXPECT_FALSE(QSqlDatabase::contains(connection)) << "the connection goes with the session";
}

TEST_P(SuiteSessionTest, AFailedOpenLeavesNoConnectionBehind)
{
    // Qt's connection list is global and already holds the fixture's connection, so the test
    // compares with this snapshot instead of expecting an empty list.
    const QStringList before = QSqlDatabase::connectionNames();
    QTemporaryDir empty;
    const struct {
        QString url;
        korva::ErrorKind kind;
    } cases[] = {
        {QStringLiteral("nonsense://x"), korva::ErrorKind::Option},                  // not a URL of ours
        {QStringLiteral("sqlite:") + empty.path() + QStringLiteral("/nada"), korva::ErrorKind::File},
        {QStringLiteral("sqlite:") + empty.path(), korva::ErrorKind::Database},      // a folder without a suite
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        try {
            data::SuiteSession session(c.url);
            // ADD_FAILURE does not leave the test, so the remaining locations are still tried.
            ADD_FAILURE() << "opened";
        } catch (const korva::Error& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.message().toStdString();
        }
        EXPECT_EQ(QSqlDatabase::connectionNames(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(B, SuiteSessionTest, ::testing::ValuesIn(test::allBackends()), test::BackendParamName());

} // namespace
