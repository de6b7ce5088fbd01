#include "deployment_settings.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QtGlobal>

#include <sys/stat.h>

namespace korva::data {

DeploymentSettings DeploymentSettings::fromSettings(QSettings& settings)
{
    DeploymentSettings s;
    s.serverName = settings.value(QStringLiteral("database/server")).toString();
    s.userName = settings.value(QStringLiteral("database/user")).toString();
    s.password = settings.value(QStringLiteral("database/password")).toString();
    s.rolePassword = settings.value(QStringLiteral("role/password")).toString();
    return s;
}

void DeploymentSettings::applyEnvironment()
{
    const auto take = [](const char* name, QString& target) {
        if (!qEnvironmentVariableIsEmpty(name))
            target = qEnvironmentVariable(name);
    };
    take("KORVA_DB_SERVER", serverName);
    take("KORVA_DB_USER", userName);
    take("KORVA_DB_PASSWORD", password);
    take("KORVA_ROLE_PASSWORD", rolePassword);
}

QString DeploymentSettings::settingsFile()
{
    const QString file = qEnvironmentVariable("KORVA_SETTINGS");
    if (!file.isEmpty())
        return file;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("korva/korva.conf"));
}

namespace {

const QStringList& keysRead()
{
    static const QStringList keys{QStringLiteral("database/server"), QStringLiteral("database/user"),
                                  QStringLiteral("database/password"), QStringLiteral("role/password")};
    return keys;
}

// The INI reader takes a ',' outside double quotes as a list separator and a
// ';' as the start of a comment: such a value would not arrive whole. Refused
// here, naming the file, the key and the line, never the value.
void checkValuesReadWhole(const QString& file, const QByteArray& content)
{
    QString section;
    const QList<QByteArray> lines = content.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString line = QString::fromUtf8(lines[n]).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        QString key = line.left(eq).trimmed();
        key.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!section.isEmpty() && section.compare(QLatin1String("General"), Qt::CaseInsensitive) != 0)
            key = section + QLatin1Char('/') + key;
        if (!keysRead().contains(key))
            continue;
        const QString value = line.mid(eq + 1).trimmed();
        bool whole = true;
        if (value.startsWith(QLatin1Char('"'))) {
            // One quoted text and nothing after it.
            qsizetype i = 1;
            while (i < value.size() && value[i] != QLatin1Char('"'))
                i += value[i] == QLatin1Char('\\') ? 2 : 1;
            whole = i == value.size() - 1;
        } else {
            whole = !value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char(';'));
        }
        if (!whole)
            throw SettingsError(QStringLiteral("O valor de %1 no arquivo de configuração %2 (linha %3) tem ',' ou ';' "
                                               "fora de aspas e não seria lido inteiro: escreva-o entre aspas duplas.")
                                    .arg(key, file)
                                    .arg(n + 1));
    }
}

// Once per file and process: a password in a file others may read.
void warnIfReadableByOthers(const QString& file, const DeploymentSettings& s)
{
    if (s.password.isEmpty() && s.rolePassword.isEmpty())
        return;
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || (st.st_mode & (S_IRGRP | S_IROTH)) == 0)
        return;
    static QMutex mutex;
    static QSet<QString> warned;
    const QMutexLocker lock(&mutex);
    if (warned.contains(file))
        return;
    warned.insert(file);
    qWarning("korva: o arquivo de configuração %s guarda uma senha e pode ser lido por outros usuários (modo %04o); "
             "deixe-o só para o dono (chmod 600)",
             qUtf8Printable(QDir::toNativeSeparators(file)), unsigned(st.st_mode & 07777));
}

} // namespace

DeploymentSettings DeploymentSettings::loadFile(const QString& file)
{
    const QFileInfo info(file);
    if (!info.exists())
        return {};
    QFile f(file);
    if (info.isDir() || !f.open(QIODevice::ReadOnly))
        throw SettingsError(QStringLiteral("O arquivo de configuração %1 não pode ser lido: %2")
                                .arg(file, info.isDir() ? QStringLiteral("é uma pasta") : f.errorString()));
    const QByteArray content = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw SettingsError(QStringLiteral("O arquivo de configuração %1 não pode ser lido: %2").arg(file, f.errorString()));
    checkValuesReadWhole(file, content);
    QSettings settings(file, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        throw SettingsError(QStringLiteral("O arquivo de configuração %1 não pode ser lido (%2).")
                                .arg(file, settings.status() == QSettings::AccessError ? QStringLiteral("sem acesso")
                                                                                        : QStringLiteral("formato INI inválido")));
    for (const QString& key : keysRead())
        if (settings.value(key).typeId() == QMetaType::QStringList)
            throw SettingsError(QStringLiteral("O valor de %1 no arquivo de configuração %2 foi lido como uma lista: "
                                               "escreva-o entre aspas duplas.")
                                    .arg(key, file));
    const DeploymentSettings s = fromSettings(settings);
    warnIfReadableByOthers(file, s);
    return s;
}

DeploymentSettings DeploymentSettings::load()
{
    DeploymentSettings s = loadFile(settingsFile());
    s.applyEnvironment();
    return s;
}

} // namespace korva::data
