#include "deployment_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QtGlobal>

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

DeploymentSettings DeploymentSettings::load()
{
    DeploymentSettings s;
    const QString file = settingsFile();
    if (QFileInfo::exists(file)) {
        QSettings settings(file, QSettings::IniFormat);
        s = fromSettings(settings);
    }
    s.applyEnvironment();
    return s;
}

} // namespace korva::data
