/*
 * Decides whether bytes, name and MIME type may be exported together, taking the extension from
 * the name and holding the MIME type to it.
 */
#include "sports/sports_file_rule.h"

#include <QRegularExpression>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 sportsMostBytes = 33554432;

} // namespace

bool sportsExportAllowed(const QByteArray &bytes, const QString &fileName, const QString &mimeType)
{
    // \z matches at the very end, where $ would also let a trailing newline through.
    static const QRegularExpression name(u"^korvath-[a-zA-Z0-9-]+\\.(png|ics)\\z"_s);
    const QRegularExpressionMatch match = name.match(fileName);
    if (!match.hasMatch() || bytes.isEmpty() || bytes.size() > sportsMostBytes)
        return false;
    const QString extension = match.captured(1);
    return (extension == u"png"_s && mimeType == u"image/png"_s) || (extension == u"ics"_s && mimeType == u"text/calendar"_s);
}

} // namespace korvath
