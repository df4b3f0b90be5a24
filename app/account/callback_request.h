#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace korvath {

// One HTTP/1.1 request head as the provider sign-in callback reads it. The reader is strict
// and small: request line and header lines end in CR LF, header names are tokens, no folded
// lines, no control characters, no body; every Host header is kept, so that a repeated one is
// seen (a general server would merge or hide it).
struct CallbackRequest
{
    QByteArray method;
    QByteArray target;
    QList<QByteArray> hosts;
};

struct CallbackHead
{
    enum class Status {
        Incomplete, // the empty line that ends the head has not arrived yet
        Complete,
        Invalid,    // not a head this server answers with anything but 400
    };
    Status status = Status::Incomplete;
    CallbackRequest request;
};

// Reads the head at the start of the buffer. A head (or an incomplete one) longer than
// `limit` bytes is invalid.
CallbackHead readCallbackHead(const QByteArray &buffer, qsizetype limit = 8192);

// The ticket of a callback that is exactly "GET <path>?ticket=<43 Base64url characters>" with
// exactly one Host header equal to `host`; none for anything else.
std::optional<QString> callbackTicket(const CallbackRequest &request, const QByteArray &host, const QByteArray &path);

} // namespace korvath
