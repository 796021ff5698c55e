#include "CharacterCount.h"

#include <QTextBoundaryFinder>
#include <limits>

namespace nelvo {

namespace {

struct Walked {
    qsizetype characters = 0;
    // The code unit after the last character walked.
    qsizetype end = 0;
};

// The one place characters are counted: walks at most `limit` grapheme clusters of `text`.
Walked walk(QStringView text, qsizetype limit) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    Walked walked;
    while (walked.characters < limit) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        ++walked.characters;
        walked.end = next;
    }
    return walked;
}

} // namespace

qsizetype characterCount(QStringView text) {
    return walk(text, std::numeric_limits<qsizetype>::max()).characters;
}

QStringView leadingCharacters(QStringView text, qsizetype limit) {
    return text.first(walk(text, limit).end);
}

} // namespace nelvo
