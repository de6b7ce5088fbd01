// Database URLs: what a message may show of them, how values reach libpq, and
// how long a login may take.
#include <platform/sql/database_url.h>
#include <platform/sql/statement_timeout.h>
#include <platform/sql/sql_error.h>

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QUuid>
#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace korva;

namespace {

const QString kSecret = QStringLiteral("hunter2xyz");

// Everything a message built from `text` might carry: the parse error, the
// redacted form, the connection failure, and the last guard over a message
// that quotes the text whole.
QStringList messagesFor(const QString& text)
{
    QStringList out;
    out << sql::redactDatabaseUrl(text);
    out << sql::maskConnectionSecrets(QStringLiteral("falhou com %1 (%2)").arg(text, text.toUpper()), text);
    try {
        const sql::DatabaseUrl url = sql::DatabaseUrl::parse(text);
        out << url.redacted();
        const QString name = QStringLiteral("redaction-") + QUuid::createUuid().toString(QUuid::Id128);
        try {
            QSqlDatabase db = url.addConnection(name);
            if (!db.open())
                out << url.connectFailure(db.lastError());
            db = QSqlDatabase();
        } catch (const korva::Error& e) {
            out << e.message();
        }
        QSqlDatabase::removeDatabase(name);
    } catch (const korva::OptionError& e) {
        out << e.message() << QString::fromUtf8(e.what());
    }
    return out;
}

// Hostile --db texts: each carries the secret somewhere after the user name.
// Those that parse point at 127.0.0.1 port 1, where nothing listens.
TEST(DatabaseUrlRedaction, NoMessageShowsASecretOfAnyDbText)
{
    const char* texts[] = {
        "postgresql://korvaadm:hunter2xyz@127.0.0.1:99999/korva_demo",
        "postgresql://korvaadm:hunter2xyz@127.0.0.1:port/korva_demo",
        "postgresql://korvaadm:hunter2xyz@127.0.0.1:/korva_demo",
        "postgres://korvaadm:hunter2xyz@[::1/korva_demo",
        "postgresql://korvaadm:hunter2%zzxyz@127.0.0.1/korva_demo",
        "postgresql://korvaadm:hunter2xyz@h1,h2/korva_demo",
        "postgresql://korvaadm:hunter2xyz@127.0.0.1/korva_demo?bogus=1",
        "postgresql://korvaadm:hunter2xyz@127.0.0.1/korva_demo?sslmode",
        "postgresql://korvaadm@127.0.0.1:1/korva_demo?password=hunter2xyz&port=abc",
        "postgresql://korvaadm@127.0.0.1:1/korva?options=-c%20x%3Dhunter2xyz;y",
        "postgresq1://korvaadm:hunter2xyz@127.0.0.1/korva_demo",
        "postgresql:/korvaadm:hunter2xyz@127.0.0.1/korva_demo",
        "jdbc:postgresql://127.0.0.1/korva_demo?user=korvaadm&password=hunter2xyz",
        "mysql://korvaadm:hunter2xyz@127.0.0.1/korva_demo",
        "korvaadm:hunter2xyz@127.0.0.1/korva_demo",
        "//korvaadm:hunter2xyz@127.0.0.1/korva_demo",
        "host=127.0.0.1 passwd=hunter2xyz dbname=korva",
        "host=127.0.0.1 pwd=hunter2xyz dbname=korva",
        "host=127.0.0.1 PASSWORD = hunter2xyz dbname",
        "host=127.0.0.1 password='hunter2xyz dbname=korva",
        "host=127.0.0.1 password=hunter2xyz port=99999",
        "host=127.0.0.1 hunter2xyz",
        "user=korvaadm password=hunter2xyz host=127.0.0.1 port=1 dbname=k connect_timeout=2",
        "host=127.0.0.1 port=1 dbname=k sslmode=require sslpassword=hunter2xyz connect_timeout=2",
        "host=127.0.0.1 port=1 dbname=k password=hunter2xyz\xc2\xa0tail connect_timeout=2",
        "host=127.0.0.1 port=1 dbname=k password=hunter\\ 2xyz application_name=a;b",
        "host=127.0.0.1 port=1 dbname=k password=hunter2xyz\\",
        "password=hunter2xyz",
    };
    for (const char* t : texts) {
        const QString text = QString::fromUtf8(t);
        for (const QString& m : messagesFor(text)) {
            EXPECT_FALSE(m.contains(kSecret)) << t << "\n  -> " << m.toStdString();
            EXPECT_FALSE(m.contains(QStringLiteral("hunter"))) << t << "\n  -> " << m.toStdString();
        }
    }
}

// Every separator of a URL moved, doubled, dropped or swapped for another:
// whatever the text turns into, no message shows the password or a piece of
// it. (Dropping the ':' after the user makes the password part of the user
// name, which a message may show: that one text is taken out first.) Nothing
// here connects: a mistyped host may be any address.
TEST(DatabaseUrlRedaction, NoSeparatorMovedOrDoubledShowsThePassword)
{
    const QString base = QStringLiteral("postgresql://korvaadm:hunter2xyz@127.0.0.1:1/korva_demo?sslmode=disable");
    const QString separators = QStringLiteral(":/@?=");
    QStringList variants;
    for (qsizetype i = 0; i < base.size(); ++i) {
        if (!separators.contains(base[i]))
            continue;
        variants << QString(base).remove(i, 1);                     // dropped
        variants << QString(base).insert(i, base[i]);               // doubled
        for (const QChar other : separators)                        // swapped for another
            if (other != base[i])
                variants << QString(base).replace(i, 1, other);
        if (i > 0)                                                  // moved one to the left
            variants << base.left(i - 1) + base[i] + base[i - 1] + base.mid(i + 1);
        if (i + 1 < base.size())                                    // moved one to the right
            variants << base.left(i) + base[i + 1] + base[i] + base.mid(i + 2);
    }
    variants << QStringLiteral("postgresql:///korvaadm:hunter2xyz@127.0.0.1/korva_demo")
             << QStringLiteral("postgresql://korvaadm/hunter2xyz@127.0.0.1/korva_demo")
             << QStringLiteral("postgresql://korvaadm@hunter2xyz@127.0.0.1/korva_demo")
             << QStringLiteral("postgresql://127.0.0.1/korvaadm:hunter2xyz@korva_demo");
    variants.removeDuplicates();
    ASSERT_GT(variants.size(), 60);
    int refused = 0;
    for (const QString& text : std::as_const(variants)) {
        QStringList messages;
        messages << sql::redactDatabaseUrl(text)
                 << sql::maskConnectionSecrets(QStringLiteral("falhou com %1 (%2)").arg(text, text.toUpper()), text);
        try {
            const sql::DatabaseUrl url = sql::DatabaseUrl::parse(text);
            messages << url.redacted()
                     << url.connectFailure(QSqlError(QStringLiteral("could not connect: %1 %2").arg(url.conninfo(), text),
                                                     {}, QSqlError::ConnectionError));
        } catch (const korva::OptionError& e) {
            ++refused;
            messages << e.message() << QString::fromUtf8(e.what());
        }
        for (QString m : std::as_const(messages)) {
            m.remove(QStringLiteral("korvaadmhunter2xyz"));
            EXPECT_FALSE(m.contains(QStringLiteral("unter2")))
                << text.toStdString() << "\n  -> " << m.toStdString();
        }
    }
    EXPECT_GT(refused, 20);
}

// A conninfo value may hold "://" (a password, an application name): it is a
// conninfo all the same, not a URL of an unknown scheme.
TEST(DatabaseUrlRedaction, AConninfoValueMayHoldASchemeSeparator)
{
    const sql::DatabaseUrl url =
        sql::DatabaseUrl::parse(QStringLiteral("host=127.0.0.1 dbname=k password=a://b@c application_name='x://y'"));
    EXPECT_EQ(url.backend, sql::Backend::PostgreSQL);
    EXPECT_EQ(url.pg.value(QStringLiteral("password")), QStringLiteral("a://b@c"));
    EXPECT_EQ(url.pg.value(QStringLiteral("application_name")), QStringLiteral("x://y"));
}

TEST(DatabaseUrlRedaction, ErrorsNameThePositionOrTheKey)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"host=x passwd=hunter2xyz", "chave desconhecida \"passwd\" na posição 8"},
        {"host=x password=hunter2xyz dbname", "esperado chave=valor na posição 28"},
        {"host=x password='hunter2xyz", "aspas não fechadas no valor da chave \"password\""},
        {"host=x port=5432x", "a porta (chave port, posição 8)"},
        {"postgresql://u:hunter2xyz@127.0.0.1:99999/k", "a porta da URL"},
        {"postgresql://u@h/k?passwd=hunter2xyz", "chave desconhecida \"passwd\""},
        {"jdbc:postgresql://h/k?password=hunter2xyz", "esquema desconhecido \"jdbc:\""},
        {"postgresql://u:hunter2%zz@h/k", "codificação %XX inválida na senha"},
    };
    for (const auto& [text, expected] : cases) {
        try {
            sql::DatabaseUrl::parse(QString::fromUtf8(text));
            ADD_FAILURE() << text << " accepted";
        } catch (const korva::OptionError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(expected))) << text << "\n  -> " << e.message().toStdString();
        }
    }
}

TEST(DatabaseUrlRedaction, RedactedShowsOnlyServerDatabaseAndUser)
{
    const sql::DatabaseUrl url = sql::DatabaseUrl::parse(QStringLiteral(
        "postgresql://ana:hunter2xyz@db.local:5433/korva?sslmode=require&sslpassword=other-secret&application_name=x"));
    EXPECT_EQ(url.redacted(), QStringLiteral("host=db.local port=5433 dbname=korva user=ana"));
    EXPECT_EQ(sql::redactDatabaseUrl(QStringLiteral("sqlite:/srv/korva")), QStringLiteral("sqlite:/srv/korva"));
    EXPECT_EQ(sql::redactDatabaseUrl(QStringLiteral("postgresql://ana:hunter2xyz@db:0/k")),
              QStringLiteral("(URL de banco de dados inválida)"));
    for (const char* key : {"password", "PASSWORD", "passwd", "pwd", "sslpassword", "db_password"})
        EXPECT_TRUE(sql::isSecretConnectionKey(QString::fromLatin1(key))) << key;
    for (const char* key : {"host", "user", "dbname", "sslmode", "sslkey"})
        EXPECT_FALSE(sql::isSecretConnectionKey(QString::fromLatin1(key))) << key;
}

// libpq's own reading of a conninfo, key by key.
std::map<QString, QString> libpqReads(const QString& conninfo, bool* ok)
{
    std::map<QString, QString> out;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    *ok = options != nullptr;
    if (error)
        PQfreemem(error);
    if (!options)
        return out;
    for (const PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val)
            out[QString::fromLatin1(o->keyword)] = QString::fromUtf8(o->val);
    PQconninfoFree(options);
    return out;
}

// Values joined into a conninfo from parts (the module's own login): libpq
// must read back exactly the keys and values that went in.
TEST(ConninfoQuoting, EveryValueReachesLibpqWhole)
{
    const char* values[] = {
        "bob\thost=elsewhere",
        "bob\nhost=elsewhere",
        "bob\rhost=elsewhere",
        "bob\vhost=elsewhere",
        "bob\fhost=elsewhere",
        "bob host=elsewhere",
        "bob\xc2\xa0host=elsewhere",
        "o'brien' host='elsewhere",
        "back\\slash\\",
        "\\' host=elsewhere",
        "",
        " ",
        "x=y",
        "p@ss;word#1",
    };
    for (const char* v : values) {
        const QString value = QString::fromUtf8(v);
        sql::DatabaseUrl url;
        url.backend = sql::Backend::PostgreSQL;
        url.pg.insert(QStringLiteral("host"), QStringLiteral("db.plant"));
        url.pg.insert(QStringLiteral("dbname"), QStringLiteral("korva"));
        url.pg.insert(QStringLiteral("user"), value);
        url.pg.insert(QStringLiteral("password"), value);
        bool ok = false;
        const auto read = libpqReads(url.conninfo(), &ok);
        ASSERT_TRUE(ok) << v;
        const std::map<QString, QString> expected{{QStringLiteral("host"), QStringLiteral("db.plant")},
                                                  {QStringLiteral("dbname"), QStringLiteral("korva")},
                                                  {QStringLiteral("user"), value},
                                                  {QStringLiteral("password"), value}};
        EXPECT_EQ(read, expected) << v;
        // Our own reader agrees with libpq.
        const sql::DatabaseUrl again = sql::DatabaseUrl::parse(url.conninfo());
        EXPECT_EQ(again.pg, url.pg) << v;

        // Options other than the driver's own fields go quoted too.
        sql::DatabaseUrl withOption = url;
        withOption.pg.insert(QStringLiteral("application_name"), value);
        const QString name = QStringLiteral("quoting-") + QUuid::createUuid().toString(QUuid::Id128);
        try {
            QSqlDatabase db = withOption.addConnection(name);
            ASSERT_FALSE(value.contains(QLatin1Char(';'))) << "a ';' would be turned into a blank by the driver";
            // The driver joins the options with blanks for ';' (as it sends them).
            QString options = db.connectOptions();
            options.replace(QLatin1Char(';'), QLatin1Char(' '));
            const auto opts = libpqReads(options, &ok);
            ASSERT_TRUE(ok) << v;
            // With the defaults every connection gets: the connect timeout,
            // TCP keepalives and the server's statement timeout.
            const std::map<QString, QString> expectedOptions{
                {QStringLiteral("application_name"), value},
                {QStringLiteral("connect_timeout"), QStringLiteral("10")},
                {QStringLiteral("keepalives"), QStringLiteral("1")},
                {QStringLiteral("keepalives_idle"), QStringLiteral("30")},
                {QStringLiteral("keepalives_interval"), QStringLiteral("10")},
                {QStringLiteral("keepalives_count"), QStringLiteral("3")},
                {QStringLiteral("options"), QStringLiteral("-c statement_timeout=%1s").arg(sql::statementTimeoutSeconds())}};
            EXPECT_EQ(opts, expectedOptions) << v;
            EXPECT_EQ(db.userName(), value);
            EXPECT_EQ(db.hostName(), QStringLiteral("db.plant"));
            db = QSqlDatabase();
        } catch (const korva::OptionError& e) {
            EXPECT_TRUE(value.contains(QLatin1Char(';'))) << v << ": " << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(value));
        }
        QSqlDatabase::removeDatabase(name);
    }
}

TEST(ConninfoQuoting, ReadsUnquotedValuesAsLibpqDoes)
{
    const std::vector<std::pair<const char*, std::map<QString, QString>>> cases = {
        {"host = h  dbname=k", {{"host", "h"}, {"dbname", "k"}}},
        {"user=a\\ b dbname=k", {{"user", "a b"}, {"dbname", "k"}}},
        {"user=bob\xc2\xa0host=x", {{"user", QString::fromUtf8("bob\xc2\xa0host=x")}}},
        {"user='it\\'s' password='a\\\\b'", {{"user", "it's"}, {"password", "a\\b"}}},
        {"HOST=h\tDBNAME=k\n", {{"host", "h"}, {"dbname", "k"}}},
    };
    for (const auto& [text, expected] : cases) {
        const sql::DatabaseUrl url = sql::DatabaseUrl::parse(QString::fromUtf8(text));
        EXPECT_EQ(url.pg.toStdMap(), expected) << text;
        bool ok = false;
        EXPECT_EQ(libpqReads(QString::fromUtf8(text).toLower(), &ok).size(), expected.size()) << text;
    }
}

// A socket on loopback that takes connections and never says a word.
class SilentServer {
public:
    SilentServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 8) != 0
            || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
    }
    ~SilentServer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(ConnectTimeout, DefaultIsTenSecondsAndTheUrlMayChangeIt)
{
    const sql::DatabaseUrl plain = sql::DatabaseUrl::parse(QStringLiteral("postgresql://u@127.0.0.1/k"));
    EXPECT_EQ(plain.connectTimeoutSeconds(), 10);
    const sql::DatabaseUrl own = sql::DatabaseUrl::parse(QStringLiteral("host=127.0.0.1 dbname=k connect_timeout=3"));
    EXPECT_EQ(own.connectTimeoutSeconds(), 3);
    for (const auto& [url, expected] : {std::pair{plain, QStringLiteral("connect_timeout='10'")},
                                        std::pair{own, QStringLiteral("connect_timeout='3'")}}) {
        const QString name = QStringLiteral("timeout-") + QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase db = url.addConnection(name);
            EXPECT_TRUE(db.connectOptions().contains(expected)) << db.connectOptions().toStdString();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

// The application name goes to the server as much of it as the server
// keeps (63 bytes), never cut inside a character; from the URL or, when the
// URL names none, from PGAPPNAME.
TEST(ApplicationName, CutToWhatTheServerKeepsAtACharacterBoundary)
{
    const QString a62 = QString(62, QLatin1Char('a'));
    const struct {
        const char* name;
        QString urlName;   // empty: none in the URL
        QString envName;   // empty: PGAPPNAME unset
        QString sent;      // empty: no application_name option
    } cases[] = {
        {"ASCII of 63 bytes kept whole", a62 + QLatin1Char('b'), {}, a62 + QLatin1Char('b')},
        {"ASCII of 64 bytes loses the last", a62 + QStringLiteral("bc"), {}, a62 + QLatin1Char('b')},
        {"a 2-byte character over the 63rd byte goes whole", a62 + QStringLiteral("ãz"), {}, a62},
        {"a 2-byte character ending on the 63rd byte stays", QString(61, QLatin1Char('a')) + QStringLiteral("ãz"), {},
         QString(61, QLatin1Char('a')) + QStringLiteral("ã")},
        {"PGAPPNAME cut the same way", {}, a62 + QStringLiteral("ãz"), a62},
        {"the URL's name wins over PGAPPNAME", QStringLiteral("curto"), a62 + QStringLiteral("ãz"),
         QStringLiteral("curto")},
        {"no name anywhere", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.envName.isEmpty())
            qunsetenv("PGAPPNAME");
        else
            qputenv("PGAPPNAME", c.envName.toUtf8());
        QString text = QStringLiteral("host=127.0.0.1 dbname=k");
        if (!c.urlName.isEmpty())
            text += QStringLiteral(" application_name=") + c.urlName;
        const sql::DatabaseUrl url = sql::DatabaseUrl::parse(text);
        const QString connection = QStringLiteral("appname-") + QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase db = url.addConnection(connection);
            const QStringList options = db.connectOptions().split(QLatin1Char(';'));
            QStringList names;
            for (const QString& o : options)
                if (o.startsWith(QLatin1String("application_name=")))
                    names << o;
            if (c.sent.isEmpty())
                EXPECT_TRUE(names.isEmpty()) << names.join(QLatin1Char('|')).toStdString();
            else
                EXPECT_EQ(names, QStringList{QStringLiteral("application_name='") + c.sent + QLatin1Char('\'')});
        }
        QSqlDatabase::removeDatabase(connection);
    }
    qunsetenv("PGAPPNAME");
}

TEST(ConnectTimeout, AServerThatNeverAnswersIsGivenUp)
{
    SilentServer server;
    ASSERT_GT(server.port(), 0);
    const sql::DatabaseUrl url = sql::DatabaseUrl::parse(
        QStringLiteral("postgresql://u:hunter2xyz@127.0.0.1:%1/k?connect_timeout=2").arg(server.port()));
    const QString name = QStringLiteral("silent-") + QUuid::createUuid().toString(QUuid::Id128);
    QElapsedTimer timer;
    timer.start();
    QString message;
    {
        QSqlDatabase db = url.addConnection(name);
        ASSERT_FALSE(db.open());
        message = url.connectFailure(db.lastError());
    }
    QSqlDatabase::removeDatabase(name);
    EXPECT_LT(timer.elapsed(), 30000); // bounded, not forever
    EXPECT_TRUE(message.contains(QStringLiteral("o servidor não respondeu em 2 s"))) << message.toStdString();
    EXPECT_FALSE(message.contains(kSecret));
}

} // namespace
