#pragma once

#include <platform/error/error.h>

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <map>
#include <stdexcept>

namespace korva::cli {

// Wrong arguments: one line on stderr, exit status 2.
class UsageError : public korva::OptionError {
public:
    using korva::OptionError::OptionError;
};

// The options of one subcommand: "--name value" or "--name=value"; "--flag".
class CommandArgs {
public:
    // `valued`: options that take a value; `flags`: options without one.
    // Throws UsageError for an unknown option, a missing value, a repeated
    // option or a stray argument.
    CommandArgs(const QStringList& args, const QStringList& valued, const QStringList& flags = {});

    bool has(const QString& name) const { return values_.count(name) > 0; }
    QString value(const QString& name, const QString& fallback = {}) const;
    // Throws UsageError when the option is absent or empty.
    QString required(const QString& name) const;
    // The database URL of --db: present and well formed, or UsageError
    // naming the position or key that is wrong (never a value).
    QString databaseUrl() const;
    // A whole number within [min, max]; `fallback` when absent. Throws UsageError.
    qint64 integer(const QString& name, qint64 fallback, qint64 min, qint64 max) const;

private:
    std::map<QString, QString> values_;
};

// Fails at once (korva::FileError) when an output file could not be written
// under file::OutputFile's rules (a folder that is missing or not writable, a
// name too long, a target that is not a regular file or that the user could
// not write), before any query runs.
void checkOutputFolder(const QString& file);

struct Command {
    QString name;
    QString usage;   // e.g. "init-db --db URL"
    QString summary; // one line
    // Returns the exit status; throws UsageError for bad arguments and any
    // other exception for a failed run (exit 1).
    std::function<int(const QStringList& args, QTextStream& out)> run;
    // Needs the GUI part of Qt (fonts, painting): runs under a QGuiApplication
    // on the offscreen platform unless QT_QPA_PLATFORM names another.
    bool gui = false;
};

// Subcommands register themselves from their own source file:
//   static const bool registered = korva::cli::registerCommand({...});
bool registerCommand(Command command);
const std::map<QString, Command>& commands();

} // namespace korva::cli
