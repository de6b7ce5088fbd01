#pragma once

#include <platform/sql/database.h>

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// Small questions the module asks the database again and again. Each runs one
// statement on the database object it is handed (a window passes the data
// module's Database1, handed to it in the module's context; a command passes
// its session's) and keeps nothing between calls. Except
// LogotipoEmpresa, they raise korva::sql::SqlError when the statement fails.
namespace korva::data {

// The company's name in capitals (only a-z are raised; accented letters stay
// as they are); "<Todas>" for a code of 0 or less, without asking the
// database; an empty text when no company has that code.
QString NomeEmpresa(sql::Database& db, double empresa);

// The logo of the session's current company (get_empresa()); nothing when
// there is no current company, it has no logo, the picture cannot be read or
// anything else fails. Never raises, never shows a message box; a picture
// that cannot be read leaves one warning on the log ("korva: o logotipo da
// empresa N não é uma imagem válida; ...") and the reason as a debug line. A
// PNG is checked whole before Qt's reader sees it, so libpng prints nothing.
std::optional<QImage> LogotipoEmpresa(sql::Database& db);

// The value of `column` in the first row of `table` whose `keyColumn` equals
// `key` (sent as text, a whole number as its digits), with the type the
// database gives it; a null QVariant when no row matches.
//
// `table`, `column` and `keyColumn` must be plain identifiers
// ([A-Za-z_][A-Za-z0-9_$#]*, the table optionally "schema.name"): anything
// else is refused with an SqlError before any statement runs.
// `extraCondition` (may be empty) is written into the statement as it is,
// as "AND (condition)" on a second line: it must be a fixed text of the
// calling code and NEVER carry anything a user typed or a value read from
// outside. Values belong in `key`, which always travels as a bound parameter.
QVariant BuscaValor(sql::Database& db, const QString& table, const QString& column, const QString& keyColumn,
                    const QString& extraCondition, const QVariant& key);

// The statement BuscaValor runs (after the same checks of the names): the
// first line "SELECT column FROM table WHERE keyColumn = :1", and a second
// line "AND (extraCondition)" when there is a condition.
QStringList buscaValorStatement(const QString& table, const QString& column, const QString& keyColumn,
                                const QString& extraCondition);

// The session's current company code; 0 when it has none.
int EmpresaAtual(sql::Database& db);

// The database server's current local date and time (no time zone applied).
QDateTime DataHoraServidor(sql::Database& db);

// Makes `empresa` the current company of the database session (set_empresa),
// the company whose logo LogotipoEmpresa reads.
void SetEmpresa(sql::Database& db, double empresa);

// True for a plain identifier, optionally qualified once ("schema.name") when
// `qualified` is allowed.
bool isPlainIdentifier(const QString& name, bool qualified = false);

} // namespace korva::data
