// korva-report as a program: exit statuses and messages of init-db.
#include <support/scratch_database.h>

#include <data/suite_database.h>

#include <QDir>
#include "cli_runner.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

using korva::test::CliRun;
using korva::test::korvaReport;

TEST(KorvaReportCli, BadArgumentsExitWithTwoAndOneLine)
{
    const QStringList cases[] = {
        {},
        {QStringLiteral("nao-existe")},
        {QStringLiteral("init-db")},
        {QStringLiteral("init-db"), QStringLiteral("--db")},
        {QStringLiteral("init-db"), QStringLiteral("--db"), QStringLiteral("sqlite:x"), QStringLiteral("--cor"), QStringLiteral("azul")},
        {QStringLiteral("init-db"), QStringLiteral("sqlite:x")},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const CliRun r = korvaReport(args);
        EXPECT_EQ(r.status, 2) << r.err.toStdString();
        if (!args.isEmpty()) {
            EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        }
    }
}

TEST(KorvaReportCli, InitDbCreatesOnceThenRefusesWithStatusOne)
{
    QTemporaryDir tmp;
    const QString url = QStringLiteral("sqlite:") + QDir(tmp.path()).filePath(QStringLiteral("base"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVA_ROLE_PASSWORD"), QStringLiteral("SENHASECRETA123"));
    const CliRun first = korvaReport({QStringLiteral("init-db"), QStringLiteral("--db"), url}, env);
    EXPECT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_FALSE(first.outText().contains(QStringLiteral("SENHASECRETA123")));

    const QString name = QStringLiteral("cli-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = korva::data::openSuiteConnection(url, name);
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("select habilitar_papel('SENHASECRETA123') from dual")));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);

    const CliRun second = korvaReport({QStringLiteral("init-db"), QStringLiteral("--db=") + url}, env);
    EXPECT_EQ(second.status, 1);
    EXPECT_TRUE(second.err.contains(QStringLiteral("já contém"))) << second.err.toStdString();
    EXPECT_EQ(second.err.count(QLatin1Char('\n')), 1);
}

TEST(KorvaReportCli, FailedConnectionNamesTheServerButNotThePassword)
{
    const CliRun r = korvaReport({QStringLiteral("init-db"), QStringLiteral("--db"),
                               QStringLiteral("host=/nonexistent/korva port=1 dbname=x user=u password=s3cr3t")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("/nonexistent/korva"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("s3cr3t"))) << r.err.toStdString();
}

} // namespace

namespace {

TEST(KorvaReportCli, DemoDbWritesTheAskedLinesAndRefusesBadCounts)
{
    QTemporaryDir tmp;
    const QString url = QStringLiteral("sqlite:") + QDir(tmp.path()).filePath(QStringLiteral("demo"));
    for (const char* bad : {"0", "-5", "abc", "1.5"}) {
        const CliRun r = korvaReport({QStringLiteral("demo-db"), QStringLiteral("--db"), url, QStringLiteral("--lines"), QLatin1String(bad)});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_TRUE(r.err.contains(QStringLiteral("--lines"))) << r.err.toStdString();
    }
    EXPECT_FALSE(QDir(QDir(tmp.path()).filePath(QStringLiteral("demo"))).exists());
    const CliRun ok = korvaReport({QStringLiteral("demo-db"), QStringLiteral("--db"), url, QStringLiteral("--lines"), QStringLiteral("77"),
                                   QStringLiteral("--seed"), QStringLiteral("5")});
    EXPECT_EQ(ok.status, 0) << ok.err.toStdString();
    EXPECT_TRUE(ok.outText().contains(QStringLiteral("linhas de abate 77 "))) << ok.outText().toStdString();
    const CliRun again = korvaReport({QStringLiteral("demo-db"), QStringLiteral("--db"), url});
    EXPECT_EQ(again.status, 1);
}

} // namespace
