#include "deployment_settings.h"

#include <QSettings>
#include <QtGlobal>

namespace korva::data {

DeploymentSettings DeploymentSettings::fromSettings(QSettings& settings)
{
    DeploymentSettings s;
    settings.beginGroup(QStringLiteral("database"));
    s.serverName = settings.value(QStringLiteral("server")).toString();
    s.userName = settings.value(QStringLiteral("user")).toString();
    s.password = settings.value(QStringLiteral("password")).toString();
    s.rolePassword = settings.value(QStringLiteral("role_password")).toString();
    settings.endGroup();
    return s;
}

void DeploymentSettings::applyEnvironment()
{
    const auto take = [](const char* name, QString& target) {
        if (qEnvironmentVariableIsSet(name))
            target = qEnvironmentVariable(name);
    };
    take("KORVA_DB_SERVER", serverName);
    take("KORVA_DB_USER", userName);
    take("KORVA_DB_PASSWORD", password);
    take("KORVA_ROLE_PASSWORD", rolePassword);
}

DeploymentSettings DeploymentSettings::load()
{
    DeploymentSettings s;
    const QString file = qEnvironmentVariable("KORVA_SETTINGS");
    if (!file.isEmpty()) {
        QSettings settings(file, QSettings::IniFormat);
        s = fromSettings(settings);
    } else {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Korva"),
                           QStringLiteral("korva-materia-prima"));
        s = fromSettings(settings);
    }
    s.applyEnvironment();
    return s;
}

} // namespace korva::data
