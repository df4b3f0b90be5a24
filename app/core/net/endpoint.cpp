#include "core/net/endpoint.h"

#include <stdexcept>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Every endpoint's path follows the API's prefix, written here alone.
const QString apiPrefix = u"/api/v1.0/"_s;

} // namespace

QString Endpoint::prefixedPath(const QStringList &values) const
{
    if (values.size() != m_slots)
        throw std::logic_error("the values do not fit the endpoint's slots");
    QStringList segments = actionText().split(u'/');
    qsizetype next = 0;
    for (QString &segment : segments) {
        if (segment.startsWith(u'{'))
            segment = QString::fromLatin1(QUrl::toPercentEncoding(values.at(next++)));
    }
    return apiPrefix + segments.join(u'/');
}

QUrl Endpoint::address(const QUrl &origin, const std::optional<QueryItems> &query) const
{
    QUrl url = origin.resolved(QUrl(prefixedPath({})));
    if (query) {
        // Encoded by hand: QUrlQuery would leave "+" and "%" ambiguous for the server.
        QByteArray encoded;
        for (const auto &[key, value] : *query) {
            if (!encoded.isEmpty())
                encoded += '&';
            encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }
    return url;
}

QUrl Endpoint::filledAddress(const QUrl &origin, const QStringList &values) const
{
    return origin.resolved(QUrl(prefixedPath(values)));
}

} // namespace korvath
