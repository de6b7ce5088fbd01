#include "database_url.h"
#include "sql_error.h"

#include <QDir>
#include <QUrl>
#include <QUrlQuery>

namespace korva::sql {

namespace {

// conninfo: key=value pairs separated by blanks; values may be single-quoted.
QMap<QString, QString> parseConninfo(const QString& text)
{
    QMap<QString, QString> out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text[i].isSpace())
            ++i;
        if (i >= n)
            break;
        qsizetype eq = text.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            // The text may hold a password: name the position, never quote it.
            throw SqlError(QStringLiteral("URL de banco de dados inválida: esperado chave=valor na posição %1.")
                               .arg(i + 1));
        const QString key = text.mid(i, eq - i).trimmed();
        if (key.isEmpty() || key.contains(QLatin1Char(' ')))
            throw SqlError(QStringLiteral("URL de banco de dados inválida: chave vazia ou com espaço."));
        i = eq + 1;
        while (i < n && text[i].isSpace())
            ++i;
        QString value;
        if (i < n && text[i] == QLatin1Char('\'')) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == QLatin1Char('\\') && i + 1 < n) {
                    value += text[i + 1];
                    i += 2;
                    continue;
                }
                if (text[i] == QLatin1Char('\'')) {
                    closed = true;
                    ++i;
                    break;
                }
                value += text[i++];
            }
            if (!closed)
                throw SqlError(QStringLiteral("URL de banco de dados inválida: aspas não fechadas no valor de \"%1\".").arg(key));
        } else {
            while (i < n && !text[i].isSpace())
                value += text[i++];
        }
        out.insert(key.toLower(), value);
    }
    return out;
}

QString quoteConninfo(const QString& v)
{
    if (!v.isEmpty() && !v.contains(QLatin1Char(' ')) && !v.contains(QLatin1Char('\'')) && !v.contains(QLatin1Char('\\')))
        return v;
    QString q = v;
    q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    q.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

} // namespace

DatabaseUrl DatabaseUrl::parse(const QString& urlText)
{
    const QString url = urlText.trimmed();
    DatabaseUrl out;
    if (url.isEmpty())
        throw SqlError(QStringLiteral("URL de banco de dados vazia."));
    if (url.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        QString dir = url.mid(7);
        if (dir.startsWith(QLatin1String("//")))
            dir = dir.mid(2);
        if (dir.isEmpty())
            throw SqlError(QStringLiteral("URL SQLite sem pasta: use sqlite:PASTA."));
        out.backend = Backend::SQLite;
        out.sqliteDir = QDir::cleanPath(QDir::current().absoluteFilePath(dir));
        return out;
    }
    if (url.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)) {
        const QUrl u(url, QUrl::StrictMode);
        if (!u.isValid())
            throw SqlError(QStringLiteral("URL PostgreSQL inválida: %1").arg(u.errorString()));
        out.backend = Backend::PostgreSQL;
        if (!u.host().isEmpty())
            out.pg.insert(QStringLiteral("host"), u.host());
        if (u.port() > 0)
            out.pg.insert(QStringLiteral("port"), QString::number(u.port()));
        QString db = u.path();
        if (db.startsWith(QLatin1Char('/')))
            db = db.mid(1);
        if (!db.isEmpty())
            out.pg.insert(QStringLiteral("dbname"), db);
        if (!u.userName().isEmpty())
            out.pg.insert(QStringLiteral("user"), u.userName());
        if (!u.password().isEmpty())
            out.pg.insert(QStringLiteral("password"), u.password());
        const QUrlQuery query(u);
        for (const auto& item : query.queryItems(QUrl::FullyDecoded))
            out.pg.insert(item.first.toLower(), item.second);
        return out;
    }
    if (url.contains(QLatin1Char('='))) {
        out.backend = Backend::PostgreSQL;
        out.pg = parseConninfo(url);
        return out;
    }
    throw SqlError(QStringLiteral("URL de banco de dados não reconhecida: use sqlite:PASTA, postgresql://... ou host=... dbname=..."));
}

QString DatabaseUrl::redacted() const
{
    if (backend == Backend::SQLite)
        return QStringLiteral("sqlite:") + sqliteDir;
    QStringList parts;
    for (auto it = pg.cbegin(); it != pg.cend(); ++it) {
        if (it.key() == QLatin1String("password"))
            continue;
        parts << it.key() + QLatin1Char('=') + quoteConninfo(it.value());
    }
    return parts.join(QLatin1Char(' '));
}

QString DatabaseUrl::conninfo() const
{
    QStringList parts;
    for (auto it = pg.cbegin(); it != pg.cend(); ++it)
        parts << it.key() + QLatin1Char('=') + quoteConninfo(it.value());
    return parts.join(QLatin1Char(' '));
}

QSqlDatabase DatabaseUrl::addConnection(const QString& connectionName) const
{
    if (backend == Backend::SQLite) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        if (!db.isValid())
            throw SqlError(QStringLiteral("O driver SQLite do Qt (QSQLITE) não está instalado."));
        return db; // the caller chooses the file and attaches the schemas
    }
    if (backend != Backend::PostgreSQL)
        throw SqlError(QStringLiteral("Banco de dados sem backend conhecido."));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    if (!db.isValid())
        throw SqlError(QStringLiteral("O driver PostgreSQL do Qt (QPSQL) não está instalado."));
    QStringList options;
    for (auto it = pg.cbegin(); it != pg.cend(); ++it) {
        const QString& k = it.key();
        if (k == QLatin1String("host"))
            db.setHostName(it.value());
        else if (k == QLatin1String("port"))
            db.setPort(it.value().toInt());
        else if (k == QLatin1String("dbname"))
            db.setDatabaseName(it.value());
        else if (k == QLatin1String("user"))
            db.setUserName(it.value());
        else if (k == QLatin1String("password"))
            db.setPassword(it.value());
        else
            options << k + QLatin1Char('=') + it.value();
    }
    if (!options.isEmpty())
        db.setConnectOptions(options.join(QLatin1Char(';')));
    return db;
}

} // namespace korva::sql
