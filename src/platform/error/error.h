#pragma once

#include <QString>
#include <stdexcept>

namespace korva {

// The module's own failures. message() is the text for the user, in
// Portuguese, naming what was wrong; it never carries a password. what()
// holds the same text (UTF-8).
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }
    // What a user is shown: message(), unless the failure keeps technical
    // detail (a statement) that belongs in the log only.
    virtual QString userMessage() const { return message_; }

private:
    QString message_;
};

// A file or folder that is missing, in the way, or cannot be read, written,
// created or moved.
class FileError : public Error {
public:
    using Error::Error;
};

// A check of the module's own refused what the user typed or chose (a text
// that is no number, a page that is no whole number); message() says why in
// the user's words and is shown as it is, never as a database failure.
class InputError : public Error {
public:
    using Error::Error;
};

// An option, setting or parameter that is missing or has a wrong value.
class OptionError : public Error {
public:
    using Error::Error;
};

} // namespace korva
