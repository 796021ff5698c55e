#include "CharacterCount.h"

#include <QTextBoundaryFinder>

namespace nelvo {

qsizetype characterCount(QStringView text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QStringView leadingCharacters(QStringView text, qsizetype limit) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype counted = 0;
    while (counted < limit && finder.toNextBoundary() != -1)
        ++counted;
    return counted < limit ? text : text.first(finder.position());
}

} // namespace nelvo
