#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstddef>

namespace korvath {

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
//   shows a text of its own for a wrong reply leaves the shape open and keeps its own check.
//
// The call only says what is sent and received: PortalClient::read(endpoint[, query]) for GET,
// read or submit(endpoint, body) for a JSON object, readOrdered or submitOrdered(endpoint,
// text) for a body whose member order matters, deleteResource, submitQuery and
// downloadResource(endpoint, query). A body goes with post and put, never with get or del.
//
// An endpoint that several areas call lives in the lowest floor they share (core's own in
// core/net/core_endpoints.h); one a page picks from data (a fixture category, a settings
// section, a register) comes from a table that holds Endpoints, never paths built from text.
// Endpoints are made while compiling only: the action is a literal "Area/Action".
class Endpoint
{
public:
    enum class Method { Get, Post, Put, Delete };
    enum class Session { None, Required, IfAny };
    enum class Shape { Any, Object, List };

    template<std::size_t N>
    static consteval Endpoint get(const char16_t (&action)[N])
    {
        return Endpoint(action, N - 1, Method::Get);
    }
    template<std::size_t N>
    static consteval Endpoint post(const char16_t (&action)[N])
    {
        return Endpoint(action, N - 1, Method::Post);
    }
    template<std::size_t N>
    static consteval Endpoint put(const char16_t (&action)[N])
    {
        return Endpoint(action, N - 1, Method::Put);
    }
    template<std::size_t N>
    static consteval Endpoint del(const char16_t (&action)[N])
    {
        return Endpoint(action, N - 1, Method::Delete);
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

    // "Area/Action", without the API's prefix; it lives as long as the program.
    constexpr QStringView action() const { return QStringView(m_action, m_length); }
    QString actionText() const { return QString::fromRawData(reinterpret_cast<const QChar *>(m_action), m_length); }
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

private:
    consteval Endpoint(const char16_t *action, std::size_t length, Method method)
        : m_action(action), m_length(qsizetype(length)), m_method(method)
    {
        // "Area/Action": letters and digits on both sides of one slash.
        std::size_t slash = 0;
        for (std::size_t at = 0; at < length; ++at) {
            const char16_t c = action[at];
            if (c == u'/') {
                if (slash != 0 || at == 0)
                    throw "an action is \"Area/Action\"";
                slash = at;
            } else if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))) {
                throw "an action holds letters and digits around its slash";
            }
        }
        if (slash == 0 || slash + 1 == length)
            throw "an action is \"Area/Action\"";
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

    const char16_t *m_action;
    qsizetype m_length;
    Method m_method;
    Session m_session = Session::None;
    Shape m_shape = Shape::Any;
    bool m_reads = false;
};

} // namespace korvath
