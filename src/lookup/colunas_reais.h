#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace korva::sql { class Database; }

namespace korva::lookup {

// The column names of a statement as the database spells them: the
// statement run as a sub-query for no rows, with `valores` bound to its
// parameters (keyed by lower-case name). Data sets keep names in capitals,
// which a case-sensitive backend does not find again as quoted identifiers.
// Empty when the statement cannot run.
QStringList nomesDasColunas(sql::Database& db, const QString& sql, const QHash<QString, QVariant>& valores);

} // namespace korva::lookup
