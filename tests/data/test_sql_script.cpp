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
    ASSERT_EQ(s.size(), 5) << s.join(QStringLiteral("\n|\n")).toStdString();
    EXPECT_TRUE(s[0].endsWith(QStringLiteral("DEFAULT 'a;b')")));
    EXPECT_TRUE(s[1].endsWith(QStringLiteral("VALUES ('it''s; fine')")));
    EXPECT_TRUE(s[2].endsWith(QStringLiteral("RETURN 1; END $$")));
    EXPECT_TRUE(s[3].contains(QStringLiteral("$body$ SELECT 'x;y' $body$ LANGUAGE sql")));
    EXPECT_EQ(s[4], QStringLiteral("SELECT \"odd;name\" FROM a"));
}

TEST(SplitSqlScript, PositionalParametersAreNotDollarQuotes)
{
    const QStringList s = splitSqlScript(QStringLiteral("SELECT $1 + $2; SELECT 2"));
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0], QStringLiteral("SELECT $1 + $2"));
}
