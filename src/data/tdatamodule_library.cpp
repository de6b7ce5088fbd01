#include "tdatamodule_library.h"

#include "entrega_sessao.h"
#include "query_helpers.h"
#include "session_parameters.h"
#include "suite_session.h"

#include <platform/sql/query.h>
#include <platform/sql/sql_error.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QtGlobal>

namespace korva::data {

TDataModule_Library::TDataModule_Library(QObject* parent, DataModuleOptions options)
    : QObject(parent),
      siLangDispatcher_Main(new ui::LanguageDispatcher(this)),
      Database1(new sql::Database(QStringLiteral("Data_Base"), this)),
      cxLocalizer(new ui::IniTranslator(this)),
      qtTranslations(new ui::QtTranslations(this)),
      settings_(options.settings ? *options.settings : DeploymentSettings::load())
{
    setObjectName(QStringLiteral("DataModule_Library"));
    siLangDispatcher_Main->setObjectName(QStringLiteral("siLangDispatcher_Main"));
    Database1->setObjectName(QStringLiteral("Database1"));
    cxLocalizer->setObjectName(QStringLiteral("cxLocalizer"));
    qtTranslations->setObjectName(QStringLiteral("qtTranslations"));
    qtTranslations->setLanguage(siLangDispatcher_Main->activeLanguage());
    connect(siLangDispatcher_Main, &ui::LanguageDispatcher::activeLanguageChanged, qtTranslations, [this](int language) {
        qtTranslations->setLanguage(language);
        // The translation file's texts stay above Qt's catalogue (the one
        // installed last is asked first).
        if (cxLocalizer->isActive()) {
            cxLocalizer->setActive(false);
            cxLocalizer->setActive(true);
        }
    });

    Database1->params().setLines(designDefaultParameters(settings_));
    Database1->setConnector([this](const sql::ParamList& params) { return connectSelf(params); });
    Database1->setAfterConnect([this](sql::Database& db) { Database1AfterConnect(db); });

    DataModuleCreate(options.executableFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                        : options.executableFolder,
                     options.systemFolder.isEmpty() ? QString::fromLatin1(kSystemTranslationFolder)
                                                    : options.systemFolder);
}

TDataModule_Library::~TDataModule_Library()
{
    cxLocalizer->setActive(false);
    Database1->close();
}

void TDataModule_Library::DataModuleCreate(const QString& folder, const QString& systemFolder)
{
    QString path = QDir(folder).filePath(translationFileName());
    if (!QFileInfo::exists(path)) {
        if (systemFolder.isEmpty())
            return;
        path = QDir(systemFolder).filePath(translationFileName());
        if (!QFileInfo::exists(path))
            return;
    }
    QString error;
    if (!cxLocalizer->loadIni(path, &error)) {
        qWarning("korva: the translation file %s cannot be read (%s); the built-in texts stay",
                 qUtf8Printable(QDir::toNativeSeparators(path)), qUtf8Printable(error));
        return;
    }
    cxLocalizer->selectLanguage(1);
    cxLocalizer->setActive(true);
}

std::unique_ptr<sql::OwnConnection> TDataModule_Library::connectSelf(const sql::ParamList& params)
{
    // A suite session like any other, handed to Database1. Server, user and
    // password reach the driver as separate values, never joined into one
    // text that a value could add keys to.
    return std::make_unique<SuiteSession>(selfConnectionUrl(params));
}

void TDataModule_Library::Database1AfterConnect(sql::Database& db)
{
    if (settings_.rolePassword.isEmpty())
        throw OptionError(QStringLiteral(
            "A senha do papel KORVA_USER não está configurada (role/password do arquivo de configuração ou KORVA_ROLE_PASSWORD)."));
    {
        sql::Query q(db);
        q.setSql(QStringLiteral("select habilitar_papel(:senha) from dual"));
        q.bindValue(QStringLiteral("senha"), settings_.rolePassword);
        q.open();
    }
    if (db.backend() == sql::Backend::PostgreSQL) {
        // A utility statement: PostgreSQL cannot prepare it, so it goes as it is.
        QSqlQuery q(db.connection());
        if (!q.exec(QStringLiteral("SET ROLE korva_user")))
            throw sql::SqlError::from(QStringLiteral("Não foi possível assumir o papel KORVA_USER"), q.lastError());
    }
    {
        sql::Query q(db);
        q.setSql(QStringLiteral("select set_nls_parameters() from dual"));
        q.open();
    }
    data::SetEmpresa(db, defaultCompanyFromParameters(db.params()));
}

QStringList TDataModule_Library::lerLinhasEntrega()
{
    return lerLinhasEntregaSessao(*Database1);
}

QString TDataModule_Library::LerParametrosSessao()
{
    return sql::ParamList(lerLinhasEntrega()).text();
}

void TDataModule_Library::SetEmpresa(double empresa)
{
    data::SetEmpresa(*Database1, empresa);
}

int TDataModule_Library::AssumirSessao(QSqlDatabase* host)
{
    // Close: a bound database only lets go of the host's connection.
    Database1->close();
    // Bind, read and delete the hand-over rows, unbind, take them as the
    // whole parameter list, bind again. Without a handle the database stays
    // unbound, so the reader runs over a login of the module's own (made from
    // the parameter list it has), which unbinding closes again.
    Database1->bind(host);
    const QStringList lines = lerLinhasEntrega();
    Database1->bind(nullptr);
    // The session table belongs to its connection: a login of the module's
    // own that found no rows keeps the parameters it was made from, or the
    // next query could not log in again.
    if (host || !lines.isEmpty())
        Database1->params().setLines(lines);
    Database1->bind(host);
    const int language = languageFromParameters(Database1->params());
    siLangDispatcher_Main->setActiveLanguage(language);
    return language;
}

} // namespace korva::data
