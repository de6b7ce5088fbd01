#include "database_url.h"

#include "statement_timeout.h"
#include "sql_error.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>

namespace korva::sql {

namespace {

QString kInvalid()
{
    return QStringLiteral("URL de banco de dados inválida: ");
}

// libpq's white space (isspace in the C locale): a no-break space or another
// Unicode blank is part of a value, as libpq reads it.
bool isConninfoSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\v' || u == '\f';
}

struct PgKeywords {
    QSet<QString> all;
    QSet<QString> secret;
};

// The connection keys this libpq knows, and those it treats as passwords.
const PgKeywords& pgKeywords()
{
    static const PgKeywords keywords = [] {
        PgKeywords k;
        if (PQconninfoOption* options = PQconndefaults()) {
            for (const PQconninfoOption* o = options; o->keyword; ++o) {
                const QString key = QString::fromLatin1(o->keyword);
                k.all.insert(key);
                if (o->dispchar && o->dispchar[0] == '*')
                    k.secret.insert(key);
            }
            PQconninfoFree(options);
        }
        if (k.all.isEmpty()) // out of memory: the keys every libpq knows
            for (const char* key : {"host", "hostaddr", "port", "dbname", "user", "password", "connect_timeout",
                                    "options", "application_name", "sslmode", "sslcert", "sslkey", "sslrootcert",
                                    "sslpassword", "target_session_attrs", "service", "passfile"})
                k.all.insert(QString::fromLatin1(key));
        k.secret.insert(QStringLiteral("password"));
        k.secret.insert(QStringLiteral("sslpassword"));
        return k;
    }();
    return keywords;
}

// A key is named in a message when it is a known key, or has the shape of
// one (letters and underscores: a misspelled key such as "passwd"); a text
// that merely sits where a key should be may be a secret, and is not named.
QString nameOfKey(const QString& key)
{
    static const QRegularExpression keyShape(QStringLiteral("^[A-Za-z_]{1,24}$"));
    if (pgKeywords().all.contains(key.toLower()) || keyShape.match(key).hasMatch())
        return QStringLiteral(" \"%1\"").arg(key);
    return {};
}

void checkKey(const QString& key, qsizetype position)
{
    if (!pgKeywords().all.contains(key))
        throw OptionError(kInvalid() + QStringLiteral("chave desconhecida%1 na posição %2.").arg(nameOfKey(key)).arg(position + 1));
}

void checkPort(const QString& port, const QString& where)
{
    bool ok = false;
    const int p = port.toInt(&ok, 10);
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(port).hasMatch() || !ok || p < 1 || p > 65535)
        throw OptionError(kInvalid() + QStringLiteral("a porta %1 deve ser um número de 1 a 65535.").arg(where));
}

// key=value pairs separated by white space; a value single-quoted or not, a
// backslash taking the next character as it is (libpq's grammar).
QMap<QString, QString> parseConninfo(const QString& text)
{
    QMap<QString, QString> out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && isConninfoSpace(text[i]))
            ++i;
        if (i >= n)
            break;
        const qsizetype keyStart = i;
        while (i < n && text[i] != QLatin1Char('=') && !isConninfoSpace(text[i]))
            ++i;
        const QString key = text.mid(keyStart, i - keyStart);
        while (i < n && isConninfoSpace(text[i]))
            ++i;
        if (i >= n || text[i] != QLatin1Char('='))
            throw OptionError(kInvalid() + QStringLiteral("esperado chave=valor na posição %1.").arg(keyStart + 1));
        if (key.isEmpty())
            throw OptionError(kInvalid() + QStringLiteral("chave vazia na posição %1.").arg(keyStart + 1));
        const QString lowered = key.toLower();
        checkKey(lowered, keyStart);
        ++i;
        while (i < n && isConninfoSpace(text[i]))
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
                throw OptionError(kInvalid() + QStringLiteral("aspas não fechadas no valor da chave%1 (posição %2).")
                                              .arg(nameOfKey(key))
                                              .arg(keyStart + 1));
        } else {
            while (i < n && !isConninfoSpace(text[i])) {
                if (text[i] == QLatin1Char('\\') && i + 1 < n)
                    ++i;
                value += text[i++];
            }
        }
        if (lowered == QLatin1String("port") && !value.isEmpty())
            checkPort(value, QStringLiteral("(chave port, posição %1)").arg(keyStart + 1));
        out.insert(lowered, value);
    }
    if (out.isEmpty())
        throw OptionError(kInvalid() + QStringLiteral("nenhuma chave=valor."));
    return out;
}

// %XX decoding of one part of a URI; `offset` is where it starts in the URL.
QString percentDecoded(const QString& part, qsizetype offset, const QString& what)
{
    const auto hex = [](QChar c) { return std::isxdigit(static_cast<unsigned char>(c.unicode() < 128 ? c.unicode() : 0)) != 0; };
    QByteArray bytes;
    qsizetype run = 0; // start of the characters not yet copied
    for (qsizetype i = 0; i < part.size(); ++i) {
        if (part[i] != QLatin1Char('%'))
            continue;
        if (i + 2 >= part.size() || !hex(part[i + 1]) || !hex(part[i + 2]))
            throw OptionError(kInvalid() + QStringLiteral("codificação %XX inválida %1 (posição %2).").arg(what).arg(offset + i + 1));
        bytes += part.mid(run, i - run).toUtf8();
        bytes += char(part.mid(i + 1, 2).toInt(nullptr, 16));
        i += 2;
        run = i + 1;
    }
    bytes += part.mid(run).toUtf8();
    return QString::fromUtf8(bytes);
}

// postgresql://[user[:password]@][host][:port][/dbname][?key=value&...]
QMap<QString, QString> parseUri(const QString& text, qsizetype afterScheme)
{
    QMap<QString, QString> out;
    const qsizetype n = text.size();
    qsizetype authorityEnd = afterScheme;
    while (authorityEnd < n && text[authorityEnd] != QLatin1Char('/') && text[authorityEnd] != QLatin1Char('?'))
        ++authorityEnd;
    const QString authority = text.mid(afterScheme, authorityEnd - afterScheme);
    qsizetype hostStart = afterScheme;
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
        const QString userinfo = authority.left(at);
        // A second '@' means a separator went astray; what stands around it
        // may be a password, so it is never taken for a user name.
        if (userinfo.contains(QLatin1Char('@')))
            throw OptionError(kInvalid() + QStringLiteral("'@' a mais no usuário ou na senha (posição %1); escreva-o como %40.")
                                          .arg(afterScheme + userinfo.indexOf(QLatin1Char('@')) + 1));
        const qsizetype colon = userinfo.indexOf(QLatin1Char(':'));
        // A user name with '=' (or ',', ';') is a "user=secret" typed for
        // "user:secret": refused, never shown as a user.
        for (qsizetype k = 0; k < (colon < 0 ? userinfo.size() : colon); ++k)
            if (userinfo[k] == QLatin1Char('=') || userinfo[k] == QLatin1Char(',') || userinfo[k] == QLatin1Char(';'))
                throw OptionError(kInvalid() + QStringLiteral("caractere '%1' no usuário (posição %2); confira os separadores "
                                                         "da URL ou escreva-o como %XX.")
                                              .arg(userinfo[k])
                                              .arg(afterScheme + k + 1));
        const QString user = percentDecoded(colon < 0 ? userinfo : userinfo.left(colon), afterScheme,
                                            QStringLiteral("no usuário"));
        if (!user.isEmpty())
            out.insert(QStringLiteral("user"), user);
        if (colon >= 0) {
            const QString password = percentDecoded(userinfo.mid(colon + 1), afterScheme + colon + 1,
                                                    QStringLiteral("na senha"));
            if (!password.isEmpty())
                out.insert(QStringLiteral("password"), password);
        }
        hostStart = afterScheme + at + 1;
    }
    const QString hostPort = text.mid(hostStart, authorityEnd - hostStart);
    QString host;
    QString port;
    if (hostPort.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        if (close < 0)
            throw OptionError(kInvalid() + QStringLiteral("endereço IPv6 sem ']' (posição %1).").arg(hostStart + 1));
        host = hostPort.mid(1, close - 1);
        const QString rest = hostPort.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))
            throw OptionError(kInvalid() + QStringLiteral("esperado ':' e a porta depois do endereço IPv6 (posição %1).")
                                          .arg(hostStart + close + 2));
        port = rest.mid(1);
        if (rest.startsWith(QLatin1Char(':')) && port.isEmpty())
            throw OptionError(kInvalid() + QStringLiteral("porta vazia depois de ':' (posição %1).").arg(hostStart + close + 2));
    } else {
        const qsizetype colon = hostPort.indexOf(QLatin1Char(':'));
        host = percentDecoded(colon < 0 ? hostPort : hostPort.left(colon), hostStart, QStringLiteral("no servidor"));
        if (colon >= 0) {
            port = hostPort.mid(colon + 1);
            if (port.isEmpty())
                throw OptionError(kInvalid() + QStringLiteral("porta vazia depois de ':' (posição %1).").arg(hostStart + colon + 1));
        }
    }
    for (const QChar c : host)
        if (c == QLatin1Char(',') || c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char('@'))
            throw OptionError(kInvalid() + QStringLiteral("nome de servidor com caractere não permitido (posição %1); "
                                                     "várias máquinas só na forma host=... ")
                                          .arg(hostStart + 1));
    if (!host.isEmpty())
        out.insert(QStringLiteral("host"), host);
    if (!port.isEmpty()) {
        checkPort(port, QStringLiteral("da URL (posição %1)").arg(authorityEnd - port.size() + 1));
        out.insert(QStringLiteral("port"), port);
    }
    qsizetype i = authorityEnd;
    if (i < n && text[i] == QLatin1Char('/')) {
        const qsizetype q = text.indexOf(QLatin1Char('?'), i);
        const qsizetype end = q < 0 ? n : q;
        const QString rawDb = text.mid(i + 1, end - i - 1);
        // A database name with '@', ':' or '/' is a URL whose separators went
        // astray (postgresql:///user:secret@host/db): refused, never shown.
        for (qsizetype k = 0; k < rawDb.size(); ++k)
            if (rawDb[k] == QLatin1Char('@') || rawDb[k] == QLatin1Char(':') || rawDb[k] == QLatin1Char('/'))
                throw OptionError(kInvalid() + QStringLiteral("caractere '%1' no nome da base (posição %2); confira os "
                                                         "separadores da URL ou escreva-o como %XX.")
                                              .arg(rawDb[k])
                                              .arg(i + 2 + k));
        const QString db = percentDecoded(rawDb, i + 1, QStringLiteral("no nome da base"));
        if (!db.isEmpty())
            out.insert(QStringLiteral("dbname"), db);
        i = end;
    }
    if (i < n && text[i] == QLatin1Char('?')) {
        ++i;
        while (i < n) {
            qsizetype amp = text.indexOf(QLatin1Char('&'), i);
            if (amp < 0)
                amp = n;
            const QString item = text.mid(i, amp - i);
            if (!item.isEmpty()) {
                const qsizetype eq = item.indexOf(QLatin1Char('='));
                if (eq <= 0)
                    throw OptionError(kInvalid() + QStringLiteral("esperado chave=valor nos parâmetros (posição %1).").arg(i + 1));
                const QString key = percentDecoded(item.left(eq), i, QStringLiteral("numa chave")).toLower();
                checkKey(key, i);
                const QString value = percentDecoded(item.mid(eq + 1), i + eq + 1, QStringLiteral("num valor"));
                if (key == QLatin1String("port"))
                    checkPort(value, QStringLiteral("(parâmetro port, posição %1)").arg(i + 1));
                out.insert(key, value);
            }
            i = amp + 1;
        }
    }
    return out;
}

// The server keeps at most 63 bytes of an identifier such as the
// application name and says so in a notice that libpq prints to stderr while
// the connection is made, before any notice processor of ours is in place:
// the name is cut to what the server keeps, at a UTF-8 character boundary.
QString serverIdentifier(const QString& name)
{
    constexpr qsizetype kMaxIdentifierBytes = 63;
    const QByteArray bytes = name.toUtf8();
    if (bytes.size() <= kMaxIdentifierBytes)
        return name;
    qsizetype cut = kMaxIdentifierBytes;
    while (cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return QString::fromUtf8(bytes.left(cut));
}

QStringList secretsOf(const DatabaseUrl& url)
{
    QStringList out;
    for (auto it = url.pg.cbegin(); it != url.pg.cend(); ++it)
        if (isSecretConnectionKey(it.key()) && !it.value().isEmpty())
            out << it.value();
    return out;
}

// Secrets of a text that is not a valid URL, found the way a reader would:
// the userinfo of anything that looks like a URI and the value after any key
// that names a secret.
QStringList secretsOfUnparsedText(const QString& text)
{
    QStringList out;
    // Whatever stands between a ':' or '/' and an '@' (user:secret@, user/secret@).
    static const QRegularExpression beforeAt(QStringLiteral("[:/]([^@:/?#\\s]+)@"));
    for (auto it = beforeAt.globalMatch(text); it.hasNext();) {
        const QString v = it.next().captured(1);
        out << v << QUrl::fromPercentEncoding(v.toUtf8());
    }
    static const QRegularExpression userinfo(QStringLiteral("://([^@/?#]*)@"));
    for (auto it = userinfo.globalMatch(text); it.hasNext();) {
        const QString info = it.next().captured(1);
        const qsizetype colon = info.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            out << info.mid(colon + 1) << QUrl::fromPercentEncoding(info.mid(colon + 1).toUtf8());
        else
            out << info; // a user name is no secret, but a mistyped URL may hold a password there
    }
    static const QRegularExpression secretValue(
        QStringLiteral("(?i)[a-z_]*(?:pass|pwd|secret|token)[a-z_]*\\s*[=:]\\s*('(?:[^'\\\\]|\\\\.)*'?|[^\\s&;]+)"));
    for (auto it = secretValue.globalMatch(text); it.hasNext();) {
        QString v = it.next().captured(1);
        out << v << QUrl::fromPercentEncoding(v.toUtf8()); // a URI's query option, as its reader decodes it
        if (v.startsWith(QLatin1Char('\'')))
            out << v.mid(1, v.endsWith(QLatin1Char('\'')) ? v.size() - 2 : -1);
    }
    return out;
}

QString maskAll(QString message, QStringList secrets)
{
    // Longest first, so that a secret holding another is masked whole.
    std::sort(secrets.begin(), secrets.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& s : secrets)
        if (s.size() >= 3) // shorter ones would blank out ordinary words; no real secret is that short
            message.replace(s, QStringLiteral("***"));
    return message;
}

bool needsQuotes(const QString& v)
{
    if (v.isEmpty())
        return true;
    for (const QChar c : v)
        if (c.isSpace() || c == QLatin1Char('\'') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return true;
    return false;
}

} // namespace

bool isSecretConnectionKey(const QString& key)
{
    const QString k = key.toLower();
    if (pgKeywords().secret.contains(k))
        return true;
    static const QRegularExpression secretLike(QStringLiteral("pass|pwd|secret|token"));
    return secretLike.match(k).hasMatch();
}

QString quoteConninfoValue(const QString& value)
{
    QString q = value;
    q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    q.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

DatabaseUrl DatabaseUrl::parse(const QString& urlText)
{
    const QString url = urlText.trimmed();
    DatabaseUrl out;
    if (url.isEmpty())
        throw OptionError(QStringLiteral("URL de banco de dados vazia."));
    if (url.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        QString dir = url.mid(7);
        if (dir.startsWith(QLatin1String("//")))
            dir = dir.mid(2);
        if (dir.isEmpty())
            throw OptionError(QStringLiteral("URL SQLite sem pasta: use sqlite:PASTA."));
        out.backend = Backend::SQLite;
        out.sqliteDir = QDir::cleanPath(QDir::current().absoluteFilePath(dir));
        return out;
    }
    for (const QLatin1String scheme : {QLatin1String("postgresql://"), QLatin1String("postgres://")}) {
        if (url.startsWith(scheme, Qt::CaseInsensitive)) {
            out.backend = Backend::PostgreSQL;
            out.pg = parseUri(url, scheme.size());
            return out;
        }
    }
    // A scheme that is not ours (a typo, a JDBC URL): never read as a conninfo.
    // A conninfo starts with a key and '='; its values may hold anything, "://" included.
    static const QRegularExpression conninfoStart(QStringLiteral("^[A-Za-z_]+\\s*="));
    if (conninfoStart.match(url).hasMatch()) {
        out.backend = Backend::PostgreSQL;
        out.pg = parseConninfo(urlText);
        return out;
    }
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]{0,19}):"));
    // The scheme is named only when it has the shape of one (no digits: what
    // stands before a ':' may be a user name and its password).
    static const QRegularExpression schemeShape(QStringLiteral("^[A-Za-z][A-Za-z+.-]{0,19}$"));
    if (const auto m = scheme.match(url); m.hasMatch() || url.contains(QLatin1String("://")))
        throw OptionError(QStringLiteral("URL de banco de dados não reconhecida (esquema desconhecido%1): use sqlite:PASTA, "
                                      "postgresql://... ou host=... dbname=...")
                           .arg(m.hasMatch() && schemeShape.match(m.captured(1)).hasMatch()
                                    ? QStringLiteral(" \"%1:\"").arg(m.captured(1))
                                    : QString()));
    if (url.contains(QLatin1Char('='))) {
        out.backend = Backend::PostgreSQL;
        out.pg = parseConninfo(urlText);
        return out;
    }
    throw OptionError(QStringLiteral("URL de banco de dados não reconhecida: use sqlite:PASTA, postgresql://... ou host=... dbname=..."));
}

QString DatabaseUrl::redacted() const
{
    if (backend == Backend::SQLite)
        return QStringLiteral("sqlite:") + sqliteDir;
    if (backend != Backend::PostgreSQL)
        return QStringLiteral("(banco de dados desconhecido)");
    QStringList parts;
    for (const char* key : {"host", "hostaddr", "port", "dbname", "user"}) {
        const QString k = QString::fromLatin1(key);
        if (pg.contains(k)) {
            const QString v = pg.value(k);
            parts << k + QLatin1Char('=') + (needsQuotes(v) ? quoteConninfoValue(v) : v);
        }
    }
    return parts.isEmpty() ? QStringLiteral("(PostgreSQL, servidor padrão)") : parts.join(QLatin1Char(' '));
}

QString DatabaseUrl::conninfo() const
{
    QStringList parts;
    for (auto it = pg.cbegin(); it != pg.cend(); ++it)
        parts << it.key() + QLatin1Char('=') + quoteConninfoValue(it.value());
    return parts.join(QLatin1Char(' '));
}

int DatabaseUrl::connectTimeoutSeconds() const
{
    bool ok = false;
    const int t = pg.value(QStringLiteral("connect_timeout")).trimmed().toInt(&ok);
    return ok ? t : kDefaultConnectTimeoutSeconds;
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
    // The driver quotes host, database, user and password itself; every other
    // key goes quoted as an option. The driver turns each ';' of the options
    // into a blank, so a value holding one would arrive changed: refused.
    QStringList options;
    for (auto it = pg.cbegin(); it != pg.cend(); ++it) {
        const QString& k = it.key();
        if (k == QLatin1String("host") || k == QLatin1String("dbname") || k == QLatin1String("user")
            || k == QLatin1String("password") || k == QLatin1String("port"))
            continue;
        if (it.value().contains(QLatin1Char(';')))
            throw OptionError(QStringLiteral("O valor da chave%1 da URL de banco de dados não pode conter ';'.").arg(nameOfKey(k)));
        options << k + QLatin1Char('=')
                + quoteConninfoValue(k == QLatin1String("application_name") ? serverIdentifier(it.value()) : it.value());
    }
    // libpq takes the name from PGAPPNAME when the URL gives none.
    if (!pg.contains(QStringLiteral("application_name")) && qEnvironmentVariableIsSet("PGAPPNAME")
        && !qEnvironmentVariable("PGAPPNAME").contains(QLatin1Char(';')))
        options << QStringLiteral("application_name=")
                + quoteConninfoValue(serverIdentifier(qEnvironmentVariable("PGAPPNAME")));
    if (!pg.contains(QStringLiteral("connect_timeout")))
        options << QStringLiteral("connect_timeout=") + quoteConninfoValue(QString::number(kDefaultConnectTimeoutSeconds));
    // A line that goes dead is noticed by TCP keepalives (after about a
    // minute); the server gives a statement up after the same time the client
    // waits for it (statement_timeout, KORVA_STATEMENT_TIMEOUT). The URL may
    // set any of these itself.
    const std::pair<const char*, QString> defaults[] = {
        {"keepalives", QStringLiteral("1")},
        {"keepalives_idle", QStringLiteral("30")},
        {"keepalives_interval", QStringLiteral("10")},
        {"keepalives_count", QStringLiteral("3")},
        {"options", QStringLiteral("-c statement_timeout=%1s").arg(statementTimeoutSeconds())},
    };
    for (const auto& [key, value] : defaults)
        if (!pg.contains(QLatin1String(key)))
            options << QLatin1String(key) + QLatin1Char('=') + quoteConninfoValue(value);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    if (!db.isValid())
        throw SqlError(QStringLiteral("O driver PostgreSQL do Qt (QPSQL) não está instalado."));
    db.setHostName(pg.value(QStringLiteral("host")));
    db.setDatabaseName(pg.value(QStringLiteral("dbname")));
    db.setUserName(pg.value(QStringLiteral("user")));
    db.setPassword(pg.value(QStringLiteral("password")));
    if (pg.contains(QStringLiteral("port")))
        db.setPort(pg.value(QStringLiteral("port")).toInt());
    db.setConnectOptions(options.join(QLatin1Char(';')));
    return db;
}

QString DatabaseUrl::connectFailure(const QSqlError& error) const
{
    const QString where = redacted();
    const QString text = error.text();
    if (backend == Backend::PostgreSQL && text.contains(QLatin1String("timeout expired"), Qt::CaseInsensitive))
        return QStringLiteral("Não foi possível conectar a %1: o servidor não respondeu em %2 s "
                              "(connect_timeout na URL muda esse limite).")
            .arg(where)
            .arg(connectTimeoutSeconds());
    return QStringLiteral("Não foi possível conectar a %1: %2").arg(where, maskAll(text, secretsOf(*this)).simplified());
}

QString redactDatabaseUrl(const QString& urlText)
{
    try {
        return DatabaseUrl::parse(urlText).redacted();
    } catch (const OptionError&) {
        return QStringLiteral("(URL de banco de dados inválida)");
    }
}

QString maskConnectionSecrets(const QString& message, const QString& urlText)
{
    QString out = message;
    const QString trimmed = urlText.trimmed();
    if (trimmed.size() >= 3)
        out.replace(trimmed, redactDatabaseUrl(urlText));
    QStringList secrets = secretsOfUnparsedText(urlText);
    try {
        secrets += secretsOf(DatabaseUrl::parse(urlText));
    } catch (const OptionError&) {
    }
    return maskAll(out, secrets);
}

} // namespace korva::sql
