// The deployment's settings file: values read whole or refused, a file that
// cannot be read is an error, and a password others may read is warned about.
#include <data/deployment_settings.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace korva;
using korva::data::DeploymentSettings;
using korva::data::SettingsError;

namespace {

// Writes content as korva.conf inside dir and returns its path, or an empty string when the file
// cannot be opened for writing. The name is fixed, so a second call with the same directory
// replaces the earlier file. The mode is set with chmod after the bytes are written: the process
// umask does not alter chmod, so 0644 stays 0644, and a mode such as 0400 or 0000 cannot get in
// the way of the write.
QString writeFile(const QTemporaryDir& dir, const QByteArray& content, mode_t mode = 0600)
{
    const QString path = dir.filePath(QStringLiteral("korva.conf"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    // The file is closed before the path is handed out, so the buffered bytes are on disk when the
    // loader opens it.
    f.write(content);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

// Collects the warnings the code under test leaves.
class WarningCatcher {
public:
    // Takes over Qt's process-wide message handler for the lifetime of the object and empties the
    // list, so a test sees the messages since its own catcher was made. Use one at a time: the
    // list is shared, and a second catcher would clear what the first had gathered.
    WarningCatcher() { previous_ = qInstallMessageHandler(&WarningCatcher::handle); caught().clear(); }
    ~WarningCatcher() { qInstallMessageHandler(previous_); }
    static QStringList& caught()
    {
        // Static because the handler is a plain function pointer and has no object to store into.
        // The list outlives the catcher, and a reference to it stays valid.
        static QStringList list;
        return list;
    }

private:
    // The message type is ignored, so debug and info messages count as well as warnings; a test
    // that checks the size of the list counts them all.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text) { caught() << text; }
    QtMessageHandler previous_ = nullptr;
};

// Each row is loaded from a file of its own. A row with a password must give exactly that text; a
// row with nullptr must throw, naming the file and the key but not the value.
TEST(SettingsFile, ValuesAreReadWholeOrRefused)
{
    struct Case {
        const char* content;
        const char* password; // nullptr: refused
    };
    // Unquoted values lose the blanks around them. A comma or semicolon is accepted only inside
    // quotes, where \" also stands for a quote. The rows also fix where the rule applies:
    // database\password under [General] counts as the password of [database], a bad value in
    // [role] refuses the file even though [database] is fine, and a list such as a,b;c in the
    // unrelated section [outra] does no harm.
    const Case cases[] = {
        {"[database]\npassword=plain\n", "plain"},
        {"[database]\npassword = spaced  \n", "spaced"},
        {"[database]\npassword=\"a,b\"\n", "a,b"},
        {"[database]\npassword=\"x;#y\"\n", "x;#y"},
        {"[database]\npassword=\"q\\\"uote\"\n", "q\"uote"},
        {"[database]\npassword=a,b\n", nullptr},
        {"[database]\npassword=x;#y\n", nullptr},
        {"[database]\npassword=x ; comentário\n", nullptr},
        {"[database]\npassword=\"a\",b\n", nullptr},
        {"[database]\npassword=\"a\" ;b\n", nullptr},
        {"[General]\ndatabase\\password=a,b\n", nullptr},
        {"[role]\npassword=p,q\n[database]\npassword=ok\n", nullptr},
        {"[outra]\nlista=a,b;c\n[database]\npassword=ok\n", "ok"},
        {"; comentário, com vírgula\n[database]\npassword=ok\n", "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QByteArray(c.content));
        try {
            const DeploymentSettings s = DeploymentSettings::loadFile(path);
            // ASSERT_NE returns from the test on failure, so the next line never builds a string
            // from a null pointer.
            ASSERT_NE(c.password, nullptr) << "accepted as " << s.password.toStdString();
            EXPECT_EQ(s.password, QString::fromUtf8(c.password));
        } catch (const SettingsError& e) {
            EXPECT_EQ(c.password, nullptr) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("password"))) << e.message().toStdString();
            // The password must not reach the error text, so the fragments a,b and x;#y and p,q
            // taken from the refused rows are searched for in it.
            EXPECT_FALSE(e.message().contains(QStringLiteral("a,b")) || e.message().contains(QStringLiteral("x;#y"))
                         || e.message().contains(QStringLiteral("p,q")))
                << e.message().toStdString();
        }
    }
}

TEST(SettingsFile, AFileThatCannotBeReadIsAnError)
{
    QTemporaryDir dir;
    // A directory takes the name of the settings file: the path exists but cannot be read as a
    // file, which must not be mistaken for a missing one.
    const QString folder = dir.filePath(QStringLiteral("korva.conf"));
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_THROW(DeploymentSettings::loadFile(folder), SettingsError);
    if (::geteuid() != 0) { // root reads any file
        // A second directory is needed because korva.conf in the first is already a folder, which
        // writeFile could not open for writing.
        QTemporaryDir other;
        const QString path = writeFile(other, "[database]\npassword=x\n", 0000);
        EXPECT_THROW(DeploymentSettings::loadFile(path), SettingsError);
    }
    // A missing file is no error: nothing is configured.
    EXPECT_TRUE(DeploymentSettings::loadFile(dir.filePath(QStringLiteral("nao-existe.conf"))).password.isEmpty());
}

TEST(SettingsFile, APasswordOthersMayReadIsWarnedAboutOnce)
{
    struct Case {
        const char* content;
        mode_t mode;
        bool warned;
    };
    // A warning needs both a password, in either section, and a read bit for group or others. 0640
    // opens the file to the group alone and 0604 to others alone, and each is enough; 0644 without
    // a password is not.
    const Case cases[] = {
        {"[database]\npassword=x\n", 0644, true},
        {"[role]\npassword=x\n", 0640, true},
        {"[database]\npassword=x\n", 0604, true},
        {"[database]\npassword=x\n", 0600, false},
        {"[database]\npassword=x\n", 0400, false},
        {"[database]\nserver=sqlite:/srv/korva\n", 0644, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // The mode is traced in decimal, so 0644 shows as 420 and 0640 as 416.
        SCOPED_TRACE(c.mode);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QByteArray(c.content), c.mode);
        WarningCatcher catcher;
        // Loaded twice on purpose: a warned row must still have one message afterwards, so the
        // second load of the same path adds none.
        DeploymentSettings::loadFile(path);
        DeploymentSettings::loadFile(path);
        const QStringList& w = WarningCatcher::caught();
        // Must stay an ASSERT, since w.first() below needs a list that is not empty.
        ASSERT_EQ(w.size(), c.warned ? 1 : 0) << w.join(QLatin1Char('\n')).toStdString();
        if (c.warned) {
            EXPECT_TRUE(w.first().contains(path)) << w.first().toStdString();
            // Formats the mode in base 8, padded with zeros to four digits, so the warning has to
            // show 0644 and not 644 or 420.
            EXPECT_TRUE(w.first().contains(QStringLiteral("%1").arg(c.mode, 4, 8, QLatin1Char('0')))) << w.first().toStdString();
            EXPECT_FALSE(w.first().contains(QStringLiteral("password=x")));
        }
    }
}

// Every value is taken as written: no escape, prefix or type of an INI
// reader changes a password, and section and key names match whatever
// their case.
TEST(SettingsFile, ValuesAreTakenLiterallyAndNamesMatchedWithoutCase)
{
    struct Case {
        const char* content;
        const char* password;
        const char* rolePassword;
    };
    // The backslashes are doubled for C++: a\\tb is a, backslash, t, b in the file, and must not
    // turn into a tab. Quoted values differ in one way: the file's "\\server\share" gives
    // \server\share, so a doubled backslash becomes one while the single one before share is kept.
    // A key before any section header may carry its section, as database/Password does, and an
    // empty value reads as empty.
    const Case cases[] = {
        {"[role]\npassword=R0le\\Secret\n", "", "R0le\\Secret"},
        {"[database]\npassword=a\\tb\n", "a\\tb", ""},
        {"[database]\npassword=\\x41\n", "\\x41", ""},
        {"[database]\npassword=@ByteArray(abc)\n", "@ByteArray(abc)", ""},
        {"[database]\npassword=@Invalid()\n", "@Invalid()", ""},
        {"[database]\npassword=@Variant(\\0\\0\\0\\x7f)\n", "@Variant(\\0\\0\\0\\x7f)", ""},
        {"[database]\npassword=\"\\\\server\\share\"\n", "\\server\\share", ""},
        {"[database]\npassword=%41%42\n", "%41%42", ""},
        {"[Role]\nPassword=Xy\n", "", "Xy"},
        {"[DATABASE]\r\nPASSWORD = Zz\r\n", "Zz", ""},
        {"database/Password=Top\n[role]\npassword=R\n", "Top", "R"},
        {"[database]\npassword=\n", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        QTemporaryDir dir;
        const DeploymentSettings s = DeploymentSettings::loadFile(writeFile(dir, QByteArray(c.content)));
        // Both fields are compared in every row, so a value that lands in the wrong section fails
        // too.
        EXPECT_EQ(s.password, QString::fromUtf8(c.password));
        EXPECT_EQ(s.rolePassword, QString::fromUtf8(c.rolePassword));
    }
}

TEST(SettingsFile, AmbiguousOrOversizedLinesAreRefusedNamingKeyAndLine)
{
    struct Case {
        QByteArray content;
        const char* message;
    };
    // Exactly at the limit, the longest value that must still be accepted; it is loaded after the
    // table of refusals.
    const QByteArray atLimit = "[database]\npassword=" + QByteArray(data::kMaxSettingValue, 'p') + "\n";
    const Case cases[] = {
        {"[database]\npassword=a\n\npassword=b\n", "(linha 4): a chave database/password aparece mais de uma vez"},
        {"[role]\npassword=a\n[Role]\nPASSWORD=b\n", "(linha 4): a chave role/password aparece mais de uma vez"},
        {"[database]\nsenha secreta\n", "(linha 2): esperado chave=valor"},
        {"[database\npassword=x\n", "(linha 1): cabeçalho de seção sem ']'"},
        {"[database]\npassword=" + QByteArray(data::kMaxSettingValue + 1, 'p') + "\n",
         "(linha 2): o valor de database/password tem mais de 4096 caracteres"},
        {"[database]\nuser=" + QByteArray(1 << 20, 'u') + "\n", "tem mais de 65536 bytes"},
        {"[database]\npassword=\xff\xfe\n", "não é um texto UTF-8"},
    };
    for (const Case& c : cases) {
        // Cut to 60 bytes, or the trace of the largest row would print a megabyte.
        SCOPED_TRACE(c.content.left(60).toStdString());
        QTemporaryDir dir;
        const QString path = writeFile(dir, c.content);
        try {
            DeploymentSettings::loadFile(path);
            ADD_FAILURE() << "accepted";
        } catch (const SettingsError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            // Three letters in a row stand for the long values: either run in the message would
            // mean that part of the value was quoted.
            EXPECT_FALSE(e.message().contains(QStringLiteral("ppp")) || e.message().contains(QStringLiteral("uuu")));
        }
    }
    QTemporaryDir dir;
    EXPECT_EQ(DeploymentSettings::loadFile(writeFile(dir, atLimit)).password.size(), data::kMaxSettingValue);

    // The environment is bounded the same way.
    qputenv("KORVA_DB_PASSWORD", QByteArray(data::kMaxSettingValue + 1, 'p'));
    DeploymentSettings s;
    EXPECT_THROW(s.applyEnvironment(), SettingsError);
    // One character less than the refused value, on the same object, so the limit itself is
    // accepted here as it is in a file.
    qputenv("KORVA_DB_PASSWORD", QByteArray(data::kMaxSettingValue, 'p'));
    EXPECT_NO_THROW(s.applyEnvironment());
    EXPECT_EQ(s.password.size(), data::kMaxSettingValue);
    // The variable belongs to the whole process and would reach later tests. The checks above are
    // EXPECTs, which do not return, so this line runs even when one of them fails.
    qunsetenv("KORVA_DB_PASSWORD");
}

TEST(SettingsFile, UnknownKeysOfTheModulesSectionsAreWarnedAboutBySectionAndLineNeverByText)
{
    // A password pasted on the left of '=' (or instead of a key) must not
    // reach the log: the warning names the section and the line only.
    QTemporaryDir dir;
    const QString path = writeFile(dir, "[database]\nS3nh@Secreta=x\nserver=sqlite:/srv/korva\n[role]\n"
                                        "\n; comentário\nR0le.Pw = y\n[outra]\nchave=z\n[General]\n"
                                        "database\\Top$ecret=w\n");
    WarningCatcher catcher;
    const DeploymentSettings s = DeploymentSettings::loadFile(path);
    EXPECT_EQ(s.serverName, QStringLiteral("sqlite:/srv/korva"));
    EXPECT_TRUE(s.password.isEmpty());
    EXPECT_TRUE(s.rolePassword.isEmpty());
    const QStringList& w = WarningCatcher::caught();
    const std::string all = w.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(w.size(), 3) << all;
    EXPECT_TRUE(w[0].contains(QStringLiteral("[database], linha 2,")) && w[0].contains(path)) << all;
    EXPECT_TRUE(w[1].contains(QStringLiteral("[role], linha 7,"))) << all;
    EXPECT_TRUE(w[2].contains(QStringLiteral("[database], linha 11,"))) << all;
    // Searched without regard to case, because a key folded to lower case would still give the
    // password away.
    for (const char* secret : {"S3nh@Secreta", "R0le.Pw", "Top$ecret", "=x", "=y"})
        EXPECT_FALSE(w.join(QString()).contains(QString::fromLatin1(secret), Qt::CaseInsensitive)) << secret << "\n" << all;

    // A password pasted alone on a line of one of those sections is refused,
    // by its line, never quoted either.
    const QString alone = writeFile(dir, "[role]\npassword=ok\nOutr4Senha!\n");
    try {
        DeploymentSettings::loadFile(alone);
        ADD_FAILURE() << "accepted";
    } catch (const SettingsError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("(linha 3)"))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("Outr4Senha"), Qt::CaseInsensitive)) << e.message().toStdString();
    }
}

TEST(SettingsFile, AByteOrderMarkFirstIsNoText)
{
    struct Case {
        QByteArray content;
        const char* server; // nullptr: refused
    };
    // One leading mark is skipped and the first section header after it must still be recognised,
    // with either line ending. An empty server name is an accepted result here, unlike nullptr.
    const Case cases[] = {
        {"\xEF\xBB\xBF[database]\nserver=sqlite:/srv/bom\n", "sqlite:/srv/bom"},
        {"\xEF\xBB\xBF[database]\r\nserver = sqlite:/srv/crlf\r\n", "sqlite:/srv/crlf"},
        // The mark alone: an empty file.
        {"\xEF\xBB\xBF", ""},
        // Only one, first: a second mark is no text either.
        {"\xEF\xBB\xBF\xEF\xBB\xBF[database]\nserver=sqlite:/srv/x\n", nullptr},
        // Half a mark is not UTF-8.
        {"\xEF\xBB[database]\nserver=sqlite:/srv/x\n", nullptr},
        // UTF-16's mark is not UTF-8 either.
        {"\xFF\xFE[\x00" "d\x00", nullptr},
    };
    for (const Case& c : cases) {
        // Traced as hex because the rows differ in bytes that do not print.
        SCOPED_TRACE(c.content.toHex().toStdString());
        QTemporaryDir dir;
        const QString path = writeFile(dir, c.content);
        WarningCatcher catcher;
        try {
            const DeploymentSettings s = DeploymentSettings::loadFile(path);
            ASSERT_NE(c.server, nullptr) << "accepted as " << s.serverName.toStdString();
            EXPECT_EQ(s.serverName, QString::fromUtf8(c.server));
        } catch (const SettingsError& e) {
            EXPECT_EQ(c.server, nullptr) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("não é um texto UTF-8"))) << e.message().toStdString();
        }
    }
}

// A special file as settings is refused at once, never read or waited on.
TEST(SettingsFile, OnlyARegularFileIsRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.conf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Each path would go wrong in its own way if it were read: the zero and random devices have no
    // end, the null device would pass for an empty file, and opening a fifo for reading waits
    // until something opens it for writing.
    for (const QString& path : {QStringLiteral("/dev/zero"), QStringLiteral("/dev/urandom"), QStringLiteral("/dev/null"), fifo}) {
        SCOPED_TRACE(path.toStdString());
        // On a thread of its own: a read that waited would be seen, not hang the test.
        auto done = std::make_shared<std::promise<QString>>();
        std::future<QString> result = done->get_future();
        // The thread is detached and may outlive the test if the wait below gives up, so it holds
        // its own copy of the path and a share of the promise, and refers to no local variable.
        std::thread([path, done] {
            try {
                DeploymentSettings::loadFile(path);
                done->set_value(QStringLiteral("accepted"));
            } catch (const SettingsError& e) {
                done->set_value(e.message());
            }
        }).detach();
        // On a timeout the ASSERT leaves the test at once. The future comes from a promise, so
        // destroying it does not wait for the thread.
        ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "still reading";
        // "accepted" does not contain this phrase, so a load that succeeds fails here as well.
        EXPECT_TRUE(result.get().contains(QStringLiteral("não é um arquivo comum")));
    }
}

} // namespace
