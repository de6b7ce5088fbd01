/*
 * Holds one language number and signals its changes to whichever windows listen.
 */
#include "language_dispatcher.h"

namespace korva::ui {

LanguageDispatcher::LanguageDispatcher(QObject* parent) : QObject(parent) {}

void LanguageDispatcher::setActiveLanguage(int language)
{
    if (language == active_)
        return;
    // Stored before the signal goes out, so a slot that reads activeLanguage() sees the new
    // number.
    active_ = language;
    emit activeLanguageChanged(language);
}

QStringList LanguageDispatcher::languageNames()
{
    return {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")};
}

} // namespace korva::ui
