#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <cstddef>
#include <optional>

namespace korvath {

// A query's items, in the order they go out.
using QueryItems = QList<QPair<QString, QString>>;

// One endpoint of the portal's API, described once and named at every call.
//
// Each area keeps the endpoints it calls in one header, `<area>/<area>_endpoints.h`, one
// constant each in the namespace `korvath::<area>::endpoints`:
//
//     namespace korvath::news::endpoints {
//     inline constexpr Endpoint postList = Endpoint::post(u"Post/GetPostList");
//     inline constexpr Endpoint comments = Endpoint::post(u"Comment/GetComments");
//     inline constexpr Endpoint surveys = Endpoint::get(u"Survey/GetAllSiteSurveys").signedInIfAny();
//     }
//
// A call site names the endpoint and gives only what goes with it:
//
//     const QJsonValue data = co_await m_client->read(news::endpoints::postList, body);
//
// The description decides how the request goes:
// - the method: get, post, put or del; a post marked onlyReads() is a read sent as POST (a
//   401 renews the session and repeats it once, and its failure never leaves the outcome
//   unknown), any other post or put is a write, never repeated;
// - the session: none by default; signedIn() refuses at once while signed out;
//   signedInIfAny() goes signed in when a session stands at the call, anonymously otherwise;
// - where the callers rely on it, what the reply's data is: replyObject() or replyList();
//   anything else then fails as a malformed reply does (std::runtime_error). A caller that
//   shows a text of its own for a wrong reply leaves the shape open and keeps its own check;
// - what the few endpoints with rules of their own need: withPredictionIdentity() sends the
//   device's prediction identity along, withBrowserId() in the body too; replyCappedAt() lets
//   a reply grow past the usual 2 MiB; mayBePicture() lets a download be a picture besides a
//   document; wholeReply() takes the reply's whole object instead of its envelope's data;
//   endsSessionOn() names the server's message that ends the session; repliesReceipt() says
//   a save answers with the saved record's receipt, which the caller checks.
//
// The call only says what is sent and received: PortalClient::read(endpoint[, query]) for GET,
// read or submit(endpoint, body) for a JSON object, readOrdered or submitOrdered(endpoint,
// text) for a body whose member order matters, deleteResource, submitQuery and
// downloadResource(endpoint, query). A body goes with post and put, never with get or del.
//
// An endpoint that several areas call lives in the lowest floor they share (core's own in
// core/net/core_endpoints.h); one a page picks from data (a fixture category, a settings
// section, a register) comes from a table that holds Endpoints, never paths built from text.
// Endpoints are made while compiling only: the path is a literal "Area/Action", perhaps
// followed by more segments; a segment "{name}" is a slot that the call fills (a template's
// address). Only address() knows the API's prefix.
class Endpoint
{
public:
    enum class Method { Get, Post, Put, Delete };
    enum class Session { None, Required, IfAny };
    enum class Shape { Any, Object, List };
    // The pictures a download may be besides a document (a PDF or a spreadsheet).
    enum Picture : unsigned { Png = 1, Jpeg = 2, WebP = 4 };

    template<std::size_t N>
    static consteval Endpoint get(const char16_t (&path)[N])
    {
        return Endpoint(path, N - 1, Method::Get);
    }
    template<std::size_t N>
    static consteval Endpoint post(const char16_t (&path)[N])
    {
        return Endpoint(path, N - 1, Method::Post);
    }
    template<std::size_t N>
    static consteval Endpoint put(const char16_t (&path)[N])
    {
        return Endpoint(path, N - 1, Method::Put);
    }
    template<std::size_t N>
    static consteval Endpoint del(const char16_t (&path)[N])
    {
        return Endpoint(path, N - 1, Method::Delete);
    }

    consteval Endpoint signedIn() const { return withSession(Session::Required); }
    consteval Endpoint signedInIfAny() const { return withSession(Session::IfAny); }
    consteval Endpoint onlyReads() const
    {
        if (m_method != Method::Post)
            throw "only a post is marked as a read: a get reads anyway";
        Endpoint marked = *this;
        marked.m_reads = true;
        return marked;
    }
    consteval Endpoint replyObject() const { return withShape(Shape::Object); }
    consteval Endpoint replyList() const { return withShape(Shape::List); }

    // The device's prediction identity goes with the request ("X-Prediction-Client"); without
    // one the request never leaves.
    consteval Endpoint withPredictionIdentity() const
    {
        Endpoint marked = *this;
        marked.m_predictionIdentity = true;
        return marked;
    }
    // The prediction identity goes as above, and in the JSON body as "browserId".
    consteval Endpoint withBrowserId() const
    {
        if (!takesBody())
            throw "a browser id goes in a body: only a post or a put has one";
        Endpoint marked = withPredictionIdentity();
        marked.m_browserId = true;
        return marked;
    }
    // Its JSON reply may be as large as this (2 MiB otherwise).
    consteval Endpoint replyCappedAt(qint64 bytes) const
    {
        if (bytes <= 0)
            throw "a cap is a size";
        Endpoint capped = *this;
        capped.m_replyCap = bytes;
        return capped;
    }
    // Its download may also be one of these pictures (Png | Jpeg …), none larger than
    // `largest` bytes when that is given.
    consteval Endpoint mayBePicture(unsigned pictures, qint64 largest = 0) const
    {
        if (pictures == 0 || (pictures & ~unsigned(Png | Jpeg | WebP)) != 0 || largest < 0)
            throw "pictures are Png, Jpeg or WebP, at most a size";
        Endpoint marked = *this;
        marked.m_pictures = pictures;
        marked.m_largestPicture = largest;
        return marked;
    }
    // Its reply is the whole object: no envelope around the data.
    consteval Endpoint wholeReply() const
    {
        Endpoint marked = *this;
        marked.m_wholeReply = true;
        return marked;
    }
    // A save whose reply is the saved record's receipt: the id it was sent with and a new
    // version. A caller that checks receipts takes any other reply as an unknown outcome.
    consteval Endpoint repliesReceipt() const
    {
        if (!takesBody())
            throw "a receipt answers a save: only a post or a put makes one";
        Endpoint marked = *this;
        marked.m_receipt = true;
        return marked;
    }
    // The server's failure with this message ends the session (its joiners aside).
    template<std::size_t N>
    consteval Endpoint endsSessionOn(const char16_t (&message)[N]) const
    {
        if (N < 2)
            throw "a message that ends the session says something";
        Endpoint marked = *this;
        marked.m_sessionEnding = message;
        marked.m_sessionEndingLength = qsizetype(N - 1);
        return marked;
    }

    // "Area/Action…" as described, without the API's prefix; it lives as long as the program.
    constexpr QStringView action() const { return QStringView(m_path, m_length); }
    QString actionText() const { return QString::fromRawData(reinterpret_cast<const QChar *>(m_path), m_length); }
    constexpr Method method() const { return m_method; }
    QByteArray verb() const
    {
        switch (m_method) {
        case Method::Get:
            return QByteArrayLiteral("GET");
        case Method::Post:
            return QByteArrayLiteral("POST");
        case Method::Put:
            return QByteArrayLiteral("PUT");
        case Method::Delete:
            return QByteArrayLiteral("DELETE");
        }
        Q_UNREACHABLE();
        return QByteArray();
    }
    constexpr Session session() const { return m_session; }
    constexpr Shape shape() const { return m_shape; }
    // Nothing it does can have been applied: a get, or a post marked onlyReads().
    constexpr bool reads() const { return m_method == Method::Get || m_reads; }
    constexpr bool takesBody() const { return m_method == Method::Post || m_method == Method::Put; }

    constexpr bool carriesPredictionIdentity() const { return m_predictionIdentity; }
    constexpr bool carriesBrowserId() const { return m_browserId; }
    // The cap replyCappedAt() set, or none.
    constexpr std::optional<qint64> replyCap() const
    {
        return m_replyCap > 0 ? std::optional<qint64>(m_replyCap) : std::nullopt;
    }
    // Whether a download of this type and size is one of the pictures mayBePicture() allows.
    bool takesPicture(QByteArrayView mimeType, qint64 size) const
    {
        const unsigned picture = mimeType == "image/png" ? Png
            : mimeType == "image/jpeg"                    ? Jpeg
            : mimeType == "image/webp"                    ? WebP
                                                          : 0U;
        return (m_pictures & picture) != 0 && (m_largestPicture == 0 || size <= m_largestPicture);
    }
    constexpr bool repliesWhole() const { return m_wholeReply; }
    // Whether repliesReceipt() marked it.
    constexpr bool givesReceipt() const { return m_receipt; }
    // The message endsSessionOn() named; empty for none.
    constexpr QStringView sessionEndingMessage() const { return QStringView(m_sessionEnding, m_sessionEndingLength); }

    // Where it is on the API's origin: the API's prefix, its path, and the query when one goes
    // with it (one present but empty adds nothing), encoded by hand: QUrlQuery would leave
    // "+" and "%" ambiguous for the server. A template has no address without its slots
    // (std::logic_error).
    QUrl address(const QUrl &origin, const std::optional<QueryItems> &query = std::nullopt) const;
    // A template's address: each slot of its path filled, in order, with one of `values` as
    // one percent-encoded segment; values that do not fit its slots are the caller's mistake
    // (std::logic_error).
    QUrl filledAddress(const QUrl &origin, const QStringList &values) const;

private:
    consteval Endpoint(const char16_t *path, std::size_t length, Method method)
        : m_path(path), m_length(qsizetype(length)), m_method(method)
    {
        // "Area/Action" of letters and digits, then "/segment"s of letters and digits or
        // "/{name}" slots.
        std::size_t segments = 0;
        std::size_t start = 0;
        for (std::size_t at = 0; at <= length; ++at) {
            if (at < length && path[at] != u'/')
                continue;
            checkSegment(path + start, at - start, segments);
            if (at - start >= 2 && path[start] == u'{')
                ++m_slots;
            ++segments;
            start = at + 1;
        }
        if (segments < 2)
            throw "a path is \"Area/Action\"";
    }

    static consteval void checkSegment(const char16_t *segment, std::size_t length, std::size_t index)
    {
        if (length == 0)
            throw "a path has no empty segment";
        const bool slot = index >= 2 && segment[0] == u'{' && segment[length - 1] == u'}';
        if (slot && length == 2)
            throw "a slot has a name";
        for (std::size_t at = slot ? 1 : 0; at < (slot ? length - 1 : length); ++at) {
            const char16_t c = segment[at];
            if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
                throw "a path holds letters and digits between its slashes, or a slot \"{name}\" past \"Area/Action\"";
        }
    }

    consteval Endpoint withSession(Session session) const
    {
        Endpoint changed = *this;
        changed.m_session = session;
        return changed;
    }
    consteval Endpoint withShape(Shape shape) const
    {
        Endpoint changed = *this;
        changed.m_shape = shape;
        return changed;
    }

    // The path with its slots filled, after the API's prefix.
    QString prefixedPath(const QStringList &values) const;

    const char16_t *m_path;
    qsizetype m_length;
    Method m_method;
    Session m_session = Session::None;
    Shape m_shape = Shape::Any;
    bool m_reads = false;
    bool m_predictionIdentity = false;
    bool m_browserId = false;
    bool m_wholeReply = false;
    bool m_receipt = false;
    qint64 m_replyCap = 0;
    unsigned m_pictures = 0;
    qint64 m_largestPicture = 0;
    const char16_t *m_sessionEnding = nullptr;
    qsizetype m_sessionEndingLength = 0;
    qsizetype m_slots = 0;
};

} // namespace korvath
