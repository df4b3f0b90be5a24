// The checks of a file to save, apart from the host call so they can be fuzzed alone.
#include "corporate/corporate_private_files.h"

#include <QRegularExpression>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> corporateSaveExtension(const QString &mimeType)
{
    if (mimeType == u"application/pdf"_s)
        return u"pdf"_s;
    if (mimeType == u"image/png"_s)
        return u"png"_s;
    if (mimeType == u"image/jpeg"_s)
        return u"jpg"_s;
    if (mimeType == u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s)
        return u"xlsx"_s;
    return std::nullopt;
}

} // namespace

std::optional<QString> corporateSaveName(qint64 size, const QString &id, const QString &mimeType)
{
    // Ends at the text's very end: a final line break is no id character.
    static const QRegularExpression idPattern(u"\\A[a-zA-Z0-9-]+\\z"_s);
    const std::optional<QString> extension = corporateSaveExtension(mimeType);
    if (!extension || size < 1 || size > corporateSavedLimit || !idPattern.match(id).hasMatch())
        return std::nullopt;
    return u"korvath-corporate-"_s + id + u'.' + *extension;
}

} // namespace korvath
