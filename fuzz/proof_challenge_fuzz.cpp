// Any text as the server's proof-of-work challenge, given to the solver as the sign-in does.
//
// Invariants checked on every input:
// - the solver answers or throws a PortalFailure with its one text, nothing else, and never
//   crashes; the search is cut short after a few counters so that every input is quick;
// - an answer is Base64 of a JSON object holding the challenge exactly as it was given (as
//   decoded JSON) and a solution with a whole counter, a derived key of 64 hexadecimal digits
//   that begins with the challenge's key prefix, and a time.
#include "core/net/invisible_proof.h"
#include "core/net/portal_failure.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {

using Json = nlohmann::json;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool lowerHex(const std::string &text)
{
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString challenge = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // Past a few counters the time limit has passed: the search ends at once.
    std::atomic<int> calls{0};
    korvath::detail::ProofSearchSettings settings;
    settings.threads = 1;
    settings.elapsedMsecs = [&calls] { return calls.fetch_add(1) < 8 ? qint64(0) : qint64(1) << 40; };
    QString answer;
    try {
        answer = korvath::detail::solveProofSync(challenge, QStringLiteral("password-login"), settings);
    } catch (const korvath::PortalFailure &failure) {
        check(!failure.userMessage().isEmpty());
        check(!failure.outcomeUnknown() && !failure.sessionEnded());
        return 0;
    } catch (...) {
        check(false);
    }
    const auto decoded = QByteArray::fromBase64Encoding(answer.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    check(bool(decoded));
    const Json packed = Json::parse(decoded.decoded.toStdString(), nullptr, false);
    check(packed.is_object() && packed.contains("challenge") && packed.contains("solution"));
    const QByteArray given = challenge.toUtf8();
    check(packed["challenge"] == Json::parse(given.begin(), given.end(), nullptr, false));
    const Json &solution = packed["solution"];
    check(solution["counter"].is_number_unsigned());
    const std::string key = solution["derivedKey"].get<std::string>();
    check(key.size() == 64 && lowerHex(key));
    const Json &prefix = packed["challenge"]["parameters"]["keyPrefix"];
    if (prefix.is_string()) {
        std::string wanted = prefix.get<std::string>();
        for (char &c : wanted)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        check(key.compare(0, wanted.size(), wanted) == 0);
    }
    check(solution["time"].is_number());
    return 0;
}
