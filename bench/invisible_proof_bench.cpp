// Times the proof-of-work key derivation (PBKDF2-HMAC-SHA-256, 1000 iterations, 32-byte key)
// against OpenSSL's PKCS5_PBKDF2_HMAC: in every round OpenSSL, ours one key at a time and ours
// four keys at a time (as the search runs them) take turns over the same passwords (the nonce
// and the counter, new counters every round), and every key ours derives must equal OpenSSL's.
// Then whole searches, one thread and all threads taking turns on the same challenges, which
// must find the same counter. Run it pinned to one idle processor for steady figures
// (taskset -c N); the searches with several threads then share that processor.
//
//   bench_invisible_proof [--rounds N]

#include "bench_report.h"

#include "core/net/invisible_proof.h"
#include "core/net/pbkdf2_sha256.h"
#include "core/net/portal_failure.h"
#include "core/state/clock.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QThread>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <span>
#include <vector>

namespace {

using namespace korvath::bench;
using Clock = std::chrono::steady_clock;

constexpr int kIterations = 1000;
// Must stay a multiple of four: the batched turn steps through the passwords four at a time and
// has no tail loop, so 256 keys make exactly 64 batches, while 258 would index past the end of the
// vectors.
constexpr int kKeysPerTurn = 256;

// The upper bound of bounded() is exclusive, so bytes cover 0 to 255. The caller's generator
// advances with each call, which makes the order of calls part of what a fixed seed reproduces.
QByteArray randomBytes(QRandomGenerator &random, int size)
{
    QByteArray bytes(size, '\0');
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// Appends the counter as four bytes, most significant first, so counter 258 adds 00 01 02 in its
// last three bytes after a leading 00. With the 12-byte nonce used here a password is 16 bytes
// long.
QByteArray passwordOf(const QByteArray &nonce, quint32 counter)
{
    QByteArray bytes = nonce;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((counter >> shift) & 0xff));
    return bytes;
}

using Keys = std::vector<korvath::Sha256Digest>;

// Microseconds per key of one turn.
template<typename Derive>
double turn(Derive derive)
{
    // The elapsed time is divided by kKeysPerTurn whatever the callable did, so each callable has
    // to derive exactly that many keys for the figure to be right.
    const auto start = Clock::now();
    derive();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kKeysPerTurn;
}

// Returns whether every derived key matched the OpenSSL reference; the timings are only printed
// and never decide the result.
bool benchDerivation(int rounds)
{
    // The fixed seed gives the same nonce and salt on every run, so runs differ in timing but not
    // in input.
    QRandomGenerator random(7);
    const QByteArray nonce = randomBytes(random, 12);
    const QByteArray salt = randomBytes(random, 12);
    std::vector<double> openSsl, lone, batched, portable;
    int compared = 0;
    int differing = 0;
    // The warm-up round's keys are still compared, only its times are dropped. With 9 rounds, 10 ×
    // 256 × 3 = 7680 keys are checked.
    for (int round = -1; round < rounds; ++round) { // round -1 warms up
        std::vector<QByteArray> passwords;
        // Adding one to the round starts the warm-up at counter 0: it takes 0 to 255, round 0
        // takes 256 to 511, and no password comes back in a later round.
        for (int i = 0; i < kKeysPerTurn; ++i)
            passwords.push_back(passwordOf(nonce, quint32((round + 1) * kKeysPerTurn + i)));
        // Passwords and result buffers are allocated before the first turn, so their allocation is
        // not counted in any side's time.
        Keys reference(kKeysPerTurn), one(kKeysPerTurn), four(kKeysPerTurn), plain(kKeysPerTurn);
        const double a = turn([&] {
            for (int i = 0; i < kKeysPerTurn; ++i) {
                PKCS5_PBKDF2_HMAC(passwords[size_t(i)].constData(), int(passwords[size_t(i)].size()),
                                  reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), kIterations,
                                  EVP_sha256(), 32, reference[size_t(i)].data());
            }
        });
        const double b = turn([&] {
            for (int i = 0; i < kKeysPerTurn; ++i)
                one[size_t(i)] = korvath::pbkdf2Sha256(passwords[size_t(i)], salt, kIterations);
        });
        const double c = turn([&] {
            for (int i = 0; i < kKeysPerTurn; i += 4) {
                // The views only point into the passwords, which stay unchanged for the whole
                // round. Results land at the same four indexes, so each key can be compared with
                // the reference at its own position.
                const QByteArrayView views[4] = {passwords[size_t(i)], passwords[size_t(i) + 1], passwords[size_t(i) + 2],
                                                 passwords[size_t(i) + 3]};
                korvath::pbkdf2Sha256Batch(views, salt, kIterations, std::span(four).subspan(size_t(i), 4));
            }
        });
        // Names the portable engine explicitly, so this side is measured and checked even on a
        // processor that has SHA instructions.
        const double d = turn([&] {
            for (int i = 0; i < kKeysPerTurn; ++i) {
                plain[size_t(i)] = korvath::detail::pbkdf2Sha256(passwords[size_t(i)], salt, kIterations,
                                                                  korvath::detail::Sha256Engine::Portable);
            }
        });
        // Compares after all four turns are timed, so checking costs no side anything. Each
        // mismatch adds 1 to the count.
        for (int i = 0; i < kKeysPerTurn; ++i) {
            for (const Keys *keys : {&one, &four, &plain}) {
                ++compared;
                differing += (*keys)[size_t(i)] != reference[size_t(i)];
            }
        }
        if (round < 0)
            continue;
        openSsl.push_back(a);
        lone.push_back(b);
        batched.push_back(c);
        portable.push_back(d);
    }
    const Spread reference = spreadOf(openSsl);
    std::printf("PBKDF2-HMAC-SHA-256, %d iterations, 32-byte key: %d rounds of %d keys, the sides taking turns;\n"
                "us per key, median [range]   (SHA instructions: %s)\n",
                kIterations, rounds, kKeysPerTurn, korvath::detail::sha256InstructionsAvailable() ? "yes" : "no");
    std::printf("  %-30s %24s\n", "OpenSSL PKCS5_PBKDF2_HMAC", qPrintable(describe(reference, QString(), 1)));
    // The ratio divides OpenSSL's median time by ours, so above 1 means ours is faster: 300 us
    // against 150 us prints 2.00x.
    auto line = [&](const char *label, const std::vector<double> &samples) {
        const Spread figures = spreadOf(samples);
        std::printf("  %-30s %24s   %.2fx OpenSSL's speed\n", label, qPrintable(describe(figures, QString(), 1)),
                    reference.median / figures.median);
    };
    line("ours, one at a time", lone);
    line("ours, four at a time (search)", batched);
    line("ours, portable code", portable);
    std::printf("  keys equal to OpenSSL's: %d of %d%s\n", compared - differing, compared,
                differing == 0 ? "" : "  <-- MISMATCH");
    return differing == 0;
}

// The winning counter of an answer, or -1 for a failed search.
int counterOf(const QString &answer)
{
    if (answer.isEmpty())
        return -1;
    // The answer is Base64 around JSON, with the counter nested under "solution". Lookup with at()
    // throws on a missing key instead of yielding a default that could pass for a real counter.
    const QByteArray json = QByteArray::fromBase64(answer.toLatin1());
    return nlohmann::ordered_json::parse(json.begin(), json.end()).at("solution").at("counter").get<int>();
}

bool benchSearch()
{
    QRandomGenerator random(11);
    // Expiry is in whole seconds, one hour ahead, so that challenges do not run out during the
    // benchmark. The qualified name matters: plain Clock here is the steady clock, which has no
    // calendar time.
    const qint64 expiresAt = korvath::Clock::current().nowMsecs() / 1000 + 3600;
    const int trials = 9;
    std::printf("\nWhole searches, %d challenges per prefix, one thread and all threads (%d) taking turns;\n"
                "ms per search, median [range] (a miss tries all 512 counters)\n",
                trials, QThread::idealThreadCount());
    int compared = 0;
    int differing = 0;
    // Each further hex digit makes a match 16 times rarer. One digit matches about every 16th
    // counter; three digits match one in 4096, so 512 counters succeed in roughly 12% of
    // challenges. A 32-digit prefix practically never matches, which times the full miss.
    for (int prefixLength : {1, 2, 3, 32}) {
        std::vector<double> times[2];
        int solved = 0;
        for (int trial = 0; trial < trials; ++trial) {
            // Sixteen random bytes give 32 hex digits, enough for the longest prefix. Both modes
            // get the same challenge, built once per trial.
            const nlohmann::ordered_json parameters = {
                {"algorithm", "PBKDF2/SHA-256"},
                {"nonce", randomBytes(random, 12).toHex().toStdString()},
                {"salt", randomBytes(random, 12).toHex().toStdString()},
                {"cost", kIterations},
                {"keyLength", 32},
                {"keyPrefix", randomBytes(random, 16).toHex().left(prefixLength).toStdString()},
                {"expiresAt", expiresAt},
                {"data", {{"purpose", "password-login"}}},
            };
            const QString challenge =
                QString::fromStdString(nlohmann::ordered_json{{"parameters", parameters}, {"signature", "bench"}}.dump());
            // A search that throws leaves its entry at -1, so two failed searches count as
            // agreement, while one failure against one success counts as a mismatch.
            int counters[2] = {-1, -1};
            for (int mode = 0; mode < 2; ++mode) {
                korvath::detail::ProofSearchSettings settings;
                // Mode 0 is the single-thread side; for mode 1 the value 0 selects all threads.
                settings.threads = mode == 0 ? 1 : 0;
                const auto start = Clock::now();
                try {
                    // The purpose repeats the one placed in the challenge's data. Decoding the
                    // answer falls inside the timed span too, equally for both modes.
                    counters[mode] = counterOf(korvath::detail::solveProofSync(challenge, QStringLiteral("password-login"), settings));
                } catch (const korvath::PortalFailure &) {
                }
                // Stands after the catch so that failed searches are timed as well; otherwise the
                // 32-digit row would have no samples.
                times[mode].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
            ++compared;
            differing += counters[0] != counters[1];
            // Counts solutions by the one-thread result alone, the side the other is checked
            // against.
            solved += counters[0] >= 0;
        }
        std::printf("  prefix of %2d digits: one thread %22s, all threads %22s; %d/%d solved\n", prefixLength,
                    qPrintable(describe(spreadOf(times[0]), QString(), 2)), qPrintable(describe(spreadOf(times[1]), QString(), 2)), solved, trials);
    }
    std::printf("  all threads found the one-thread counter (or none) in %d of %d searches%s\n", compared - differing,
                compared, differing == 0 ? "" : "  <-- MISMATCH");
    return differing == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const qsizetype roundsAt = arguments.indexOf(QStringLiteral("--rounds"));
    // Without the option 9 rounds run. A missing or unreadable number becomes 0 and is raised to
    // the minimum of 7, as is a request for 3.
    const int rounds = std::max(7, roundsAt >= 0 ? arguments.value(roundsAt + 1).toInt() : 9);
    printMachineLoad("before");
    const bool keysEqual = benchDerivation(rounds);
    // Both results are stored before they are combined, so a key mismatch does not skip the
    // searches. Either mismatch makes the exit code 1.
    const bool countersEqual = benchSearch();
    printMachineLoad("after");
    return keysEqual && countersEqual ? 0 : 1;
}
