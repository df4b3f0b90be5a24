// Any bytes as a message of the session channel, read by both ends' codec.
//
// Invariants checked on every input:
// - decoding never crashes, throws or stalls, whatever the bytes (depth and size are bounded);
// - a call that decodes carries only channel values, and encoding it again gives bytes that
//   decode to the very same call (method and arguments);
// - a reply that decodes is of one of the three kinds; a success's value is a channel value
//   and re-encodes to bytes that decode to the same value; an error keeps its code, message
//   and details the same way; empty bytes are "not implemented".
#include "core/channel/method_codec.h"

#include <cstdint>
#include <cstdlib>

using korvath::MethodCall;
using korvath::MethodCodec;
using korvath::MethodReply;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    if (const std::optional<MethodCall> call = MethodCodec::decodeCall(bytes)) {
        check(MethodCodec::isChannelValue(call->arguments));
        const std::optional<MethodCall> again = MethodCodec::decodeCall(MethodCodec::encodeCall(*call));
        check(again.has_value());
        check(again->method == call->method);
        check(again->arguments == call->arguments);
    }

    if (const std::optional<MethodReply> reply = MethodCodec::decodeReply(bytes)) {
        switch (reply->kind) {
        case MethodReply::Kind::Success: {
            check(MethodCodec::isChannelValue(reply->value));
            const std::optional<MethodReply> again = MethodCodec::decodeReply(MethodCodec::encodeSuccess(reply->value));
            check(again && again->kind == MethodReply::Kind::Success && again->value == reply->value);
            break;
        }
        case MethodReply::Kind::Error: {
            check(MethodCodec::isChannelValue(reply->error.details));
            const std::optional<MethodReply> again = MethodCodec::decodeReply(MethodCodec::encodeError(reply->error));
            check(again && again->kind == MethodReply::Kind::Error);
            check(again->error.code == reply->error.code && again->error.message == reply->error.message
                  && again->error.details == reply->error.details);
            break;
        }
        case MethodReply::Kind::NotImplemented:
            check(bytes.isEmpty());
            break;
        }
    } else {
        check(!bytes.isEmpty());
    }
    return 0;
}
