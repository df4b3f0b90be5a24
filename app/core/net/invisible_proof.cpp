#include "core/net/invisible_proof.h"

#include "core/state/clock.h"
#include "core/state/work_under_way.h"
#include "core/net/pbkdf2_sha256.h"
#include "core/net/portal_failure.h"

#include <QByteArray>
#include <QCoroFuture>
#include <QElapsedTimer>
#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Members keep the order in which they arrived: the answer repeats the challenge as sent.
using Json = nlohmann::ordered_json;

constexpr qsizetype kMaxChallengeLength = 8192;
constexpr int kIterations = 1000;
constexpr int kKeyLength = 32;
constexpr quint32 kLastCounter = 511;
constexpr qint64 kTimeLimitMsecs = 20000;
constexpr std::size_t kMaxHexLength = 256;
constexpr qsizetype kMaxPrefixLength = 32;
constexpr int kMaxThreads = 8;
constexpr quint32 kNoCounter = std::numeric_limits<quint32>::max();

[[noreturn]] void fail()
{
    throw PortalFailure(u"تأیید امنیتی ورود انجام نشد؛ دوباره تلاش کنید."_s);
}

const Json *member(const Json &object, const char *name)
{
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

bool absentOrNull(const Json &object, const char *name)
{
    const Json *value = member(object, name);
    return !value || value->is_null();
}

// Value equality: 1000.0 equals 1000, the text "1000" does not.
bool equals(const Json &object, const char *name, const Json &expected)
{
    const Json *value = member(object, name);
    return value && *value == expected;
}

bool isLaterThan(const Json &expiresAtSeconds, qint64 nowMsecs)
{
    if (expiresAtSeconds.is_number_float())
        return expiresAtSeconds.get<double>() * 1000.0 > static_cast<double>(nowMsecs);
    if (expiresAtSeconds.is_number_unsigned()) {
        std::uint64_t msecs = 0;
        if (__builtin_mul_overflow(expiresAtSeconds.get<std::uint64_t>(), std::uint64_t(1000), &msecs))
            return true;
        return nowMsecs < 0 || msecs > static_cast<std::uint64_t>(nowMsecs);
    }
    const std::int64_t seconds = expiresAtSeconds.get<std::int64_t>();
    std::int64_t msecs = 0;
    if (__builtin_mul_overflow(seconds, std::int64_t(1000), &msecs))
        return seconds > 0;
    return msecs > nowMsecs;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whole bytes written as pairs of hexadecimal digits, 1 to 128 bytes.
QByteArray hexBytes(const Json *value)
{
    if (!value || !value->is_string())
        fail();
    const auto &text = value->get_ref<const std::string &>();
    if (text.empty() || text.size() % 2 != 0 || text.size() > kMaxHexLength
        || !std::all_of(text.begin(), text.end(), isHexDigit))
        fail();
    return QByteArray::fromHex(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

QByteArray lowerHexPrefix(const Json *value)
{
    if (!value || !value->is_string())
        fail();
    const QString prefix = QString::fromStdString(value->get_ref<const std::string &>()).toLower();
    if (prefix.isEmpty() || prefix.size() > kMaxPrefixLength)
        fail();
    for (const QChar c : prefix) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            fail();
    }
    return prefix.toLatin1();
}

bool keyStartsWith(const Sha256Digest &key, const QByteArray &prefix)
{
    static constexpr char digits[] = "0123456789abcdef";
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        const unsigned char byte = key[static_cast<std::size_t>(i / 2)];
        if (digits[i % 2 == 0 ? byte >> 4 : byte & 0x0f] != prefix[i])
            return false;
    }
    return true;
}

// Tries counters in rising order on one or more threads and ends with the lowest matching
// counter, exactly as a one-by-one search would: counters are claimed in order, a thread stops
// claiming past a match, and every claimed counter below a match is finished. The time limit
// is tested before each counter; a counter left untried because of it voids any higher match.
// A thread takes a few counters at a time, whose derivations run interleaved.
class CounterSearch
{
public:
    CounterSearch(QByteArray nonce, QByteArray salt, QByteArray prefix, const std::function<qint64()> &elapsed)
        : m_nonce(std::move(nonce)), m_salt(std::move(salt)), m_prefix(std::move(prefix)), m_elapsed(elapsed)
    {
    }

    struct Found
    {
        quint32 counter;
        Sha256Digest key;
    };

    std::optional<Found> run(int threads)
    {
        // Most searches end within the first batch; helper threads only pay off after that.
        if (work(1)) {
            std::vector<std::jthread> helpers;
            for (int i = 1; i < threads; ++i) {
                try {
                    helpers.emplace_back([this] { work(); });
                } catch (const std::system_error &) {
                    break; // fewer threads only make it slower
                }
            }
            work();
        }
        const quint32 best = m_best.load();
        if (best == kNoCounter || m_untried.load() < best)
            return std::nullopt;
        return Found{best, m_keys[best]};
    }

private:
    static constexpr quint32 kBatch = 4;

    // Returns whether it stopped only because it had done the given number of batches.
    bool work(int batches = std::numeric_limits<int>::max())
    {
        for (int batch = 0;; ++batch) {
            if (batch == batches)
                return true;
            const quint32 first = m_next.fetch_add(kBatch);
            if (first > kLastCounter || first > m_best.load())
                return false;
            const quint32 claimed = std::min(kBatch, kLastCounter + 1 - first);
            quint32 started = 0;
            while (started < claimed && m_elapsed() <= kTimeLimitMsecs)
                ++started;
            if (started < claimed)
                lower(m_untried, first + started);
            if (started == 0)
                return false;

            // Each password is the nonce followed by the counter as four big-endian bytes.
            const auto nonceLength = static_cast<std::size_t>(m_nonce.size());
            unsigned char passwords[kBatch][kMaxHexLength / 2 + 4];
            QByteArrayView views[kBatch];
            for (quint32 i = 0; i < started; ++i) {
                const quint32 counter = first + i;
                unsigned char *password = passwords[i];
                std::memcpy(password, m_nonce.constData(), nonceLength);
                password[nonceLength] = static_cast<unsigned char>(counter >> 24);
                password[nonceLength + 1] = static_cast<unsigned char>(counter >> 16);
                password[nonceLength + 2] = static_cast<unsigned char>(counter >> 8);
                password[nonceLength + 3] = static_cast<unsigned char>(counter);
                views[i] = QByteArrayView(password, static_cast<qsizetype>(nonceLength + 4));
            }
            Sha256Digest keys[kBatch];
            pbkdf2Sha256Batch(std::span(views, started), m_salt, kIterations, std::span(keys, started));

            for (quint32 i = 0; i < started; ++i) {
                if (keyStartsWith(keys[i], m_prefix)) {
                    m_keys[first + i] = keys[i];
                    lower(m_best, first + i);
                    return false; // anything this thread claims next is higher
                }
            }
            if (started < claimed)
                return false;
        }
    }

    static void lower(std::atomic<quint32> &value, quint32 candidate)
    {
        quint32 current = value.load();
        while (candidate < current && !value.compare_exchange_weak(current, candidate)) {
        }
    }

    const QByteArray m_nonce;
    const QByteArray m_salt;
    const QByteArray m_prefix;
    const std::function<qint64()> &m_elapsed;
    std::atomic<quint32> m_next{0};
    std::atomic<quint32> m_best{kNoCounter};
    std::atomic<quint32> m_untried{kNoCounter};
    // Written only by the thread that found the counter, read after every thread has joined.
    std::array<Sha256Digest, kLastCounter + 1> m_keys{};
};

int searchThreads(int requested)
{
    if (requested > 0)
        return requested;
    return std::clamp(QThread::idealThreadCount(), 1, kMaxThreads);
}

QString solve(const QString &challenge, const QString &expectedPurpose, const detail::ProofSearchSettings &settings)
{
    if (challenge.size() > kMaxChallengeLength)
        fail();
    const QByteArray utf8 = challenge.toUtf8();
    Json root = Json::parse(utf8.begin(), utf8.end(), nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded() || !root.is_object())
        fail();
    const Json *parameters = member(root, "parameters");
    if (!parameters || !parameters->is_object())
        fail();
    const Json &p = *parameters;

    if (!equals(p, "algorithm", Json("PBKDF2/SHA-256")) || !equals(p, "cost", Json(kIterations))
        || !equals(p, "keyLength", Json(kKeyLength)) || !absentOrNull(p, "memoryCost")
        || !absentOrNull(p, "parallelism"))
        fail();
    const Json *data = member(p, "data");
    if (!data || !data->is_object() || !equals(*data, "purpose", Json(expectedPurpose.toStdString())))
        fail();
    if (!absentOrNull(root, "codeChallenge"))
        fail();
    const Json *expiresAt = member(p, "expiresAt");
    if (!expiresAt || !expiresAt->is_number() || !isLaterThan(*expiresAt, Clock::current().nowMsecs()))
        fail();
    QByteArray nonce = hexBytes(member(p, "nonce"));
    QByteArray salt = hexBytes(member(p, "salt"));
    QByteArray prefix = lowerHexPrefix(member(p, "keyPrefix"));

    QElapsedTimer stopwatch;
    stopwatch.start();
    const std::function<qint64()> elapsed =
        settings.elapsedMsecs ? settings.elapsedMsecs : std::function<qint64()>([&stopwatch] { return stopwatch.elapsed(); });
    CounterSearch search(std::move(nonce), std::move(salt), std::move(prefix), elapsed);
    const std::optional<CounterSearch::Found> found = search.run(searchThreads(settings.threads));
    if (!found)
        fail();

    Json solution = Json::object();
    solution["counter"] = found->counter;
    solution["derivedKey"] = QByteArray(reinterpret_cast<const char *>(found->key.data()), kKeyLength).toHex().toStdString();
    solution["time"] = elapsed();
    // The challenge goes back as decoded: integers stay integers and reals stay reals (1000.0 is
    // written 1000.0), so the server's decoder sees the values it sent in the order it sent them.
    Json answer = Json::object();
    answer["challenge"] = std::move(root);
    answer["solution"] = std::move(solution);
    const std::string text = answer.dump();
    return QString::fromLatin1(QByteArray(text.data(), static_cast<qsizetype>(text.size())).toBase64());
}

// The search threads of the entry points, apart from Qt's shared pool so that a search never
// waits behind unrelated work.
Q_GLOBAL_STATIC(QThreadPool, proofWorkers)

// Runs on the worker. Only the outcome crosses back: the failure is rebuilt on the awaiting side,
// since a QFuture carries only QException-derived exceptions intact.
std::optional<QString> attempt(const QString &challenge, const QString &purpose) noexcept
{
    try {
        return solveLoginProofSync(challenge, purpose);
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<QString> solveOnWorker(QString challenge, QString purpose)
{
    const WorkUnderWay::Scope underWay;
    QFuture<std::optional<QString>> future = QtConcurrent::run(proofWorkers(), &attempt, challenge, purpose);
    const std::optional<QString> answer = co_await future;
    if (!answer)
        fail();
    co_return *answer;
}

} // namespace

int proofSearchesRunning()
{
    return proofWorkers()->activeThreadCount();
}

QString solveLoginProofSync(const QString &challenge, const QString &expectedPurpose)
{
    return detail::solveProofSync(challenge, expectedPurpose, {});
}

QCoro::Task<QString> solveLoginProof(QString challenge)
{
    return solveOnWorker(std::move(challenge), u"password-login"_s);
}

QCoro::Task<QString> solveRegistrationProof(QString challenge)
{
    return solveOnWorker(std::move(challenge), u"registration"_s);
}

QCoro::Task<QString> solveDynamicFormProof(QString challenge, qint64 formId)
{
    return solveOnWorker(std::move(challenge), QString(u"dynamic-form:"_s + QString::number(formId)));
}

QCoro::Task<QString> solveSubmissionDeleteProof(QString challenge, qint64 formId, qint64 submissionId)
{
    return solveOnWorker(std::move(challenge), QString(u"dynamic-form-delete:"_s + QString::number(formId) + u':'
                                                       + QString::number(submissionId)));
}

QCoro::Task<QString> solveInstallationProof(QString challenge, QString ownerDigest)
{
    return solveOnWorker(std::move(challenge), QString(u"installation:"_s + ownerDigest));
}

QCoro::Task<QString> solveNativePushProof(QString challenge, QString suffix)
{
    return solveOnWorker(std::move(challenge), QString(u"native-push:"_s + suffix));
}

namespace detail {

QString solveProofSync(const QString &challenge, const QString &expectedPurpose, const ProofSearchSettings &settings)
{
    try {
        return solve(challenge, expectedPurpose, settings);
    } catch (const PortalFailure &) {
        throw;
    } catch (...) {
        // A decoder or allocation error is one more unusable challenge.
        fail();
    }
}

} // namespace detail

} // namespace korvath
