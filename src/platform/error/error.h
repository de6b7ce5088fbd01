#pragma once

#include <QString>
#include <stdexcept>

namespace korva {

// What kind of failure an error is: what the user has to look at to fix it.
// The commands choose their exit status by it, the error dialog how to show
// it.
enum class ErrorKind {
    Database, // a statement, a login or a transaction failed (sql::SqlError)
    File,     // a file or folder missing, in the way, or not readable/writable
    Option,   // an option, setting, parameter or typed value missing or wrong
    Report,   // the report could not be laid out, printed or written
    NoData,   // the report has nothing to show for what was asked
    Module,   // the module library: not loaded, not started, already released
};

// A short name of the kind, for logs ("database", "file", "option", "report",
// "no data", "module").
inline const char* errorKindName(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::Database:
        return "database";
    case ErrorKind::File:
        return "file";
    case ErrorKind::Option:
        return "option";
    case ErrorKind::Report:
        return "report";
    case ErrorKind::NoData:
        return "no data";
    case ErrorKind::Module:
        return "module";
    }
    return "unknown";
}

// Every failure the module raises. message() is the text for the user, in
// Portuguese, naming what was wrong; it never carries a password. what()
// holds the same text (UTF-8).
class Error : public std::runtime_error {
public:
    Error(ErrorKind kind, const QString& message)
        : std::runtime_error(message.toStdString()), kind_(kind), message_(message) {}
    ErrorKind kind() const { return kind_; }
    QString message() const { return message_; }
    // What a user is shown: message(), unless the failure keeps technical
    // detail (a statement) that belongs in the log only.
    virtual QString userMessage() const { return message_; }

private:
    ErrorKind kind_;
    QString message_;
};

// A file or folder that is missing, in the way, or cannot be read, written,
// created or moved.
class FileError : public Error {
public:
    explicit FileError(const QString& message) : Error(ErrorKind::File, message) {}
};

// An option, setting or parameter that is missing or has a wrong value (a
// database URL that cannot be read included).
class OptionError : public Error {
public:
    explicit OptionError(const QString& message) : Error(ErrorKind::Option, message) {}
};

// A check of the module's own refused what the user typed or chose (a text
// that is no number, a page that is no whole number); message() says why in
// the user's words and is shown as it is, never as a database failure.
class InputError : public OptionError {
public:
    using OptionError::OptionError;
};

// The module library could not be loaded or used (a missing export, a call
// after LibExit).
class ModuleError : public Error {
public:
    explicit ModuleError(const QString& message) : Error(ErrorKind::Module, message) {}
};

} // namespace korva
