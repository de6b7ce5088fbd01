#pragma once

#include <QString>
#include <stdexcept>

namespace korva::sql {

// A failed database action. what() carries the driver's message and, where
// known, the statement's first line; never a connection secret.
class SqlError : public std::runtime_error {
public:
    explicit SqlError(const QString& message, const QString& databaseText = {})
        : std::runtime_error(message.toStdString()), message_(message), databaseText_(databaseText) {}

    QString message() const { return message_; }
    // The database's own error text (what the suite's error-message routine is asked about).
    QString databaseText() const { return databaseText_.isEmpty() ? message_ : databaseText_; }

private:
    QString message_;
    QString databaseText_;
};

} // namespace korva::sql
