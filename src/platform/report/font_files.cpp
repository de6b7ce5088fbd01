/*
 * Asks fontconfig for the files of a Qt font's family and orders the one result set in two passes,
 * exact style matches ahead of the rest.
 */
#include "font_files.h"

#include <QRawFont>

#include <fontconfig/fontconfig.h>

namespace korva::report {

std::vector<std::pair<QByteArray, int>> fontFileCandidates(const QRawFont& raw)
{
    const QByteArray family = raw.familyName().toUtf8();
    const QByteArray style = raw.styleName().toUtf8();

    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_STYLE, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    std::vector<std::pair<QByteArray, int>> files;
    if (!set)
        return files;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            FcChar8* st = nullptr;
            int index = 0;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                continue;
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
            const bool sameStyle = FcPatternGetString(set->fonts[i], FC_STYLE, 0, &st) == FcResultMatch
                && style == reinterpret_cast<const char*>(st);
            // Pass 0 takes the files whose first style name equals the font's, pass 1 the others,
            // so an entry with a path is added exactly once. An entry without a style name counts
            // as another style. The path is copied into the QByteArray because its characters
            // belong to the set, which is destroyed below.
            if (sameStyle == (pass == 0))
                files.emplace_back(QByteArray(reinterpret_cast<const char*>(file)), index);
        }
    }
    FcFontSetDestroy(set);
    return files;
}

} // namespace korva::report
