/*
 * Answers Qt's translation lookups from an INI-like text. loadIniText() builds one table per
 * language: a [name] line opens it, and lines of the form context|source=translation fill it under
 * keys made by keyOf(). translate() builds the same keys to search the selected language's table.
 * A load drops the earlier languages and the selection, so selectLanguage() has to follow it
 * before lookups find anything. setActive() separately registers the object with the application.
 */
#include "ini_translator.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

namespace korva::ui {

namespace {

// Splits `text` at the first unescaped `sep`; both parts unescaped. Returns
// false when there is no such separator.
bool splitUnescaped(const QString& text, QChar sep, QString* left, QString* right)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\')) {
            // The character after a backslash is never taken as the separator: a\=b=c splits at
            // the second "=" into a\=b and c. The backslash stays in, for unescape() to remove
            // later.
            ++i;
            continue;
        }
        if (text[i] == sep) {
            *left = text.left(i);
            *right = text.mid(i + 1);
            return true;
        }
    }
    return false;
}

QString unescape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash that ends the text has nothing to escape and is kept.
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar e = text[++i];
        if (e == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (e == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else
            out += e; // "\=", "\|", "\\" and anything else: the character itself
    }
    return out;
}

} // namespace

IniTranslator::IniTranslator(QObject* parent) : QTranslator(parent) {}

IniTranslator::~IniTranslator()
{
    // The application holds a pointer to an installed translator, so it is removed before the
    // tables go.
    setActive(false);
}

QString IniTranslator::keyOf(const QString& context, const QString& source)
{
    // The separator keeps apart pairs that would otherwise join to the same key, such as "ab" with
    // "c" and "a" with "bc".
    return context + QChar(0x1f) + source;
}

bool IniTranslator::loadIni(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    loadIniText(QString::fromUtf8(bytes));
    return true;
}

void IniTranslator::loadIniText(const QString& text)
{
    languages_.clear();
    // An index kept from the earlier load could point past the end of the new list.
    selected_ = -1;
    ignoredLines_ = 0;
    int current = -1;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (QString line : lines) {
        if (line.startsWith(QChar(0xfeff)))
            line.remove(0, 1);
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
            continue;
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            const QString name = t.mid(1, t.size() - 2).trimmed();
            // A repeated [name] continues the first section of that name instead of adding a
            // second language.
            current = -1;
            for (int i = 0; i < languages_.size(); ++i)
                if (languages_[i].name == name) { current = i; break; }
            if (current < 0) {
                languages_.append(Language{name, {}});
                current = int(languages_.size()) - 1;
            }
            continue;
        }
        QString key, value;
        if (current < 0 || !splitUnescaped(t, QLatin1Char('='), &key, &value)) {
            ++ignoredLines_;
            continue;
        }
        QString context, source;
        if (!splitUnescaped(key, QLatin1Char('|'), &context, &source)) {
            context.clear();
            source = key;
        }
        context = unescape(context.trimmed());
        // "*|Open=Abrir" and "Open=Abrir" give the same entry, stored under the empty context.
        if (context == QLatin1String("*"))
            context.clear();
        source = unescape(source.trimmed());
        if (source.isEmpty()) {
            ++ignoredLines_;
            continue;
        }
        languages_[current].texts.insert(keyOf(context, source), unescape(value.trimmed()));
    }
}

QStringList IniTranslator::languages() const
{
    QStringList names;
    for (const auto& l : languages_)
        names << l.name;
    return names;
}

void IniTranslator::selectLanguage(int index)
{
    if (languages_.isEmpty()) {
        selected_ = -1;
        return;
    }
    // Out-of-range indexes are clamped: with three languages, 7 selects 2 and -1 selects 0.
    selected_ = qBound(0, index, int(languages_.size()) - 1);
}

void IniTranslator::setActive(bool active)
{
    if (active == active_)
        return;
    if (QCoreApplication::instance()) {
        if (active)
            QCoreApplication::installTranslator(this);
        else
            QCoreApplication::removeTranslator(this);
    }
    active_ = active;
}

QString IniTranslator::translate(const char* context, const char* sourceText, const char*, int) const
{
    // A null string tells Qt this translator has no text, so it tries the next one and finally the
    // source text.
    if (selected_ < 0 || !sourceText)
        return QString();
    const auto& texts = languages_[selected_].texts;
    const QString source = QString::fromUtf8(sourceText);
    auto it = texts.constFind(keyOf(QString::fromUtf8(context), source));
    // An entry for the exact context wins; the one with the empty context serves the rest.
    if (it == texts.constEnd())
        it = texts.constFind(keyOf(QString(), source));
    return it == texts.constEnd() ? QString() : it.value();
}

bool IniTranslator::isEmpty() const
{
    return selected_ < 0 || languages_[selected_].texts.isEmpty();
}

} // namespace korva::ui
