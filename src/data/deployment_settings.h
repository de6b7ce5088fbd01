#pragma once

#include <platform/error/error.h>

#include <QString>

class QSettings;

namespace korva::data {

// What a deployment decides and the code never carries: where the module logs
// in by itself (before the host binds its connection, or when the host hands
// over none) and the password of the role KORVA_USER.
//
// Read from the suite's settings file, then from the environment (a variable
// that is set and not empty wins):
//
//   file: $KORVA_SETTINGS, or else ~/.config/korva/korva.conf (INI)
//         [database]
//         server=<database URL: sqlite:DIR, postgresql://host/db or a conninfo>
//         user=<database user>
//         password=<that user's password>
//         [role]
//         password=<password of the role KORVA_USER>
//   environment: KORVA_DB_SERVER, KORVA_DB_USER, KORVA_DB_PASSWORD, KORVA_ROLE_PASSWORD
//
// The same file and keys korva-report init-db reads the role password from.
// Keep the file readable by its owner only: a file holding a password that
// others may read is used, with one warning naming the file and its mode.
// Values are read whole: one that the INI reader would split or cut (a ','
// or ';' outside double quotes) is refused, as is a file that cannot be read.
// Nothing here is ever logged.
class SettingsError : public korva::Error {
public:
    using Error::Error;
};

struct DeploymentSettings {
    QString serverName;
    QString userName;
    QString password;
    QString rolePassword;

    // The settings of this deployment (file, then environment). Throws
    // SettingsError when the file exists and cannot be read or holds a value
    // that would not be read whole.
    static DeploymentSettings load();
    // Only what the file holds (nothing when it does not exist); throws as load().
    static DeploymentSettings loadFile(const QString& file);
    // The settings file in use ($KORVA_SETTINGS or the default).
    static QString settingsFile();
    // Only what a settings object holds.
    static DeploymentSettings fromSettings(QSettings& settings);
    // Overrides every value that the environment sets.
    void applyEnvironment();
};

} // namespace korva::data
