/*
 * Filters a style attribute down to a fixed set of colour, alignment and direction declarations.
 * safeStyle splits the text at semicolons and hands each piece to styleDeclarationAllowed, which
 * walks it once with an index `i` that the read helpers advance only on success. Nothing is
 * rewritten: a piece is kept as it stands or left out whole, and it passes only when the index
 * reaches its very end.
 */
#include "editorial/safe_style.h"

namespace korvath {

namespace {

bool isStyleSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\v' || u == '\f' || u == '\r';
}

bool isAsciiHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

bool isAsciiAlpha(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// A colour value: "#" and 3 to 8 hexadecimal digits, rgb()/rgba() of digits, dots, commas and
// white space, or a word. Advances `i` past it.
bool readStyleColour(QStringView piece, qsizetype &i)
{
    const qsizetype n = piece.size();
    if (i < n && piece[i] == u'#') {
        qsizetype k = i + 1;
        while (k < n && isAsciiHexDigit(piece[k]))
            ++k;
        const qsizetype digits = k - i - 1;
        if (digits < 3 || digits > 8)
            return false;
        i = k;
        return true;
    }
    // A failed "rgb(" form falls through to the word branch, which stops at the bracket: "rgb(x)"
    // yields the word "rgb" with `i` at "(", and the caller then refuses the piece because text is
    // left over.
    if (piece.sliced(i).startsWith(u"rgb")) {
        qsizetype k = i + 3;
        if (k < n && piece[k] == u'a')
            ++k;
        if (k < n && piece[k] == u'(') {
            ++k;
            const qsizetype start = k;
            auto inside = [](QChar c) {
                return (c.unicode() >= '0' && c.unicode() <= '9') || c == u'.' || c == u',' || isStyleSpace(c);
            };
            while (k < n && inside(piece[k]))
                ++k;
            if (k > start && k < n && piece[k] == u')') {
                i = k + 1;
                return true;
            }
        }
        // Otherwise "rgb…" may still be a plain word.
    }
    qsizetype k = i;
    while (k < n && isAsciiAlpha(piece[k]))
        ++k;
    if (k == i)
        return false;
    i = k;
    return true;
}

// Matches a prefix and does not look at what follows, so the caller must test the next character:
// "colorful: red" matches "color" and then fails on the "f" where a colon is due.
bool readStyleKeyword(QStringView piece, qsizetype &i, std::initializer_list<QStringView> keywords)
{
    for (QStringView keyword : keywords) {
        if (piece.sliced(i).startsWith(keyword)) {
            i += keyword.size();
            return true;
        }
    }
    return false;
}

} // namespace

bool styleDeclarationAllowed(QStringView piece)
{
    const qsizetype n = piece.size();
    qsizetype i = 0;
    auto skipSpace = [&] {
        while (i < n && isStyleSpace(piece[i]))
            ++i;
    };
    skipSpace();
    enum class Property { Colour, Align, Direction } property;
    if (readStyleKeyword(piece, i, {u"background-color", u"color"}))
        property = Property::Colour;
    else if (readStyleKeyword(piece, i, {u"text-align"}))
        property = Property::Align;
    else if (readStyleKeyword(piece, i, {u"direction"}))
        property = Property::Direction;
    else
        return false;
    skipSpace();
    if (i >= n || piece[i] != u':')
        return false;
    ++i;
    skipSpace();
    bool value = false;
    switch (property) {
    case Property::Colour:
        value = readStyleColour(piece, i);
        break;
    case Property::Align:
        value = readStyleKeyword(piece, i, {u"left", u"right", u"center", u"justify"});
        break;
    case Property::Direction:
        value = readStyleKeyword(piece, i, {u"rtl", u"ltr"});
        break;
    }
    if (!value)
        return false;
    skipSpace();
    // Text left after the value refuses the whole piece: "direction: rtl x" stops at the "x".
    return i == n;
}

QString safeStyle(QStringView style)
{
    QString kept;
    bool first = true;
    // A trailing semicolon gives an empty piece, which is refused like an unknown property, so
    // "color: red; top: 0;" comes out as "color: red".
    for (QStringView piece : style.tokenize(u';')) {
        if (!styleDeclarationAllowed(piece))
            continue;
        if (!first)
            kept.append(u';');
        kept.append(piece);
        first = false;
    }
    return kept;
}

} // namespace korvath
