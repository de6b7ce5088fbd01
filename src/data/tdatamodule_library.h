#pragma once

#include "deployment_settings.h"

#include <platform/sql/database.h>
#include <platform/ui/ini_translator.h>
#include <platform/ui/language_dispatcher.h>
#include <platform/ui/qt_translations.h>

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <optional>

namespace korva::data {

struct DataModuleOptions {
    // Deployment settings of a self-made login; by default DeploymentSettings::load().
    std::optional<DeploymentSettings> settings;
    // Folder searched for the translation file; by default the folder of the
    // process's executable (the host's, not the library's).
    QString executableFolder;
    // Folder searched when the first holds no translation file; by default
    // kSystemTranslationFolder.
    QString systemFolder;
};

// Where an installation keeps the translation file for every host: a package
// installs the host in /usr/bin, which belongs to the package manager, so an
// administrator puts the file here instead.
inline constexpr const char* kSystemTranslationFolder = "/etc/korva";

// The module's shared, non-visual container: the database every query of the
// module's windows runs on (named "Data_Base"; the module's start block hands
// the object itself to the windows), the language dispatcher the windows
// follow, the translator of the built-in widget texts (the ini file) and Qt's
// own catalogue for the active language (print and file dialogs, standard
// buttons), which follows the dispatcher.
class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject* parent = nullptr, DataModuleOptions options = {});
    ~TDataModule_Library() override;

    // Members, under the names the rest of the module uses.
    ui::LanguageDispatcher* const siLangDispatcher_Main;
    sql::Database* const Database1;
    ui::IniTranslator* const cxLocalizer;
    ui::QtTranslations* const qtTranslations;

    // Name of the translation file looked for next to the executable.
    static QString translationFileName() { return QStringLiteral("traducaodevexpress.ini"); }

    // Creation handler (run by the constructor): loads the translation file
    // from `folder` or, when there is none there, from `systemFolder`; selects
    // its language at index 1 (limited to the last one it holds; none when it
    // holds none) and activates the translator. No file in either: built-in
    // texts, not an error. A file that cannot be read: a warning on the log,
    // built-in texts (the second folder is read only when the first has no
    // file at all).
    void DataModuleCreate(const QString& folder, const QString& systemFolder = {});

    // Runs after Database1 has logged in by itself: enables the role
    // KORVA_USER with its password from the deployment settings, sets the
    // session's national-language settings and makes "DEFAULT COMPANY" (1
    // when missing or not a number) the session's current company.
    void Database1AfterConnect(sql::Database& db);

    // Reads the host's hand-over rows of korva.korva_session (names beginning
    // with "*BDE*", in n_value order), deletes them and returns them as
    // parameter lines, each ended by CR LF. A row whose name or value a line
    // cannot hold (a line break, '=' in the name, a value over
    // kMaxValorEntrega) is refused with korva::OptionError and the rows are
    // kept; a failing statement is an sql::SqlError.
    QString LerParametrosSessao();

    // Makes `empresa` the current company of the database session.
    void SetEmpresa(double empresa);

    // Takes the host's session over (what the module's DBSync does after its
    // error handler is in place): closes Database1, binds it to `host` (null:
    // unbound, so it logs in by itself), reads the hand-over rows, unbinds,
    // replaces the whole parameter list by them, binds again and sets the
    // active language from LANGUAGE (1 when missing or not a whole number).
    // Returns that language. Without a handle, a read that finds no rows
    // keeps the list the login was made from. A failure ends the steps where
    // it happens and is raised.
    int AssumirSessao(QSqlDatabase* host);

    const DeploymentSettings& deploymentSettings() const { return settings_; }

private:
    // The hand-over rows as parameter lines (see LerParametrosSessao()), each
    // checked by parametroEntrega(), never joined into one text on the way.
    QStringList lerLinhasEntrega();
    std::unique_ptr<sql::OwnConnection> connectSelf(const sql::ParamList& params);

    DeploymentSettings settings_;
};

} // namespace korva::data
