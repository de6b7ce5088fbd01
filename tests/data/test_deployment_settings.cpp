// The deployment's settings file: values read whole or refused, a file that
// cannot be read is an error, and a password others may read is warned about.
#include <data/deployment_settings.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace korva;
using korva::data::DeploymentSettings;
using korva::data::SettingsError;

namespace {

QString writeFile(const QTemporaryDir& dir, const QByteArray& content, mode_t mode = 0600)
{
    const QString path = dir.filePath(QStringLiteral("korva.conf"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(content);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

// Collects the warnings the code under test leaves.
class WarningCatcher {
public:
    WarningCatcher() { previous_ = qInstallMessageHandler(&WarningCatcher::handle); caught().clear(); }
    ~WarningCatcher() { qInstallMessageHandler(previous_); }
    static QStringList& caught()
    {
        static QStringList list;
        return list;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text) { caught() << text; }
    QtMessageHandler previous_ = nullptr;
};

TEST(SettingsFile, ValuesAreReadWholeOrRefused)
{
    struct Case {
        const char* content;
        const char* password; // nullptr: refused
    };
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
            ASSERT_NE(c.password, nullptr) << "accepted as " << s.password.toStdString();
            EXPECT_EQ(s.password, QString::fromUtf8(c.password));
        } catch (const SettingsError& e) {
            EXPECT_EQ(c.password, nullptr) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("password"))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("a,b")) || e.message().contains(QStringLiteral("x;#y"))
                         || e.message().contains(QStringLiteral("p,q")))
                << e.message().toStdString();
        }
    }
}

TEST(SettingsFile, AFileThatCannotBeReadIsAnError)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("korva.conf"));
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_THROW(DeploymentSettings::loadFile(folder), SettingsError);
    if (::geteuid() != 0) { // root reads any file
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
        SCOPED_TRACE(c.mode);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QByteArray(c.content), c.mode);
        WarningCatcher catcher;
        DeploymentSettings::loadFile(path);
        DeploymentSettings::loadFile(path);
        const QStringList& w = WarningCatcher::caught();
        ASSERT_EQ(w.size(), c.warned ? 1 : 0) << w.join(QLatin1Char('\n')).toStdString();
        if (c.warned) {
            EXPECT_TRUE(w.first().contains(path)) << w.first().toStdString();
            EXPECT_TRUE(w.first().contains(QStringLiteral("%1").arg(c.mode, 4, 8, QLatin1Char('0')))) << w.first().toStdString();
            EXPECT_FALSE(w.first().contains(QStringLiteral("password=x")));
        }
    }
}

} // namespace
