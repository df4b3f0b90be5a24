#include "core/text/whole_characters.h"

#include <QTextBoundaryFinder>

namespace korvath {

namespace {

// Whether a place in a text ends a character depends on the text before it and the character
// after it (a pair of code units at most): this much past the place is read.
constexpr qsizetype boundaryLookahead = 4;
constexpr char16_t nonJoiner = 0x200C;

bool insidePair(QStringView text, qsizetype at)
{
    return at > 0 && at < text.size() && text[at - 1].isHighSurrogate() && text[at].isLowSurrogate();
}

} // namespace

qsizetype characterStart(QStringView text, qsizetype at)
{
    if (at <= 0)
        return 0;
    if (at >= text.size())
        return text.size();
    // Only what decides the place is read: a long text is never read whole.
    const QStringView read = text.left(qMin(text.size(), at + boundaryLookahead));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, read.data(), read.size());
    finder.setPosition(at);
    const qsizetype start = finder.isAtBoundary() ? at : finder.toPreviousBoundary();
    // Qt finds a boundary inside a pair of units whose character it does not know (one not yet
    // assigned): the pair stays whole all the same.
    return insidePair(text, start) ? characterStart(text, start - 1) : start;
}

qsizetype withoutTrailingJoiner(QStringView text, qsizetype at)
{
    while (at > 0 && at < text.size() && text[at - 1] == nonJoiner)
        --at;
    return at;
}

qsizetype wholeCharactersEnd(QStringView text, qsizetype units)
{
    if (units >= text.size())
        return text.size();
    return withoutTrailingJoiner(text, characterStart(text, qMax<qsizetype>(0, units)));
}

qsizetype wholeCharactersEndByCount(QStringView text, qsizetype count)
{
    if (count >= text.size())
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype end = 0;
    for (; count > 0; --count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return withoutTrailingJoiner(text, characterStart(text, end));
}

QString wholeCharactersLeft(const QString &text, qsizetype units)
{
    return text.left(wholeCharactersEnd(text, units));
}

} // namespace korvath
