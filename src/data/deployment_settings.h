#pragma once

#include <QString>

class QSettings;

namespace korva::data {

// What a deployment decides and the code never carries: where the module logs
// in by itself (before the host binds its connection, or when the host hands
// over none) and the password of the role KORVA_USER.
//
// Read from a settings file, then from the environment (the environment wins):
//
//   file: $KORVA_SETTINGS, or else ~/.config/Korva/korva-materia-prima.ini
//         [database]
//         server=<database URL: sqlite:DIR, postgresql://host/db or a conninfo>
//         user=<database user>
//         password=<that user's password>
//         role_password=<password of the role KORVA_USER>
//   environment: KORVA_DB_SERVER, KORVA_DB_USER, KORVA_DB_PASSWORD, KORVA_ROLE_PASSWORD
//
// Keep the file readable by its owner only. Nothing here is ever logged.
struct DeploymentSettings {
    QString serverName;
    QString userName;
    QString password;
    QString rolePassword;

    // The settings of this deployment (file, then environment).
    static DeploymentSettings load();
    // Only what a settings object holds (group "database").
    static DeploymentSettings fromSettings(QSettings& settings);
    // Overrides every value that the environment sets.
    void applyEnvironment();
};

} // namespace korva::data
