#pragma once

#include <QStringView>

namespace nelvo {

// Characters as a reader counts them (grapheme clusters), not UTF-16 code units: the limits on
// pairing links, tokens and the reported computer name are stated in characters.
qsizetype characterCount(QStringView text);

// How many UTF-16 code units the first `limit` characters of `text` take (all of them when it has
// fewer): where to cut it without splitting a character.
qsizetype leadingCharactersSize(QStringView text, qsizetype limit);

} // namespace nelvo
