#include "core/kit/loading_label.h"

namespace korvath {

QString loadingLabel(const QString &label)
{
    // Scanned from the end by hand: a regular expression with nested repeats backtracks badly on
    // long runs of dots in hostile text.
    const QString text = label.trimmed();
    qsizetype end = text.size();
    for (;;) {
        qsizetype at = end;
        while (at > 0 && text.at(at - 1).isSpace())
            --at;
        if (at > 0 && text.at(at - 1) == QChar(0x2026)) {
            end = at - 1;
            continue;
        }
        qsizetype dots = 0;
        while (at - dots > 0 && text.at(at - dots - 1) == u'.')
            ++dots;
        if (dots >= 3) {
            end = at - dots;
            continue;
        }
        break;
    }
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

Qt::LayoutDirection loadingTextDirection(const QString &label)
{
    for (const QChar c : label) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
            return Qt::LeftToRight;
        if ((u >= 0x0621 && u <= 0x064A) || (u >= 0x0671 && u <= 0x06D3))
            return Qt::RightToLeft;
    }
    return Qt::RightToLeft;
}

} // namespace korvath
