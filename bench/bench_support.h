#pragma once

#include <QString>
#include <QStringList>

// What several benchmarks need around their runs.
namespace korva::bench {

// A new, empty database named `prefixo` plus a random suffix in the
// PostgreSQL server that `conninfo` (host, port, user, dbname) names; its
// name goes to `nome`. Returns the conninfo of the new database, or an empty
// text when the server cannot be reached.
QString novaBasePostgres(const QString& conninfo, const QString& prefixo, QString* nome);

// Drops a database made by novaBasePostgres (nothing when it is gone).
void removerBasePostgres(const QString& nome);

// The program's arguments as given, without its name (read before the Qt
// application object, which takes "--style" for itself). Chooses the
// offscreen platform when none is set, so a benchmark runs without a display.
QStringList argumentosDoPrograma(int argc, char** argv);

// The value after `nome` in the arguments ("--lines 20000"), or `padrao`.
QString opcao(const QStringList& args, const QString& nome, const QString& padrao = {});

} // namespace korva::bench
