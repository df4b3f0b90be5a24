#include "account/release_note_items.h"

#include <QRegularExpression>

namespace korvath {

using namespace Qt::StringLiterals;

QStringList releaseNoteItems(const QString &notes)
{
    static const QRegularExpression separators(u"[\\r\\n؛;]+"_s);
    static const QRegularExpression marker(u"^(?:[-•●]\\s+|[0-9۰-۹٠-٩]+[.)]\\s+)"_s);
    QStringList items;
    for (const QString &piece : notes.split(separators)) {
        QString item = piece.trimmed();
        const QRegularExpressionMatch match = marker.match(item);
        if (match.hasMatch())
            item = item.mid(match.capturedLength());
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}

} // namespace korvath
