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
//   file: $KORVA_SETTINGS, or else ~/.config/korva/korva.conf
//         [database]
//         server=<database URL: sqlite:DIR, postgresql://host/db or a conninfo>
//         user=<database user>
//         password=<that user's password>
//         [role]
//         password=<password of the role KORVA_USER>
//   environment: KORVA_DB_SERVER, KORVA_DB_USER, KORVA_DB_PASSWORD, KORVA_ROLE_PASSWORD
//
// The same file and keys korva-report init-db reads the role password from.
// The file is read as what it is, a small text: a regular file of at most
// kMaxSettingsFile bytes (a folder, a FIFO or a device is refused at once,
// never waited on), UTF-8, lines "[section]", "key=value", blank or
// comments (';' or '#' first). Section and key names are matched without
// regard to case ("[Role]" is "[role]"); "database/password=" in
// "[General]" or before any section counts too. Every value is taken
// literally, blanks around it removed: no escapes, no "@" types. A value
// wholly in double quotes loses them (inside, \" is a quote and \\ a
// backslash), and one with ',' or ';' must be quoted. A value longer than
// kMaxSettingValue characters, a key given twice or a line that is not
// key=value in [database] or [role] is refused, naming the key and line,
// never the value; an unknown key in those sections is warned about and
// ignored (other sections belong to other parts of the suite).
// Keep the file readable by its owner only: a file holding a password that
// others may read is used, with one warning naming the file and its mode.
// Nothing here is ever logged.
// A settings file that cannot be read is a file error; a value that is
// wrong or would not be read whole is an option error.
class SettingsError : public korva::Error {
public:
    explicit SettingsError(const QString& message, korva::ErrorKind kind = korva::ErrorKind::Option)
        : korva::Error(kind, message) {}
};

// Longest value of a setting (characters), in the file or the environment.
inline constexpr int kMaxSettingValue = 4096;
// Largest settings file read (bytes).
inline constexpr qint64 kMaxSettingsFile = 64 * 1024;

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
    // Overrides every value that the environment sets; throws SettingsError
    // for a value longer than kMaxSettingValue.
    void applyEnvironment();
};

} // namespace korva::data
