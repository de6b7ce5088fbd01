#include <platform/sql/param_list.h>
#include <platform/sql/query.h>

#include <gtest/gtest.h>

using korva::sql::ParamList;
using korva::sql::Query;

TEST(ParamList, LookupIgnoresCaseFirstLineWinsAndSplitsAtFirstEquals)
{
    ParamList p;
    p.setText(QStringLiteral("LANGUAGE=3\r\nDefault Company=7\r\nlanguage=1\r\nPASSWORD=a=b=c\r\nEMPTY=\r\n"));
    EXPECT_EQ(p.lines().size(), 5);
    EXPECT_EQ(p.value(QStringLiteral("language")), QStringLiteral("3"));
    EXPECT_EQ(p.value(QStringLiteral("DEFAULT COMPANY")), QStringLiteral("7"));
    EXPECT_EQ(p.value(QStringLiteral("password")), QStringLiteral("a=b=c"));
    EXPECT_TRUE(p.contains(QStringLiteral("empty")));
    EXPECT_EQ(p.value(QStringLiteral("empty"), QStringLiteral("x")), QString());
    EXPECT_EQ(p.value(QStringLiteral("missing"), QStringLiteral("fb")), QStringLiteral("fb"));
}

TEST(ParamList, TextEndsEveryLineWithCrLfAndEmptyListIsEmptyText)
{
    ParamList p(QStringList{QStringLiteral("A=1"), QStringLiteral("B=2")});
    EXPECT_EQ(p.text(), QStringLiteral("A=1\r\nB=2\r\n"));
    p.setText(QString());
    EXPECT_TRUE(p.isEmpty());
    EXPECT_EQ(p.text(), QString());
}

TEST(ParamList, SetValueReplacesFirstMatchOrAppends)
{
    ParamList p(QStringList{QStringLiteral("User Name=x"), QStringLiteral("USER NAME=y")});
    p.setValue(QStringLiteral("user name"), QStringLiteral("z"));
    p.setValue(QStringLiteral("ROLE"), QStringLiteral("r"));
    EXPECT_EQ(p.lines(), (QStringList{QStringLiteral("User Name=z"), QStringLiteral("USER NAME=y"), QStringLiteral("ROLE=r")}));
}

struct PositionalCase {
    const char* sql;
    const char* expected;
    QStringList names;
};

class ToPositional : public ::testing::TestWithParam<PositionalCase> {};

TEST_P(ToPositional, RewritesOnlyRealParameters)
{
    const PositionalCase& c = GetParam();
    QStringList names;
    EXPECT_EQ(Query::toPositional(QString::fromUtf8(c.sql), &names), QString::fromUtf8(c.expected));
    EXPECT_EQ(names, c.names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToPositional,
    ::testing::Values(
        PositionalCase{"select :a, :B from t where x = :a", "select ?, ? from t where x = ?", {"a", "B", "a"}},
        PositionalCase{"select ':a' || \":b\" from t", "select ':a' || \":b\" from t", {}},
        PositionalCase{"select 'it''s :x' , :y", "select 'it''s :x' , ?", {"y"}},
        PositionalCase{"select x::text, :p -- :c\n/* :d */ , :e", "select x::text, ? \n  , ?", {"p", "e"}},
        PositionalCase{"-- the farmer's order?\nselect :a /* it's */", "\nselect ?  ", {"a"}},
        PositionalCase{"where k = :1", "where k = ?", {"1"}},
        PositionalCase{"a := :v", "a := ?", {"v"}},
        PositionalCase{"time '10:30'", "time '10:30'", {}},
        // a comment or a name running to the very end of the text, a lone colon
        PositionalCase{"select :a -- :b", "select ? ", {"a"}},
        PositionalCase{"select :a /* :b", "select ?  ", {"a"}},
        PositionalCase{"select :a$b#c", "select ?", {"a$b#c"}},
        PositionalCase{"select 'a:' || :k", "select 'a:' || ?", {"k"}},
        PositionalCase{"select x:", "select x:", {}},
        PositionalCase{"select : x", "select : x", {}},
        PositionalCase{"select \"a\"\":b\", :c", "select \"a\"\":b\", ?", {"c"}}));
