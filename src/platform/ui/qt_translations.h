#pragma once

#include <QObject>
#include <QString>

class QTranslator;

namespace korva::ui {

// Qt's own texts (the print and file dialogs, the standard buttons, the
// context menu of an edit) in the module's language. The system's Qt
// catalogues are used (Debian's qt6-translations-l10n, in Qt's translations
// folder): "qtbase_pt_BR" for Portuguese (1), "qtbase_es" for Spanish (2);
// English (3) needs none. While an object lives, the catalogue of its
// language is installed in the application; it is removed with the object.
class QtTranslations : public QObject {
    Q_OBJECT
public:
    // `folder`: where the catalogues are; Qt's translations folder when empty.
    explicit QtTranslations(QObject* parent = nullptr, const QString& folder = {});
    ~QtTranslations() override;

    // Installs the catalogue of `language` in place of the one installed.
    // False when that language has a catalogue and it cannot be loaded (Qt's
    // English texts stay); true otherwise.
    bool setLanguage(int language);
    int language() const { return language_; }
    // Whether a catalogue is installed now.
    bool installed() const { return translator_ != nullptr; }

    // The catalogue's name for a language; empty for English and for a
    // number that is no language.
    static QString catalogueFor(int language);

private:
    void remove();

    QString folder_;
    QTranslator* translator_ = nullptr;
    int language_ = 0;
};

} // namespace korva::ui
