#pragma once

#include <QByteArray>
#include <utility>
#include <vector>

class QRawFont;

namespace korva::report {

// The font files fontconfig lists for the family of one of Qt's fonts, as
// (path, face index) pairs: files of the same style name first, then the
// family's others. A PDF renderer opens them in turn and keeps the first one
// that is the very file Qt shaped with (same 'head' table), so that the glyph
// indexes the shaper gave mean the same glyphs.
std::vector<std::pair<QByteArray, int>> fontFileCandidates(const QRawFont& raw);

} // namespace korva::report
