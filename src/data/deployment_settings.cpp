/*
 * Collects four login settings from a small INI-like text and lets environment variables override
 * them. load() picks the path, loadFile() reads a regular file within the size limit or yields
 * empty settings when none exists, parseSettings() fills the fields line by line, and
 * applyEnvironment() runs last so that its values win. Failures travel as SettingsError, with the
 * File kind when the file cannot be read and the default kind when its content is refused. The set
 * of files already warned about is the one thing that changes across calls, and a mutex guards it.
 */
#include "deployment_settings.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QtGlobal>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korva::data {

// A key that is absent gives an empty string. The values arrive as QSettings decoded them; the
// quoting and length rules of parseSettings() are not applied here.
DeploymentSettings DeploymentSettings::fromSettings(QSettings& settings)
{
    DeploymentSettings s;
    s.serverName = settings.value(QStringLiteral("database/server")).toString();
    s.userName = settings.value(QStringLiteral("database/user")).toString();
    s.password = settings.value(QStringLiteral("database/password")).toString();
    s.rolePassword = settings.value(QStringLiteral("role/password")).toString();
    return s;
}

// The variables are taken in turn, so a throw for a later one leaves the earlier fields already
// replaced. load() then discards the whole object.
void DeploymentSettings::applyEnvironment()
{
    const auto take = [](const char* name, QString& target) {
        // Unset and empty count the same, so an empty variable cannot clear a value that came from
        // the file.
        if (qEnvironmentVariableIsEmpty(name))
            return;
        const QString value = qEnvironmentVariable(name);
        if (value.size() > kMaxSettingValue)
            throw SettingsError(QStringLiteral("A variável de ambiente %1 tem mais de %2 caracteres.")
                                    .arg(QLatin1String(name))
                                    .arg(kMaxSettingValue));
        target = value;
    };
    take("KORVA_DB_SERVER", serverName);
    take("KORVA_DB_USER", userName);
    take("KORVA_DB_PASSWORD", password);
    take("KORVA_ROLE_PASSWORD", rolePassword);
}

QString DeploymentSettings::settingsFile()
{
    // The variable's path is returned unchanged, so a relative one depends on the working
    // directory.
    const QString file = qEnvironmentVariable("KORVA_SETTINGS");
    if (!file.isEmpty())
        return file;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("korva/korva.conf"));
}

namespace {

// The keys read, as "section/key" in lower case.
const QStringList& keysRead()
{
    // Must agree with field(): a key listed here but not mapped there comes back as null and is
    // treated as unknown.
    static const QStringList keys{QStringLiteral("database/server"), QStringLiteral("database/user"),
                                  QStringLiteral("database/password"), QStringLiteral("role/password")};
    return keys;
}

// The pointer leads into s and is valid only as long as s is.
QString* field(DeploymentSettings& s, const QString& key)
{
    if (key == QLatin1String("database/server"))
        return &s.serverName;
    if (key == QLatin1String("database/user"))
        return &s.userName;
    if (key == QLatin1String("database/password"))
        return &s.password;
    if (key == QLatin1String("role/password"))
        return &s.rolePassword;
    return nullptr;
}

// The sections this module owns: an unknown key in one is a typo, warned about.
bool ownSection(const QString& section)
{
    return section == QLatin1String("database") || section == QLatin1String("role");
}

SettingsError lineError(const QString& file, qsizetype line, const QString& what)
{
    return SettingsError(QStringLiteral("O arquivo de configuração %1 (linha %2): %3").arg(file).arg(line).arg(what));
}

// The value of a line as written: the text after the first '=' without the
// blanks around it, or the text between double quotes when the whole value
// is quoted (inside, \" is a quote and \\ a backslash). Nothing else is
// interpreted; a ',' or ';' outside quotes is refused, since a reader of INI
// files would take it for a list or a comment.
QString literalValue(const QString& file, qsizetype line, const QString& key, const QString& raw)
{
    const QString v = raw.trimmed();
    // Only a leading quote starts a quoted value; in a\"b the quote is an ordinary character.
    if (!v.startsWith(QLatin1Char('"'))) {
        if (v.contains(QLatin1Char(',')) || v.contains(QLatin1Char(';')))
            throw lineError(file, line, QStringLiteral("o valor de %1 tem ',' ou ';' fora de aspas e não seria lido inteiro: "
                                                       "escreva-o entre aspas duplas.")
                                            .arg(key));
        return v;
    }
    QString out;
    qsizetype i = 1;
    for (; i < v.size() && v[i] != QLatin1Char('"'); ++i) {
        // Steps over the backslash so that the line below appends the escaped character. A
        // backslash before anything else stays: "C:\\x\y" gives C:\x\y.
        if (v[i] == QLatin1Char('\\') && i + 1 < v.size() && (v[i + 1] == QLatin1Char('"') || v[i + 1] == QLatin1Char('\\')))
            ++i;
        out += v[i];
    }
    // The closing quote must be the last character. "ab" has size 4 and the loop stops at 3, which
    // passes; "ab without its end stops at 3 with size 3, and "ab"c stops at 3 with size 5, so
    // both are refused. A lone quote is refused too, while "" is an empty value.
    if (i != v.size() - 1)
        throw lineError(file, line, QStringLiteral("o valor de %1 não é um texto entre aspas duplas e nada depois.").arg(key));
    return out;
}

// Reads the file as it is: a small text of [section] headers and key=value
// lines, section and key names matched without regard to case.
DeploymentSettings parseSettings(const QString& file, const QByteArray& content)
{
    DeploymentSettings s;
    QSet<QString> seen;
    QString section;
    // A UTF-8 byte order mark (what some Windows editors put first) is no text.
    const QByteArray body = content.startsWith("\xEF\xBB\xBF") ? content.mid(3) : content;
    const QString text = QString::fromUtf8(body);
    // fromUtf8() replaces invalid bytes instead of failing, so the text is encoded again and
    // compared. Without this a password with a bad byte would be changed silently.
    if (text.toUtf8() != body)
        throw SettingsError(QStringLiteral("O arquivo de configuração %1 não é um texto UTF-8.").arg(file));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const qsizetype lineNo = n + 1;
        QString line = lines[n];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            // Holds for every section, and a comment after the bracket, as in "[role] ; x", is
            // refused as well.
            if (!trimmed.endsWith(QLatin1Char(']')))
                throw lineError(file, lineNo, QStringLiteral("cabeçalho de seção sem ']'."));
            section = trimmed.mid(1, trimmed.size() - 2).trimmed().toLower();
            // Keys under [General] are treated like those before any section, so they must carry
            // their full name, such as database/password.
            if (section == QLatin1String("general"))
                section.clear();
            continue;
        }
        // Splits at the first '=' only, so server=host=db keeps "host=db" as its value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            if (ownSection(section))
                throw lineError(file, lineNo, QStringLiteral("esperado chave=valor."));
            continue;
        }
        QString key = line.left(eq).trimmed().toLower();
        key.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Inside [database], "Password" becomes "database/password", the form keysRead() lists.
        if (!section.isEmpty())
            key = section + QLatin1Char('/') + key;
        QString* target = keysRead().contains(key) ? field(s, key) : nullptr;
        if (!target) {
            // The key's text is never quoted: a password pasted left of the
            // '=' would reach the log. Only the section, one of ours, and the line.
            if (ownSection(section) || key.startsWith(QLatin1String("database/")) || key.startsWith(QLatin1String("role/")))
                qWarning("korva: o arquivo de configuração %s tem na seção [%s], linha %lld, uma chave desconhecida, "
                         "que foi ignorada",
                         qUtf8Printable(QDir::toNativeSeparators(file)), qUtf8Printable(key.section(QLatin1Char('/'), 0, 0)),
                         qlonglong(lineNo));
            continue;
        }
        // The comparison uses the full lower-case key, so a repeated section header or a different
        // letter case does not hide a duplicate, even when the first value was empty.
        if (seen.contains(key))
            throw lineError(file, lineNo, QStringLiteral("a chave %1 aparece mais de uma vez.").arg(key));
        seen.insert(key);
        const QString value = literalValue(file, lineNo, key, line.mid(eq + 1));
        // Measured after the quotes and escapes are gone, in UTF-16 units.
        if (value.size() > kMaxSettingValue)
            throw lineError(file, lineNo, QStringLiteral("o valor de %1 tem mais de %2 caracteres.").arg(key).arg(kMaxSettingValue));
        if (value.contains(QChar(0)))
            throw lineError(file, lineNo, QStringLiteral("o valor de %1 tem um caractere nulo.").arg(key));
        *target = value;
    }
    return s;
}

// Once per file and process: a password in a file others may read.
void warnIfReadableByOthers(const QString& file, const DeploymentSettings& s)
{
    if (s.password.isEmpty() && s.rolePassword.isEmpty())
        return;
    struct stat st {};
    // A failing stat ends quietly, because the settings are already read and this is only advice.
    // Mode 0640 warns, 0600 does not.
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || (st.st_mode & (S_IRGRP | S_IROTH)) == 0)
        return;
    static QMutex mutex;
    static QSet<QString> warned;
    // Lookup and insertion share one lock, so two threads loading the same file cannot both warn.
    const QMutexLocker lock(&mutex);
    if (warned.contains(file))
        return;
    warned.insert(file);
    qWarning("korva: o arquivo de configuração %s guarda uma senha e pode ser lido por outros usuários (modo %04o); "
             "deixe-o só para o dono (chmod 600)",
             qUtf8Printable(QDir::toNativeSeparators(file)), unsigned(st.st_mode & 07777));
}

} // namespace

DeploymentSettings DeploymentSettings::loadFile(const QString& file)
{
    const QByteArray path = QFile::encodeName(file);
    const auto cannotRead = [&file](const QString& why) {
        return SettingsError(QStringLiteral("O arquivo de configuração %1 não pode ser lido: %2").arg(file, why),
                             korva::ErrorKind::File);
    };
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        // Only a missing file means empty settings; a folder that may not be searched, for
        // example, is an error.
        if (errno == ENOENT)
            return {};
        throw cannotRead(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (S_ISDIR(st.st_mode))
        throw cannotRead(QStringLiteral("é uma pasta"));
    // Never blocks: a FIFO or a device is refused once it is seen for what it is.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw cannotRead(QString::fromLocal8Bit(std::strerror(errno)));
    QByteArray content;
    {
        // Closes the descriptor on every way out of the block, including the throws below.
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        // Asks the open descriptor again, since the path may have come to name something else
        // after the first stat.
        if (::fstat(fd, &st) != 0)
            throw cannotRead(QString::fromLocal8Bit(std::strerror(errno)));
        if (!S_ISREG(st.st_mode))
            throw cannotRead(QStringLiteral("não é um arquivo comum"));
        if (st.st_size > kMaxSettingsFile)
            throw cannotRead(QStringLiteral("tem mais de %1 bytes").arg(kMaxSettingsFile));
        char buf[8192];
        for (;;) {
            const ssize_t got = ::read(fd, buf, sizeof buf);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw cannotRead(QString::fromLocal8Bit(std::strerror(errno)));
            if (got == 0)
                break;
            content.append(buf, got);
            // Repeats the limit on the bytes really read, as a file can grow after fstat. Exactly
            // 65536 bytes pass; one more is refused.
            if (content.size() > kMaxSettingsFile)
                throw cannotRead(QStringLiteral("tem mais de %1 bytes").arg(kMaxSettingsFile));
        }
    }
    const DeploymentSettings s = parseSettings(file, content);
    // Comes after parsing because the warning depends on whether a password was found.
    warnIfReadableByOthers(file, s);
    return s;
}

DeploymentSettings DeploymentSettings::load()
{
    // The file is read first, so a refused file throws even when the environment sets all four
    // values.
    DeploymentSettings s = loadFile(settingsFile());
    s.applyEnvironment();
    return s;
}

} // namespace korva::data
