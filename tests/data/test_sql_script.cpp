/*
 * Pins down where a SQL script is cut into statements: at semicolons, except those inside quotes,
 * comments or dollar-quoted bodies.
 */
#include <data/sql_script.h>

#include <gtest/gtest.h>

using korva::data::splitSqlScript;

TEST(SplitSqlScript, KeepsSemicolonsInsideQuotesBodiesAndComments)
{
    const QString script = QStringLiteral(
        "-- heading; with a semicolon\n"
        "CREATE TABLE a (x TEXT DEFAULT 'a;b');\n"
        "/* block; comment */ INSERT INTO a VALUES ('it''s; fine');\n"
        "CREATE FUNCTION f() RETURNS int LANGUAGE plpgsql AS $$ BEGIN RETURN 1; END $$;\n"
        "CREATE FUNCTION g() RETURNS text AS $body$ SELECT 'x;y' $body$ LANGUAGE sql;\n"
        "SELECT \"odd;name\" FROM a;\n"
        "-- only a comment at the end;\n");
    const QStringList s = splitSqlScript(script);
    // Five statements remain because the final comment has no SQL and is dropped. The assertion is
    // fatal, as the lines below index s[0] to s[4].
    ASSERT_EQ(s.size(), 5) << s.join(QStringLiteral("\n|\n")).toStdString();
    EXPECT_TRUE(s[0].endsWith(QStringLiteral("DEFAULT 'a;b')")));
    EXPECT_TRUE(s[1].endsWith(QStringLiteral("VALUES ('it''s; fine')")));
    EXPECT_TRUE(s[2].endsWith(QStringLiteral("RETURN 1; END $$")));
    EXPECT_TRUE(s[3].contains(QStringLiteral("$body$ SELECT 'x;y' $body$ LANGUAGE sql")));
    EXPECT_EQ(s[4], QStringLiteral("SELECT \"odd;name\" FROM a"));
}

TEST(SplitSqlScript, PositionalParametersAreNotDollarQuotes)
{
    // If "$1 + $" were taken as an opening tag, the semicolon would be swallowed and one statement
    // would remain.
    const QStringList s = splitSqlScript(QStringLiteral("SELECT $1 + $2; SELECT 2"));
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0], QStringLiteral("SELECT $1 + $2"));
}

TEST(SplitSqlScript, EachBodyEndsAtItsOwnTagAndEmptyStatementsGo)
{
    // Inside $f$ the shorter $$ neither closes the body nor lets its semicolon cut. Empty pieces
    // vanish, and so does one holding only a comment, but a comment before real SQL stays with it,
    // as in "-- x;" before SELECT 2.
    const struct {
        const char* script;
        QStringList statements;
    } cases[] = {
        {"DO $f$ BEGIN PERFORM $$a;b$$; END $f$; SELECT 1",
         {QStringLiteral("DO $f$ BEGIN PERFORM $$a;b$$; END $f$"), QStringLiteral("SELECT 1")}},
        {"DO $a$ x; $b$ y; $b$ z; $a$;SELECT 2", {QStringLiteral("DO $a$ x; $b$ y; $b$ z; $a$"), QStringLiteral("SELECT 2")}},
        {"SELECT 1;;  ; SELECT 2;", {QStringLiteral("SELECT 1"), QStringLiteral("SELECT 2")}},
        {"SELECT 1 /* a; */; /* only; */ ; -- x;\nSELECT 2", {QStringLiteral("SELECT 1 /* a; */"), QStringLiteral("-- x;\nSELECT 2")}},
        {"SELECT $1;SELECT $12$;", {QStringLiteral("SELECT $1"), QStringLiteral("SELECT $12$")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitSqlScript(QString::fromLatin1(c.script)), c.statements) << c.script;
}
