#pragma once

#include <QStringView>

namespace nelvo {

// Characters as a reader counts them (grapheme clusters), not UTF-16 code units: the limits on
// pairing links, tokens and the reported computer name are stated in characters.
qsizetype characterCount(QStringView text);

// The first `limit` characters of `text`, counted the same way: a flag or an accented letter is
// never cut in half.
QStringView leadingCharacters(QStringView text, qsizetype limit);

} // namespace nelvo
