#pragma once

#include "dataset.h"

#include <QMetaType>
#include <QString>
#include <QStringView>

// What Query and RowStream both read off the driver: the type of a column,
// the texts SQLite keeps dates as, and the line that names a statement in a
// message. Internal to platform/sql.
namespace korva::sql::detail {

// The first line of a statement, with " …" when more lines follow.
QString firstLine(const QString& sql);

// The field type of a driver value's meta type.
FieldType fieldTypeOf(QMetaType mt);

// "YYYY-MM-DD", optionally followed by " HH:MM", ":SS" and ".fff" (or 'T'
// for the blank).
bool looksIsoDateTime(QStringView s);

} // namespace korva::sql::detail
