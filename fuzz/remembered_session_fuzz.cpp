// Any text as the remembered session that the host hands back at start-up.
//
// Invariants checked on every input:
// - reading it gives an account record, a device record or an unknown kind, or throws a
//   std::exception, and never crashes;
// - an account record carries a session whose tokens hold no control characters, and the
//   account record written for that session reads back to the same session;
// - the device and unknown kinds carry no session.
#include "core/net/portal_session.h"

#include <cstdint>
#include <cstdlib>
#include <exception>

using namespace korvath;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    RememberedRecord record;
    try {
        record = readRememberedRecord(text);
    } catch (const std::exception &) {
        return 0;
    } catch (...) {
        check(false);
    }
    if (record.kind != RememberedRecord::Kind::Account) {
        check(!record.session);
        return 0;
    }
    check(record.session.has_value());
    const PortalSession &session = *record.session;
    for (const QChar c : QString(session.accessToken() + session.refreshToken()))
        check(c.unicode() >= 0x20 && c.unicode() != 0x7f);
    const RememberedRecord again = readRememberedRecord(QString::fromUtf8(accountRecordText(session)));
    check(again.kind == RememberedRecord::Kind::Account && again.session);
    check(again.session->accessToken() == session.accessToken());
    check(again.session->refreshToken() == session.refreshToken());
    check(again.session->expiresAt() == session.expiresAt());
    return 0;
}
