#pragma once

#include <QObject>
#include <QStringList>

namespace korva::ui {

// The module's active interface language: 1 Portuguese, 2 Spanish, 3 English.
// Windows that take part in translation listen to activeLanguageChanged and
// switch their texts. The number is taken as given (no range check): a window
// keeps its texts for a language it has no translation for.
class LanguageDispatcher : public QObject {
    Q_OBJECT
public:
    enum Language { Portuguese = 1, Spanish = 2, English = 3 };

    explicit LanguageDispatcher(QObject* parent = nullptr);

    int activeLanguage() const { return active_; }
    // Emits activeLanguageChanged when the number changes.
    void setActiveLanguage(int language);

    // "Portuguese", "Spanish", "English": language n is names()[n - 1].
    static QStringList languageNames();

signals:
    void activeLanguageChanged(int language);

private:
    int active_ = Portuguese;
};

} // namespace korva::ui
