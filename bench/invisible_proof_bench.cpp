// Times the proof-of-work key derivation against OpenSSL and whole searches. Run it pinned to
// one idle core (taskset -c N) for steady figures; the whole-search lines with more than one
// thread then share that core and only show the overhead of the threads.

#include "core/state/clock.h"
#include "core/net/invisible_proof.h"
#include "core/net/pbkdf2_sha256.h"
#include "core/net/portal_failure.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QThread>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kIterations = 1000;
constexpr int kRounds = 5;

QByteArray randomBytes(QRandomGenerator &random, int size)
{
    QByteArray bytes(size, '\0');
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// Median over rounds of the mean microseconds per call.
double microsecondsPerCall(int calls, const std::function<void(int)> &call)
{
    std::vector<double> rounds;
    call(0); // warm up
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i)
            call(i);
        rounds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

// Keeps results alive so the optimiser cannot drop the work.
unsigned sink = 0;

void benchDerivation()
{
    QRandomGenerator random(7);
    const QByteArray nonce = randomBytes(random, 12);
    const QByteArray salt = randomBytes(random, 12);
    auto password = [&nonce](int counter) {
        QByteArray bytes = nonce;
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(char((counter >> shift) & 0xff));
        return bytes;
    };
    const int calls = 1000;

    const double openSsl = microsecondsPerCall(calls, [&](int counter) {
        const QByteArray p = password(counter);
        unsigned char key[32];
        PKCS5_PBKDF2_HMAC(p.constData(), int(p.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), kIterations, EVP_sha256(), 32, key);
        sink += key[0];
    });
    const double lone = microsecondsPerCall(calls, [&](int counter) {
        sink += korvath::pbkdf2Sha256(password(counter), salt, kIterations)[0];
    });
    // Four at a time, as the search runs them; per key.
    const double batched = microsecondsPerCall(calls / 4, [&](int batch) {
        const QByteArray passwords[4] = {password(4 * batch), password(4 * batch + 1), password(4 * batch + 2),
                                         password(4 * batch + 3)};
        const QByteArrayView views[4] = {passwords[0], passwords[1], passwords[2], passwords[3]};
        korvath::Sha256Digest keys[4];
        korvath::pbkdf2Sha256Batch(views, salt, kIterations, keys);
        sink += keys[0][0] + keys[3][0];
    }) / 4;
    const double portable = microsecondsPerCall(calls, [&](int counter) {
        sink += korvath::detail::pbkdf2Sha256(password(counter), salt, kIterations,
                                              korvath::detail::Sha256Engine::Portable)[0];
    });

    std::printf("PBKDF2-HMAC-SHA-256, %d iterations, 32-byte key, per derivation, median of %d rounds of %d:\n",
                kIterations, kRounds, calls);
    std::printf("  SHA instructions: %s\n", korvath::detail::sha256InstructionsAvailable() ? "yes" : "no");
    std::printf("  OpenSSL PKCS5_PBKDF2_HMAC      %8.1f us\n", openSsl);
    std::printf("  own, four at a time (search)   %8.1f us   %.2fx OpenSSL's speed\n", batched, openSsl / batched);
    std::printf("  own, one at a time             %8.1f us   %.2fx OpenSSL's speed\n", lone, openSsl / lone);
    std::printf("  own, portable code             %8.1f us   %.2fx OpenSSL's speed\n", portable, openSsl / portable);
}

// The winning counter of an answer, or -1 for a failed search.
int counterOf(const QString &answer)
{
    if (answer.isEmpty())
        return -1;
    const QByteArray json = QByteArray::fromBase64(answer.toLatin1());
    return nlohmann::ordered_json::parse(json.begin(), json.end()).at("solution").at("counter").get<int>();
}

void benchSearch()
{
    QRandomGenerator random(11);
    const qint64 expiresAt = korvath::Clock::current().nowMsecs() / 1000 + 3600;
    const int trials = 20;
    std::printf("\nWhole searches (%d challenges each; a miss tries all 512 counters; %d cores seen):\n", trials,
                QThread::idealThreadCount());
    int compared = 0;
    int differing = 0;
    for (int prefixLength : {1, 2, 3, 32}) {
        std::vector<QString> challenges;
        for (int trial = 0; trial < trials; ++trial) {
            nlohmann::ordered_json parameters = {
                {"algorithm", "PBKDF2/SHA-256"},
                {"nonce", randomBytes(random, 12).toHex().toStdString()},
                {"salt", randomBytes(random, 12).toHex().toStdString()},
                {"cost", kIterations},
                {"keyLength", 32},
                {"keyPrefix", randomBytes(random, 16).toHex().left(prefixLength).toStdString()},
                {"expiresAt", expiresAt},
                {"data", {{"purpose", "password-login"}}},
            };
            const nlohmann::ordered_json challenge = {{"parameters", parameters}, {"signature", "bench"}};
            challenges.push_back(QString::fromStdString(challenge.dump()));
        }
        // The same challenges one counter at a time and on every core.
        std::vector<int> counters[2];
        for (int mode = 0; mode < 2; ++mode) {
            korvath::detail::ProofSearchSettings settings;
            settings.threads = mode == 0 ? 1 : 0;
            int solved = 0;
            double total = 0;
            double worst = 0;
            for (const QString &challenge : challenges) {
                const auto start = Clock::now();
                QString answer;
                try {
                    answer = korvath::detail::solveProofSync(challenge, QStringLiteral("password-login"), settings);
                    ++solved;
                } catch (const korvath::PortalFailure &) {
                }
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                total += ms;
                worst = std::max(worst, ms);
                counters[mode].push_back(counterOf(answer));
                sink += unsigned(answer.size());
            }
            std::printf("  %-12s prefix of %2d digits: mean %7.2f ms, worst %7.2f ms, %2d/%d solved\n",
                        mode == 0 ? "1 thread," : "all threads,", prefixLength, total / trials, worst, solved, trials);
        }
        for (int trial = 0; trial < trials; ++trial) {
            ++compared;
            if (counters[0][trial] != counters[1][trial])
                ++differing;
        }
    }
    std::printf("  all threads found the one-by-one counter (or none) in %d of %d searches%s\n", compared - differing,
                compared, differing == 0 ? "" : "  <-- MISMATCH");
}

} // namespace

int main()
{
    benchDerivation();
    benchSearch();
    return sink == 0xdeadbeef ? 1 : 0;
}
