/*
 * Turns the arguments of one subcommand into a map from option name to text, and keeps the table
 * of subcommands that main searches. The constructor settles which options are acceptable; the
 * accessors then check presence, range or URL form as a command asks for each value. Both stages
 * report bad input as UsageError.
 */
#include "command.h"

#include <platform/error/error.h>
#include <platform/sql/database_url.h>

#include <QDir>
#include <QFileInfo>
#include <platform/file/output_file.h>
#include <platform/sql/sql_error.h>
#include <platform/sql/statement_timeout.h>

namespace korva::cli {

namespace {
std::map<QString, Command>& registry()
{
    // Built on the first call, so a registration made by another source file's static initializer
    // finds the map ready whatever order those files are initialized in.
    static std::map<QString, Command> r;
    return r;
}
} // namespace

CommandArgs::CommandArgs(const QStringList& args, const QStringList& valued, const QStringList& flags)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(QLatin1String("--")) || a.size() == 2)
            throw UsageError(QStringLiteral("argumento inesperado: %1").arg(a));
        QString name = a.mid(2);
        QString value;
        bool hasInlineValue = false;
        // Only the first "=" splits, so a value may contain more: "--db=x?a=b" gives the name "db"
        // and the value "x?a=b".
        if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            hasInlineValue = true;
        }
        if (values_.count(name))
            throw UsageError(QStringLiteral("opção repetida: --%1").arg(name));
        if (flags.contains(name)) {
            if (hasInlineValue)
                throw UsageError(QStringLiteral("a opção --%1 não leva valor").arg(name));
            values_[name] = QStringLiteral("1");
        } else if (valued.contains(name)) {
            if (!hasInlineValue) {
                if (i + 1 >= args.size())
                    throw UsageError(QStringLiteral("falta o valor de --%1").arg(name));
                // The next argument is taken whatever it looks like, and the increment keeps the
                // loop from reading it again as an option: "--db --json" stores "--json" under
                // "db".
                value = args[++i];
            }
            values_[name] = value;
        } else {
            throw UsageError(QStringLiteral("opção desconhecida: --%1").arg(name));
        }
    }
}

QString CommandArgs::value(const QString& name, const QString& fallback) const
{
    const auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

QString CommandArgs::required(const QString& name) const
{
    const QString v = value(name).trimmed();
    // A value of blanks alone counts as missing, because the text is trimmed first.
    if (v.isEmpty())
        throw UsageError(QStringLiteral("falta a opção --%1").arg(name));
    return v;
}

QString CommandArgs::databaseUrl() const
{
    const QString url = required(QStringLiteral("db"));
    try {
        // Parsed only to have a malformed URL refused here; the result is dropped and the caller
        // gets the text.
        sql::DatabaseUrl::parse(url);
    } catch (const korva::OptionError& e) {
        throw UsageError(QStringLiteral("--db: %1").arg(e.message()));
    }
    // A setting of the statements the command will run: refused before any runs.
    if (const QString problem = sql::statementTimeoutProblem(); !problem.isEmpty())
        throw UsageError(problem);
    return url;
}

qint64 CommandArgs::integer(const QString& name, qint64 fallback, qint64 min, qint64 max) const
{
    if (!has(name))
        return fallback;
    bool ok = false;
    const qint64 v = value(name).trimmed().toLongLong(&ok);
    // ok is false for empty text, for non-digits and for numbers beyond 64 bits. The fallback
    // returned above is not held to the range.
    if (!ok || v < min || v > max)
        throw UsageError(QStringLiteral("--%1 deve ser um número inteiro entre %2 e %3").arg(name).arg(min).arg(max));
    return v;
}

void checkOutputFolder(const QString& file)
{
    file::OutputFile::check(file);
}

bool registerCommand(Command command)
{
    const QString name = command.name;
    // A name already in the table keeps its first command, and the result is then false.
    return registry().emplace(name, std::move(command)).second;
}

const std::map<QString, Command>& commands()
{
    return registry();
}

} // namespace korva::cli
