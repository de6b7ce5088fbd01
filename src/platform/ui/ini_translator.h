#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace korva::ui {

// Translates the built-in texts of Qt's own widgets (calendar pop-up, dialog
// buttons, context menus of edits ...) from an INI-style file, one section per
// language. The file format (UTF-8):
//
//   ; a comment (also "#")
//   [Español]                        a language; languages count from 0 in file order
//   QDialogButtonBox|&Yes=&Sí        Context|source text=translated text
//   Cancel=Cancelar                  no "Context|": any context ("*|" says the same)
//
// The first unescaped "=" ends the source text and the first unescaped "|"
// before it ends the context. Escapes in both parts: "\=", "\|", "\n", "\t",
// "\\". A section repeated later adds to the language of the first one. Lines
// that are none of these are ignored (and counted).
class IniTranslator : public QTranslator {
    Q_OBJECT
public:
    explicit IniTranslator(QObject* parent = nullptr);
    ~IniTranslator() override;

    // Reads a translation file, replacing what was loaded before (and leaving
    // no language selected). False, with the reason in *error, when the file
    // cannot be read; nothing is loaded then.
    bool loadIni(const QString& path, QString* error = nullptr);
    // Reads translation text (the contents of such a file).
    void loadIniText(const QString& text);

    QStringList languages() const;
    int ignoredLines() const { return ignoredLines_; }

    // Selects a language by its index, limited to the last one the file holds;
    // with no languages at all nothing is selected (index -1).
    void selectLanguage(int index);
    int languageIndex() const { return selected_; }

    // Active: installed in the application, so tr() of every widget goes
    // through it. Inactive: built-in texts.
    void setActive(bool active);
    bool isActive() const { return active_; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override;

private:
    struct Language {
        QString name;
        QHash<QString, QString> texts; // key: context + '\x1f' + source; context empty = any
    };
    static QString keyOf(const QString& context, const QString& source);

    QList<Language> languages_;
    int selected_ = -1;
    int ignoredLines_ = 0;
    bool active_ = false;
};

} // namespace korva::ui
