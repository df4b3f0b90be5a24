// Any bytes as what the account area reads from outside: the provider callback's HTTP head
// (from whatever connects to the loopback port) and the server's small JSON replies.
// Invariants:
// - readCallbackHead never crashes; a complete head has a method, a target and no body;
//   anything longer than the limit before its end is invalid, never incomplete;
// - callbackTicket accepts only "GET <path>?ticket=<43 Base64url characters>" with exactly one
//   Host header equal to the expected one;
// - enabledSignInProviders gives a subsequence of ("google", "yahoo");
// - registrationCode gives a length from 4 to 10 and waits from 0 to 86,400 s;
// - passwordSetupToken is never empty;
// - a history event always has one of the three titles and a label, and a time only in the
//   form "hh:mm:ss" (Persian digits); a profile with a foreign country code is always locked.
#include "account/account_replies.h"
#include "account/callback_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

const QByteArray fuzzHost = "127.0.0.1:43210";
const QByteArray fuzzPath = "/oauth/callback/AbCdEfGhIjKlMnOpQrStUvWxYz0123456789-_AbCdE";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const korvath::CallbackHead head = korvath::readCallbackHead(bytes, 1024);
    if (head.status == korvath::CallbackHead::Status::Incomplete)
        check(bytes.size() <= 1024 && !bytes.contains("\r\n\r\n"));
    if (head.status == korvath::CallbackHead::Status::Complete) {
        check(!head.request.method.isEmpty() && !head.request.target.isEmpty());
        const std::optional<QString> ticket = korvath::callbackTicket(head.request, fuzzHost, fuzzPath);
        if (ticket) {
            check(head.request.method == "GET");
            check(head.request.hosts.size() == 1 && head.request.hosts.first() == fuzzHost);
            check(head.request.target == fuzzPath + "?ticket=" + ticket->toLatin1());
            check(ticket->size() == 43);
            for (const QChar c : *ticket)
                check(c.isLetterOrNumber() || c == u'-' || c == u'_');
        }
    }

    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    const QStringList providers = korvath::enabledSignInProviders(value);
    check(providers.size() <= 2);
    if (providers.size() == 2)
        check(providers.first() == u"google"_s && providers.last() == u"yahoo"_s);
    for (const QString &provider : providers)
        check(provider == u"google"_s || provider == u"yahoo"_s);
    if (const std::optional<korvath::RegistrationCode> code = korvath::registrationCode(value)) {
        check(code->length >= 4 && code->length <= 10);
        check(code->expirySeconds >= 0 && code->expirySeconds <= 86400);
        check(code->resendSeconds >= 0 && code->resendSeconds <= 86400);
    }
    if (const std::optional<QString> token = korvath::passwordSetupToken(value))
        check(!token->isEmpty());
    if (!document.isObject())
        check(!korvath::registrationMethods(value));
    if (document.isObject()) {
        const korvath::AccountHistoryEntry entry = korvath::AccountHistoryEntry::of(document.object());
        check(entry.title == u"ورود به حساب"_s || entry.title == u"خروج از حساب"_s || entry.title == u"بازگشت به حساب"_s);
        check(!entry.application.isEmpty());
        check(entry.time.isEmpty() || entry.time.size() == 8);
        korvath::profileMobileLocked(document.object());
        QJsonObject foreign = document.object();
        foreign.insert(u"countryCode"_s, u"+44"_s);
        check(korvath::profileMobileLocked(foreign));
    }
    return 0;
}
