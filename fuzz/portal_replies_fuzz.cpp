// Any bytes as the body of a JSON reply answered 200, read by the request core's envelope
// reader, and any JSON object as the records the client reads (a news post, a category, a
// session).
//
// Invariants checked on every input:
// - the envelope reader returns a value or throws a PortalFailure, nothing else, and never
//   crashes; a failure's text is never empty and is either one of the fixed texts or a server
//   message of at most 250 characters; "outcome unknown" only after a request other than GET
//   and only with the unreadable-reply text; "session ended" only for an endpoint that names
//   the message that ends it (the renewal);
// - an endpoint that replies whole (the catalogue) answers the whole object whenever the body is
//   a JSON object;
// - the record readers either build a record or throw a std::exception;
// - a session that reads well writes itself back as JSON that reads to the same session, its
//   owner key is its "sid" of 32 hexadecimal digits or the whole access token, and its
//   tokens hold no control characters.
#include "core/net/core_endpoints.h"
#include "core/net/news_article.h"
#include "core/net/portal_failure.h"
#include "core/net/portal_session.h"
#include "core/net/reply_envelope.h"
#include "core/net/site_category.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>
#include <exception>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void readEnvelope(const QByteArray &body, const Endpoint &endpoint)
{
    try {
        const QJsonValue data = readReplyEnvelope(body, endpoint);
        if (endpoint.repliesWhole())
            check(data.isObject());
    } catch (const PortalFailure &failure) {
        const QString &text = failure.userMessage();
        check(!text.isEmpty());
        const bool unreadable = text == unreachableReplyText();
        check(unreadable || text == u"اطلاعات تأیید نشد؛ دوباره تلاش کنید."_s || text.size() <= longestServerMessage);
        check(!failure.outcomeUnknown() || (!endpoint.reads() && unreadable));
        check(!failure.sessionEnded() || !endpoint.sessionEndingMessage().isEmpty());
    } catch (...) {
        check(false);
    }
}

void readRecords(const QJsonObject &object)
{
    try {
        (void)NewsArticle::fromJson(object);
    } catch (const std::exception &) {
    }
    try {
        (void)SiteCategory::fromJson(object);
    } catch (const std::exception &) {
    }
    try {
        const PortalSession session = PortalSession::fromJson(object);
        const PortalSession again = PortalSession::fromJson(session.toJson());
        check(again.accessToken() == session.accessToken() && again.refreshToken() == session.refreshToken()
              && again.expiresAt() == session.expiresAt());
        const QJsonObject text = QJsonDocument::fromJson(session.toJsonText()).object();
        check(PortalSession::fromJson(text).accessToken() == session.accessToken());
        static const QRegularExpression sid(u"^[a-fA-F0-9]{32}$"_s);
        const QString owner = session.ownerKey();
        check(owner == session.accessToken() || sid.match(owner).hasMatch());
        for (const QChar c : QString(session.accessToken() + session.refreshToken()))
            check(c.unicode() >= 0x20 && c.unicode() != 0x7f);
        (void)session.permissions();
    } catch (const std::exception &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    readEnvelope(body, core::endpoints::categoryPosts);
    readEnvelope(body, core::endpoints::registration);
    readEnvelope(body, core::endpoints::renewal);
    readEnvelope(body, core::endpoints::videoCatalog);

    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        readRecords(object);
        // The "data" of an envelope is what the records are read from.
        if (object.value(u"data"_s).isObject())
            readRecords(object.value(u"data"_s).toObject());
    }
    return 0;
}
