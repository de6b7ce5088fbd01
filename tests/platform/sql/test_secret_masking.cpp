// How the secrets of a database URL are masked in a message that quotes them:
// a secret that holds another secret (or the user name), and the forms a
// reader of the text would take for the secret (percent-decoded) in a URL that
// does not parse. Each message is compared whole, so that a piece left
// standing beside a mask shows.
#include <platform/sql/database_url.h>

#include <QSqlError>
#include <gtest/gtest.h>
#include <string>

using namespace korva;

namespace {

struct Caso {
    const char* oque;
    const char* url;
    const char* mensagem;
    const char* esperada;
};

void conferir(const Caso& c)
{
    const QString url = QString::fromUtf8(c.url);
    EXPECT_EQ(sql::maskConnectionSecrets(QString::fromUtf8(c.mensagem), url).toStdString(), std::string(c.esperada))
        << c.oque << "\n  url: " << c.url;
}

// The longer secret is masked whole before the shorter one inside it: masked
// the other way round, the longer would leave its tail ("2026", "xyz").
TEST(SecretMasking, ASecretHoldingAnotherIsMaskedWhole)
{
    const Caso casos[] = {
        {"a password holding the user name, in a URL that parses",
         "postgresql://korvaadm:korvaadm2026@127.0.0.1:1/korva",
         "password authentication failed for user \"korvaadm\" (korvaadm2026)",
         "password authentication failed for user \"korvaadm\" (***)"},
        {"a password holding the user name, in a URL that does not parse (the user taken for a secret too)",
         "postgresql://korvaadm@127.0.0.1:porta/korva?password=korvaadm2026",
         "user korvaadm, password korvaadm2026, port porta",
         "user ***, password ***, port porta"},
        {"the user name after the password it is part of",
         "postgresql://korvaadm@127.0.0.1:porta/korva?password=xkorvaadm",
         "xkorvaadm then korvaadm",
         "*** then ***"},
        {"a password holding the SSL key's password, conninfo",
         "host=127.0.0.1 port=1 dbname=k password=hunter2hunter2xyz sslpassword=hunter2",
         "rejected hunter2hunter2xyz; key hunter2",
         "rejected ***; key ***"},
        {"the SSL key's password holding the password, given first",
         "host=127.0.0.1 port=1 dbname=k sslpassword=Xs3cretoX password=s3creto",
         "Xs3cretoX / s3creto / s3cretoX",
         "*** / *** / ***X"},
    };
    for (const Caso& c : casos)
        conferir(c);
}

// A secret of a URL that does not parse reaches a message in the form the
// server or a library decoded: each percent-encoded secret is masked in both
// forms, wherever in the text it stood (userinfo or a query option).
TEST(SecretMasking, APercentEncodedSecretOfAnUnparsedUrlIsMaskedDecodedToo)
{
    const Caso casos[] = {
        {"userinfo, a '@' and a '/' encoded",
         "postgresql://korvaadm:s3nh%40f%2Forte@127.0.0.1:porta/korva",
         "login as korvaadm with s3nh@f/orte refused (s3nh%40f%2Forte)",
         "login as korvaadm with *** refused (***)"},
        {"userinfo, lower-case codes and a two-byte character",
         "postgresql://korvaadm:a%c3%a7o%3aforte@127.0.0.1:porta/korva",
         "senha aço:forte",
         "senha ***"},
        {"a password option of the query",
         "postgresql://korvaadm@127.0.0.1:porta/korva?password=s3nh%40forte",
         "password=s3nh%40forte was read as s3nh@forte",
         "password=*** was read as ***"},
        {"a password option after another option",
         "postgresql://korvaadm@127.0.0.1/korva?bogus=1&password=p%25cento%20x",
         "p%cento x and p%25cento%20x",
         "*** and ***"},
    };
    for (const Caso& c : casos)
        conferir(c);
}

// The same for a URL that parses: the decoded password is what the driver
// was given, and what a failure it reports may quote.
TEST(SecretMasking, AConnectionFailureMasksTheDecodedPasswordOfAParsedUrl)
{
    const sql::DatabaseUrl url =
        sql::DatabaseUrl::parse(QStringLiteral("postgresql://korvaadm:korvaadm%40%2F26@127.0.0.1:1/korva"));
    const QString falha = url.connectFailure(
        QSqlError(QStringLiteral("FATAL: password \"korvaadm@/26\" for user \"korvaadm\" rejected"), {},
                  QSqlError::ConnectionError));
    EXPECT_FALSE(falha.contains(QStringLiteral("26"))) << falha.toStdString();
    EXPECT_TRUE(falha.contains(QStringLiteral("password \"***\" for user \"korvaadm\" rejected"))) << falha.toStdString();
}

} // namespace
