/*
 * Keeps at most one of Qt's catalogues loaded for the life of the object. A language change takes
 * out the old translator before looking for the new one, so a failed load leaves none.
 */
#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace korva::ui {

QtTranslations::QtTranslations(QObject* parent, const QString& folder)
    : QObject(parent), folder_(folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder)
{
}

QtTranslations::~QtTranslations()
{
    remove();
}

QString QtTranslations::catalogueFor(int language)
{
    switch (language) {
    case 1:
        return QStringLiteral("qtbase_pt_BR");
    case 2:
        return QStringLiteral("qtbase_es");
    default:
        return QString();
    }
}

void QtTranslations::remove()
{
    if (!translator_)
        return;
    // The application object may have gone first; the translator then only needs deleting.
    if (QCoreApplication::instance())
        QCoreApplication::removeTranslator(translator_);
    delete translator_;
    translator_ = nullptr;
}

bool QtTranslations::setLanguage(int language)
{
    // Recorded even when the load below fails: language() tells what was asked for.
    language_ = language;
    remove();
    const QString catalogue = catalogueFor(language);
    // English and unknown numbers end here, with the former catalogue already removed.
    if (catalogue.isEmpty())
        return true;
    auto* translator = new QTranslator();
    if (!translator->load(catalogue, folder_)) {
        delete translator;
        qWarning("korva: Qt's catalogue %s is not in %s; Qt's own texts stay in English", qUtf8Printable(catalogue),
                 qUtf8Printable(folder_));
        return false;
    }
    translator_ = translator;
    if (QCoreApplication::instance())
        QCoreApplication::installTranslator(translator_);
    return true;
}

} // namespace korva::ui
