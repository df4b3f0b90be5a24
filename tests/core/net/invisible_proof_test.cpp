/*
 * Checks the solver of proof-of-work challenges against keys derived with OpenSSL alone: a
 * challenge gives a nonce, a salt and a key prefix, and the right answer is the lowest counter
 * whose PBKDF2 key starts with that prefix. The helpers cache the keys of the first 512 counters
 * and pick prefixes from them, so a test can choose in advance which counter wins. Tests build a
 * challenge as JSON text, solve it, and pass the outcome to verifyAnswer or expectFailure. Expiry
 * is measured on a fake clock that initTestCase installs for the whole run, so a test that moves
 * or replaces it has to put it back.
 */
#include "await_task.h"
#include "fake_clock.h"

#include "core/net/invisible_proof.h"
#include "core/net/pbkdf2_sha256.h"
#include "core/net/portal_failure.h"
#include "test_main.h"

#include <QHash>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using korvath::PortalFailure;
using Json = nlohmann::ordered_json;

// Lets the derivation table carry the engine as a column, so that each password shape is run on
// both engines.
Q_DECLARE_METATYPE(korvath::detail::Sha256Engine)

namespace {

// The same text is expected for each refusal, whether the challenge is malformed, expired, meant
// for another purpose or out of time.
const QString kFailureMessage = u"تأیید امنیتی ورود انجام نشد؛ دوباره تلاش کنید."_s;

// 32 hexadecimal digits make 16 bytes; with the four counter bytes appended, the password searched
// is 20 bytes long.
const QByteArray kNonceHex = "5d2c8a41f09e7b3366d1a0c4e8f2b597";
const QByteArray kSaltHex = "c0ffee0123456789abcdef9876543210a1b2c3d4";

// Derives the reference key without touching the code under test. A failure in OpenSSL gives an
// empty array, which cannot equal a 32-byte digest, so it shows as a mismatch instead of passing.
QByteArray openSslKey(const QByteArray &password, const QByteArray &salt, int iterations = 1000)
{
    QByteArray key(32, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                                     reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                                     iterations, EVP_sha256(), 32, reinterpret_cast<unsigned char *>(key.data()));
    return ok == 1 ? key : QByteArray();
}

// Builds the password tried for a counter: the raw nonce, then the counter as four bytes with the
// highest first. Counter 258, for example, appends 00 00 01 02. Another byte order would give
// other keys, and the winning counters would no longer agree with the solver's.
QByteArray counterPassword(const QByteArray &nonce, quint32 counter)
{
    QByteArray password = nonce;
    for (int shift = 24; shift >= 0; shift -= 8)
        password.append(char((counter >> shift) & 0xff));
    return password;
}

// Writes the JSON without spaces and in the order its members were inserted, leaving letters
// outside ASCII unescaped. The size of the resulting QString is therefore the character count that
// the length limit is tested with.
QString textOf(const Json &json)
{
    return QString::fromStdString(json.dump());
}

// Builds a challenge that a login accepts as long as expiresAt, in seconds since the epoch, lies
// in the future. The prefix decides which counter wins. The ordered JSON type matters: the plain
// nlohmann type sorts its members, which would hide a solver that reorders the echo.
Json baseChallenge(const QByteArray &prefix, qint64 expiresAt)
{
    Json challenge = Json::object();
    Json parameters = Json::object();
    parameters["algorithm"] = "PBKDF2/SHA-256";
    parameters["nonce"] = kNonceHex.toStdString();
    parameters["salt"] = kSaltHex.toStdString();
    parameters["cost"] = 1000;
    parameters["keyLength"] = 32;
    parameters["keyPrefix"] = prefix.toStdString();
    parameters["expiresAt"] = expiresAt;
    // The purpose is what an entry point compares with its own; the zone beside it is an extra
    // member that has to be echoed too.
    parameters["data"] = Json{{"purpose", "password-login"}, {"zone", "fa-IR"}};
    challenge["parameters"] = parameters;
    // Extra members out of alphabetical order, so that a sorted echo shows.
    challenge["signature"] = "9f86d081884c7d659a2feaa0c55ad015";
    // An integer, a real number and Persian text in one array, so that the echo is checked for
    // each of these kinds.
    challenge["zeta"] = Json::array({1, 2.5, "کتاب"});
    challenge["alpha"] = nullptr;
    return challenge;
}

// Runs a task to its end and notes on which thread the awaiting side went on.
QCoro::Task<QString> noteResumingThread(QCoro::Task<QString> task, QThread **resumedOn)
{
    // Both ways out note the thread, as an exception also resumes the awaiting side. The failure
    // is thrown on unchanged, so the caller can still check it. The pointer is written after the
    // suspension, so what it points to has to outlive the task.
    try {
        QString answer = co_await task;
        *resumedOn = QThread::currentThread();
        co_return answer;
    } catch (...) {
        *resumedOn = QThread::currentThread();
        throw;
    }
}

// A fake clock that remembers the thread that last read it.
class ThreadNotingClock : public korvath::test::FakeClock
{
public:
    // The solver may read the time on a worker while the test later asks for the reader from its
    // own thread, hence the atomic. It is mutable because reading the clock is a const operation.
    QDateTime now() const override
    {
        m_reader.store(QThread::currentThread());
        return FakeClock::now();
    }
    QThread *reader() const { return m_reader.load(); }

private:
    mutable std::atomic<QThread *> m_reader{nullptr};
};

// Names each public entry point, so that a table row can choose one and a single test body can run
// them all.
enum class Entry { Login, Registration, DynamicForm, SubmissionDelete, Installation, NativePush };

// Not a coroutine itself: it returns the solver's own task. The fixed arguments (form 42,
// submission 9001, the installation's digits and linux-7) have to agree with the purposes listed
// in entryPointPurposes_data.
QCoro::Task<QString> startEntry(Entry entry, const QString &challenge)
{
    switch (entry) {
    case Entry::Login:
        return korvath::solveLoginProof(challenge);
    case Entry::Registration:
        return korvath::solveRegistrationProof(challenge);
    case Entry::DynamicForm:
        return korvath::solveDynamicFormProof(challenge, 42);
    case Entry::SubmissionDelete:
        return korvath::solveSubmissionDeleteProof(challenge, 42, 9001);
    case Entry::Installation:
        return korvath::solveInstallationProof(challenge, u"3A7BD3E2360A3D29EEA436FCFB7E44C735D117C42D1C1835420B6B9942DD4F1B"_s);
    case Entry::NativePush:
        return korvath::solveNativePushProof(challenge, u"linux-7"_s);
    }
    // Each enumerator returns above. A new one needs its own case, since reaching this point is
    // undefined behaviour.
    Q_UNREACHABLE();
}

} // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template, which has to
// happen at global scope.
Q_DECLARE_METATYPE(Entry)

class InvisibleProofTest : public QObject
{
    Q_OBJECT

private:
    korvath::test::FakeClock m_clock;
    // The fake clock's time in whole seconds, set in initTestCase, which Qt Test runs before the
    // functions that fill the tables. Expiry times are counted from it.
    qint64 m_nowSecs = 0;
    // Keys of counters 0 to 511 per nonce and salt, derived with OpenSSL alone.
    QHash<QByteArray, QList<QByteArray>> m_keys;

    // Gives the keys as lower-case hexadecimal text, indexed by counter. The reference points into
    // the hash, and a later insertion can invalidate it, so a caller should be done with it before
    // asking for another nonce or salt.
    const QList<QByteArray> &keysFor(const QByteArray &nonce, const QByteArray &salt)
    {
        // The slash cannot occur in hexadecimal text, so two different pairs of nonce and salt
        // cannot run together into one id.
        const QByteArray id = nonce.toHex() + '/' + salt.toHex();
        auto found = m_keys.find(id);
        if (found == m_keys.end()) {
            // Filling one entry takes 512 derivations of 1000 iterations each, which is why the
            // result is kept for later tests.
            QList<QByteArray> keys;
            for (quint32 counter = 0; counter < 512; ++counter)
                keys.append(openSslKey(counterPassword(nonce, counter), salt).toHex());
            found = m_keys.insert(id, keys);
        }
        return *found;
    }

    const QList<QByteArray> &baseKeys() { return keysFor(QByteArray::fromHex(kNonceHex), QByteArray::fromHex(kSaltHex)); }

    // Tries the counters upwards, so the first hit is the lowest. The keys are lower-case text, so
    // an upper-case prefix is lowered first. Returns -1 if none of the 512 keys matches; callers
    // have to check for that before using the result as an index.
    static int lowestMatch(const QList<QByteArray> &keys, const QByteArray &prefix)
    {
        for (int counter = 0; counter < keys.size(); ++counter) {
            if (keys[counter].startsWith(prefix.toLower()))
                return counter;
        }
        return -1;
    }

    // The shortest beginning of the counter's key that no lower counter's key shares.
    QByteArray prefixWinningAt(int counter)
    {
        // Each further digit can only drop matches, and the counter's own key goes on matching. If
        // key 0 began with a9 and key 3 with a7, the prefix a would win at 0 but a7 at 3. The loop
        // ends at 32 digits because a prefix of 33 is refused, and an empty result means that no
        // usable prefix exists.
        const QList<QByteArray> &keys = baseKeys();
        for (int length = 1; length <= 32; ++length) {
            const QByteArray prefix = keys[counter].left(length);
            if (lowestMatch(keys, prefix) == counter)
                return prefix;
        }
        return {};
    }

    // Like prefixWinningAt, lengthened until it holds a letter, so that its case can change.
    QByteArray prefixWithLetterWinningAt(int counter)
    {
        // Starting at the shortest winning length and adding digits of the same key keeps this
        // counter the winner. Without a letter from a to f, changing the prefix to upper case
        // would change nothing and the test would prove nothing.
        const QByteArray key = baseKeys()[counter];
        for (qsizetype length = prefixWinningAt(counter).size(); length <= 32; ++length) {
            const QByteArray prefix = key.left(length);
            if (std::any_of(prefix.begin(), prefix.end(), [](char c) { return c >= 'a' && c <= 'f'; }))
                return prefix;
        }
        return {};
    }

    // A prefix that none of the 512 keys starts with.
    QByteArray prefixMatchingNone()
    {
        // Counts up through four-digit prefixes, such as 000a for candidate 10. The loop needs no
        // upper bound: 512 keys can cover at most 512 different beginnings, so one of the first
        // 513 candidates is free.
        for (int candidate = 0;; ++candidate) {
            const QByteArray prefix = QByteArray::number(candidate, 16).rightJustified(4, '0');
            if (lowestMatch(baseKeys(), prefix) < 0)
                return prefix;
        }
    }

    // Valid for five minutes after the fake clock's time, so expiry plays no part unless a test
    // moves the clock or replaces the value.
    Json challengeWinningAt(int counter) { return baseChallenge(prefixWinningAt(counter), m_nowSecs + 300); }

    // Requires a PortalFailure with the common message that neither leaves the outcome in doubt
    // nor ends the session. Another exception type passes through and fails the test by itself.
    // The return in the handler matters, since the line after it is reached when the challenge was
    // solved.
    static void expectFailure(const std::function<QString()> &solve)
    {
        try {
            solve();
        } catch (const PortalFailure &failure) {
            QCOMPARE(failure.userMessage(), kFailureMessage);
            QVERIFY(!failure.outcomeUnknown());
            QVERIFY(!failure.sessionEnded());
            return;
        }
        QFAIL("the challenge was solved");
    }

    // Decodes the answer and checks it against the challenge sent and OpenSSL's keys.
    void verifyAnswer(const QString &answer, const QString &sentText, qint64 expectedTime = -1)
    {
        // What is expected is worked out from the challenge text and not passed in, so the same
        // check serves challenges with another nonce, salt or prefix. A failed check leaves this
        // helper but not the test that called it. An expectedTime of -1 asks merely for a time
        // that is not negative.
        const Json sent = Json::parse(sentText.toStdString());
        const Json &parameters = sent.at("parameters");
        const QByteArray nonce = QByteArray::fromHex(QByteArray::fromStdString(parameters.at("nonce").get<std::string>()));
        const QByteArray salt = QByteArray::fromHex(QByteArray::fromStdString(parameters.at("salt").get<std::string>()));
        // The prefix may have been sent in upper case, while derived keys are compared as
        // lower-case text.
        const QByteArray prefix = QByteArray::fromStdString(parameters.at("keyPrefix").get<std::string>()).toLower();
        const QList<QByteArray> &keys = keysFor(nonce, salt);
        const int expectedCounter = lowestMatch(keys, prefix);
        // Guards the index into the keys below: a prefix without a match would give -1.
        QVERIFY(expectedCounter >= 0);

        const auto decoding = QByteArray::fromBase64Encoding(answer.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        QVERIFY(decoding);
        // Encoding the bytes again has to give the same text. Decoding alone may let missing
        // padding pass, which this comparison does not.
        QVERIFY2(decoding.decoded.toBase64() == answer.toLatin1(), "not standard padded Base64");
        const QByteArray utf8 = *decoding;
        // With exceptions turned off, malformed JSON gives a discarded value that is not an
        // object, so it is reported as a failed check on the next line.
        const Json decoded = Json::parse(utf8.begin(), utf8.end(), nullptr, false);
        QVERIFY(decoded.is_object());
        QCOMPARE(decoded.size(), std::size_t(2));
        // Looking members up by name would succeed in any order, so the order is checked by
        // walking the iterators.
        QVERIFY(decoded.begin().key() == "challenge");
        QVERIFY(std::next(decoded.begin()).key() == "solution");

        // Same members in the same order with the same values, and number text unchanged.
        QVERIFY(decoded.at("challenge") == sent);
        // Comparing values is not enough: nlohmann treats 1000 and 1000.0 as equal, while their
        // dumped texts differ.
        QVERIFY(decoded.at("challenge").dump() == sent.dump());
        // Looks at the raw bytes, because parsing and dumping again would hide spaces or needless
        // escapes in the answer as it was written.
        QVERIFY(utf8.startsWith(QByteArray(QByteArray("{\"challenge\":") + QByteArray::fromStdString(sent.dump()) + ",\"solution\":{\"counter\":")));

        const Json &solution = decoded.at("solution");
        QCOMPARE(solution.size(), std::size_t(3));
        auto member = solution.begin();
        // The three members are expected in this order, so each increment of the iterator moves on
        // to the next name.
        QVERIFY(member.key() == "counter");
        QVERIFY((++member).key() == "derivedKey");
        QVERIFY((++member).key() == "time");
        QVERIFY(solution.at("counter").is_number_integer());
        QCOMPARE(solution.at("counter").get<int>(), expectedCounter);
        QVERIFY(solution.at("derivedKey").is_string());
        const QByteArray derivedKey = QByteArray::fromStdString(solution.at("derivedKey").get<std::string>());
        QVERIFY(derivedKey.startsWith(prefix));
        // The prefix covers just the first digits; comparing the full 64 also catches a derivation
        // that goes wrong further on.
        QVERIFY2(derivedKey == keys[expectedCounter], "derived key differs from OpenSSL's");
        QVERIFY(solution.at("time").is_number_integer());
        if (expectedTime >= 0)
            QCOMPARE(solution.at("time").get<qint64>(), expectedTime);
        else
            QVERIFY(solution.at("time").get<qint64>() >= 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_nowSecs = m_clock.now().toSecsSinceEpoch();
        // The fake time has to fall on a whole second. The rows that move the clock by 999 and
        // 1000 milliseconds count on this to land just before an expiry and exactly on it.
        QCOMPARE(m_clock.now().toMSecsSinceEpoch(), m_nowSecs * 1000);
        // Installs the clock for the whole process; the solver reads its time through it.
        korvath::Clock::setCurrent(&m_clock);
        // The tests aim at counters 3, 9 and 511. Should one of them have no prefix of its own,
        // the run stops here instead of sending empty prefixes that are refused for another
        // reason.
        QVERIFY(!prefixWinningAt(3).isEmpty());
        QVERIFY(!prefixWinningAt(9).isEmpty());
        QVERIFY(!prefixWinningAt(511).isEmpty());
    }

    // The current clock is a pointer to a member of this object, so it is taken back before the
    // object goes.
    void cleanupTestCase() { korvath::Clock::setCurrent(nullptr); }

    void derivationMatchesOpenSsl_data()
    {
        QTest::addColumn<korvath::detail::Sha256Engine>("engine");
        QTest::addColumn<int>("passwordLength");
        QTest::addColumn<int>("saltLength");
        QTest::addColumn<int>("iterations");

        // The lengths sit at the edges of SHA-256's 64-byte block. HMAC uses a key of 64 bytes as
        // it is and hashes one of 65 first. A salt is followed by a 4-byte block index and at
        // least 9 bytes of padding: 51 + 4 + 9 = 64 fills one block, while 52 needs a second. The
        // longest password is a nonce of 128 bytes with the 4-byte counter, 132 in all.
        const struct
        {
            const char *name;
            int passwordLength;
            int saltLength;
            int iterations;
        } shapes[] = {
            {"empty password and salt", 0, 0, 1000},
            {"search-sized password", 20, 16, 1000},
            {"password of one block", 64, 20, 1000},
            {"password hashed first", 65, 20, 1000},
            {"longest search password", 132, 128, 1000},
            {"salt filling one block", 20, 51, 3},
            {"salt spilling into two blocks", 20, 52, 3},
            {"one iteration", 32, 32, 1},
            {"two iterations", 32, 32, 2},
        };
        const struct
        {
            const char *name;
            korvath::detail::Sha256Engine engine;
        } engines[] = {{"fastest", korvath::detail::Sha256Engine::Fastest},
                       {"portable", korvath::detail::Sha256Engine::Portable}};
        // Two engines times nine shapes give 18 rows, each named after both, so a failure tells
        // which engine is wrong.
        for (const auto &engine : engines) {
            for (const auto &shape : shapes) {
                QTest::addRow("%s: %s", engine.name, shape.name)
                    << engine.engine << shape.passwordLength << shape.saltLength << shape.iterations;
            }
        }
    }

    void derivationMatchesOpenSsl()
    {
        QFETCH(korvath::detail::Sha256Engine, engine);
        QFETCH(int, passwordLength);
        QFETCH(int, saltLength);
        QFETCH(int, iterations);

        // The seed comes from the row's own numbers, so a failing row fails again with the same
        // bytes and both engines get the same input. A password of 20, a salt of 16 and 1000
        // iterations give 20000 + 160 + 1000 = 21160.
        QRandomGenerator random(quint32(passwordLength * 1000 + saltLength * 10 + iterations));
        const auto randomBytes = [&random](int size) {
            QByteArray bytes(size, '\0');
            for (char &byte : bytes)
                byte = char(random.bounded(256));
            return bytes;
        };
        const auto bytesOf = [](const korvath::Sha256Digest &key) {
            return QByteArray(reinterpret_cast<const char *>(key.data()), int(key.size()));
        };
        // Batches of 1 to 9 cover every number of interleaved derivations and more than one group.
        for (int batch = 1; batch <= 9; ++batch) {
            const QByteArray salt = randomBytes(saltLength);
            QList<QByteArray> passwords;
            for (int i = 0; i < batch; ++i)
                passwords.append(randomBytes(passwordLength));
            // The views point into the passwords' buffers, so the list has to stay unchanged until
            // the batch has been derived.
            const std::vector<QByteArrayView> views(passwords.begin(), passwords.end());
            // The batch writes into this vector, which therefore needs one place for each password
            // beforehand.
            std::vector<korvath::Sha256Digest> keys(views.size());
            korvath::detail::pbkdf2Sha256Batch(views, salt, iterations, keys, engine);
            for (int i = 0; i < batch; ++i) {
                // Each key is checked at its own position, so keys that are right but swapped
                // between interleaved derivations fail too. The message gives the batch size and
                // the position.
                QVERIFY2(bytesOf(keys[i]) == openSslKey(passwords[i], salt, iterations),
                         qPrintable(u"batch of %1, key %2"_s.arg(batch).arg(i)));
            }
            // The function for a single password has to agree as well, on the same engine and
            // salt.
            QVERIFY(bytesOf(korvath::detail::pbkdf2Sha256(passwords[0], salt, iterations, engine))
                    == openSslKey(passwords[0], salt, iterations));
        }
    }

    void challengeChecks_data()
    {
        QTest::addColumn<QString>("challenge");
        QTest::addColumn<qint64>("clockOffsetMs");
        QTest::addColumn<bool>("accepted");

        // Most rows take this accepted challenge and change one thing in it, so a refusal can be
        // traced to that change. Counter 3 wins, which keeps the accepted rows short.
        const Json base = challengeWinningAt(3);
        // Works on a copy, so that one row's change does not reach the next.
        const auto with = [&base](const std::function<void(Json &)> &change) {
            Json challenge = base;
            change(challenge);
            return textOf(challenge);
        };
        const auto withParameter = [&with](const char *name, const Json &value) {
            return with([&](Json &c) { c["parameters"][name] = value; });
        };
        const auto withoutParameter = [&with](const char *name) {
            return with([&](Json &c) { c["parameters"].erase(name); });
        };
        // 256 digits are 128 bytes, the longest nonce or salt accepted; the row with 258 digits
        // tries the next even length.
        const std::string hex256(256, 'b');
        const qint64 now = m_nowSecs;

        QTest::newRow("as sent") << textOf(base) << qint64(0) << true;
        // JSON has a single kind of number, so a real number with the right whole value is as good
        // as the integer. The same digits as text are refused further down.
        QTest::newRow("cost as a real number") << withParameter("cost", 1000.0) << qint64(0) << true;
        QTest::newRow("key length as a real number") << withParameter("keyLength", 32.0) << qint64(0) << true;
        // For memory cost, parallelism and code challenge, null counts as absent. A real value is
        // refused, even a memory cost of 0 or a parallelism of 1.
        QTest::newRow("memory cost null") << withParameter("memoryCost", nullptr) << qint64(0) << true;
        QTest::newRow("parallelism null") << withParameter("parallelism", nullptr) << qint64(0) << true;
        QTest::newRow("code challenge null")
            << with([](Json &c) { c["codeChallenge"] = nullptr; }) << qint64(0) << true;
        QTest::newRow("prefix in upper case")
            << withParameter("keyPrefix", prefixWithLetterWinningAt(3).toUpper().toStdString()) << qint64(0) << true;
        QTest::newRow("nonce in upper case")
            << withParameter("nonce", kNonceHex.toUpper().toStdString()) << qint64(0) << true;
        // Other bytes give other keys: the prefix is the first digit of counter 0's key.
        const QByteArray bytes128 = QByteArray::fromHex(QByteArray::fromStdString(hex256));
        const QByteArray baseNonce = QByteArray::fromHex(kNonceHex);
        const QByteArray baseSalt = QByteArray::fromHex(kSaltHex);
        // Counter 0 has no lower rival, so one digit of its key is enough to make it win. The
        // prefix of the base challenge would not do, as it was chosen for other bytes.
        const std::string longNoncePrefix = keysFor(bytes128, baseSalt)[0].left(1).toStdString();
        const std::string longSaltPrefix = keysFor(baseNonce, bytes128)[0].left(1).toStdString();
        QTest::newRow("nonce of 256 digits") << with([&](Json &c) {
            c["parameters"]["nonce"] = hex256;
            c["parameters"]["keyPrefix"] = longNoncePrefix;
        }) << qint64(0) << true;
        QTest::newRow("salt of 256 digits") << with([&](Json &c) {
            c["parameters"]["salt"] = hex256;
            c["parameters"]["keyPrefix"] = longSaltPrefix;
        }) << qint64(0) << true;
        QTest::newRow("expires a second after now") << withParameter("expiresAt", now + 1) << qint64(0) << true;
        // The clock is moved to 999 milliseconds after now, which leaves one millisecond before
        // the expiry. A check in whole seconds could not tell this from the refused row in which
        // the clock stands exactly on it.
        QTest::newRow("expires a millisecond after now")
            << withParameter("expiresAt", now + 1) << qint64(999) << true;
        // The fraction has to count: cut to whole seconds, this expiry would equal the current
        // time and be refused.
        QTest::newRow("expires half a second after now")
            << withParameter("expiresAt", double(now) + 0.5) << qint64(0) << true;

        QTest::newRow("algorithm other") << withParameter("algorithm", "PBKDF2/SHA-512") << qint64(0) << false;
        QTest::newRow("algorithm missing") << withoutParameter("algorithm") << qint64(0) << false;
        QTest::newRow("cost as text") << withParameter("cost", "1000") << qint64(0) << false;
        QTest::newRow("cost other") << withParameter("cost", 999) << qint64(0) << false;
        QTest::newRow("cost missing") << withoutParameter("cost") << qint64(0) << false;
        QTest::newRow("key length other") << withParameter("keyLength", 64) << qint64(0) << false;
        QTest::newRow("memory cost zero") << withParameter("memoryCost", 0) << qint64(0) << false;
        QTest::newRow("parallelism one") << withParameter("parallelism", 1) << qint64(0) << false;
        QTest::newRow("data missing") << withoutParameter("data") << qint64(0) << false;
        QTest::newRow("data null") << withParameter("data", nullptr) << qint64(0) << false;
        QTest::newRow("data a text") << withParameter("data", "password-login") << qint64(0) << false;
        QTest::newRow("purpose other")
            << withParameter("data", Json{{"purpose", "registration"}}) << qint64(0) << false;
        QTest::newRow("purpose missing") << withParameter("data", Json::object()) << qint64(0) << false;
        // At the top level a code challenge that is not null is refused; the next row has one
        // inside the parameters, where it is just another extra member to echo.
        QTest::newRow("code challenge set")
            << with([](Json &c) { c["codeChallenge"] = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"; }) << qint64(0)
            << false;
        QTest::newRow("code challenge inside parameters only")
            << withParameter("codeChallenge", "x") << qint64(0) << true;
        // The expiry is exclusive: a challenge that ends at this very moment has already expired.
        QTest::newRow("expires now") << withParameter("expiresAt", now) << qint64(0) << false;
        QTest::newRow("expires now as a real number")
            << withParameter("expiresAt", double(now)) << qint64(0) << false;
        QTest::newRow("expires at the current millisecond")
            << withParameter("expiresAt", now + 1) << qint64(1000) << false;
        QTest::newRow("expired") << withParameter("expiresAt", now - 60) << qint64(0) << false;
        QTest::newRow("expiry as text")
            << withParameter("expiresAt", std::to_string(now + 300)) << qint64(0) << false;
        QTest::newRow("expiry missing") << withoutParameter("expiresAt") << qint64(0) << false;
        QTest::newRow("nonce of odd length") << withParameter("nonce", "abc") << qint64(0) << false;
        QTest::newRow("nonce empty") << withParameter("nonce", "") << qint64(0) << false;
        QTest::newRow("nonce of 258 digits") << withParameter("nonce", hex256 + "bb") << qint64(0) << false;
        QTest::newRow("nonce not hexadecimal") << withParameter("nonce", "0g") << qint64(0) << false;
        QTest::newRow("nonce a number") << withParameter("nonce", 12) << qint64(0) << false;
        QTest::newRow("salt of odd length") << withParameter("salt", "a") << qint64(0) << false;
        QTest::newRow("salt missing") << withoutParameter("salt") << qint64(0) << false;
        QTest::newRow("prefix empty") << withParameter("keyPrefix", "") << qint64(0) << false;
        // These are the first 33 digits of a real key, so counter 3 would match; the length alone
        // is what gets the prefix refused.
        QTest::newRow("prefix of 33 digits")
            << withParameter("keyPrefix", baseKeys()[3].left(33).toStdString()) << qint64(0) << false;
        QTest::newRow("prefix with g") << withParameter("keyPrefix", "0g") << qint64(0) << false;
        QTest::newRow("prefix a number") << withParameter("keyPrefix", 7) << qint64(0) << false;
        QTest::newRow("parameters an array")
            << with([](Json &c) { c["parameters"] = Json::array(); }) << qint64(0) << false;
        QTest::newRow("parameters missing") << with([](Json &c) { c.erase("parameters"); }) << qint64(0) << false;
        QTest::newRow("top level an array") << textOf(Json::array({base})) << qint64(0) << false;
        // Dropping the last character removes the closing brace and leaves the rest intact.
        QTest::newRow("malformed") << textOf(base).chopped(1) << qint64(0) << false;
        QTest::newRow("empty") << QString() << qint64(0) << false;

        // Length counts characters, not UTF-8 bytes: the filler is Persian letters.
        Json padded = base;
        // The empty member goes in first, so that its name, quotes and comma are already counted
        // when the room left up to 8192 is measured.
        padded["filler"] = "";
        const qsizetype fill = 8192 - textOf(padded).size();
        const auto filler = [](qsizetype count) { return QString(count, QChar(0x06A9)).toStdString(); };
        padded["filler"] = filler(fill);
        QCOMPARE(textOf(padded).size(), qsizetype(8192));
        // Makes sure the row can tell the two ways of counting apart. Each filler letter is one
        // character but two bytes in UTF-8, so a limit on bytes would wrongly refuse this text.
        QVERIFY(textOf(padded).toUtf8().size() > 8193);
        QTest::newRow("8192 characters") << textOf(padded) << qint64(0) << true;
        // One letter more gives 8193 characters, the shortest text over the limit.
        padded["filler"] = filler(fill + 1);
        QTest::newRow("8193 characters") << textOf(padded) << qint64(0) << false;
    }

    void challengeChecks()
    {
        QFETCH(QString, challenge);
        QFETCH(qint64, clockOffsetMs);
        QFETCH(bool, accepted);

        const QDateTime start = m_clock.now();
        m_clock.setNow(start.addMSecs(clockOffsetMs));
        // Puts the clock back on every way out, so that a moved clock does not shift the expiry
        // for later rows.
        const auto restore = qScopeGuard([&] { m_clock.setNow(start); });
        if (accepted)
            verifyAnswer(korvath::solveLoginProofSync(challenge), challenge);
        else
            expectFailure([&] { return korvath::solveLoginProofSync(challenge); });
    }

    void echoKeepsNumberKindsAndOrder()
    {
        // Hand-written: spaces, an escaped letter, a real written as 1e3, a large integer.
        const QString prefix = QString::fromLatin1(prefixWinningAt(3));
        // The first call fills the three text places in one pass, and the second puts the expiry
        // into the remaining one. The large integer is above the signed 64-bit maximum of
        // 9223372036854775807 but fits an unsigned one, so reading it as signed or as a double
        // would change it.
        const QString challenge = uR"({ "z": -7, "parameters": { "keyPrefix": "%1", "cost": 1000.0, "algorithm": "PBKDF2/SHA-256",
            "keyLength": 32, "nonce": "%2", "salt": "%3", "expiresAt": %4, "data": { "purpose": "password-login" } },
            "big": 12345678901234567890, "kilo": 1e3, "name": "\u06a9\/" })"_s.arg(prefix, QString::fromLatin1(kNonceHex),
                                                                               QString::fromLatin1(kSaltHex))
                                      .arg(m_nowSecs + 60);
        // What may change is the notation and not the values: the spaces go, 1e3 becomes 1000.0,
        // the escaped letter is written out and the escaped slash loses its backslash. Members
        // keep their order, and 1000.0 does not turn into 1000.
        const QByteArray expectedEcho = (uR"({"z":-7,"parameters":{"keyPrefix":"%1","cost":1000.0,"algorithm":"PBKDF2/SHA-256",)"
                                         uR"("keyLength":32,"nonce":"%2","salt":"%3","expiresAt":%4,"data":{"purpose":"password-login"}},)"
                                         uR"("big":12345678901234567890,"kilo":1000.0,"name":"ک/"})"_s)
                                            .arg(prefix, QString::fromLatin1(kNonceHex), QString::fromLatin1(kSaltHex))
                                            .arg(m_nowSecs + 60)
                                            .toUtf8();

        const QByteArray decoded = QByteArray::fromBase64(korvath::solveLoginProofSync(challenge).toLatin1());
        QVERIFY(decoded.startsWith(QByteArray(QByteArray("{\"challenge\":") + expectedEcho + ",\"solution\":{")));
        verifyAnswer(korvath::solveLoginProofSync(challenge), challenge);
    }

    void lowestCounterWins_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("expectedCounter");

        // Counter 511 is the last one with a reference key, so winning there takes a search
        // through all the lower ones, however the work is split among threads.
        const QByteArray last = prefixWinningAt(511);
        // Expects the search to give up after counter 511. A four-digit prefix has 65536 possible
        // values, so a search that ran on much further would sooner or later find a key and
        // answer.
        const QByteArray none = prefixMatchingNone();
        for (int threads : {1, 3, 8, 0}) {
            QTest::addRow("counter 511, %d threads", threads) << last << threads << 511;
            QTest::addRow("no counter, %d threads", threads) << none << threads << -1;
        }
        // Every one-digit prefix, whose lowest counters lie close together.
        for (char digit : QByteArray("0123456789abcdef")) {
            // Iterating over a QByteArray leaves out the literal's closing zero byte, which a
            // plain character array would add as a seventeenth prefix. With 8 threads a higher
            // match may turn up before the lowest one, and it must not be the answer.
            const QByteArray prefix(1, digit);
            QTest::addRow("prefix %c", digit) << prefix << 8 << lowestMatch(baseKeys(), prefix);
        }
    }

    void lowestCounterWins()
    {
        QFETCH(QByteArray, prefix);
        QFETCH(int, threads);
        QFETCH(int, expectedCounter);
        // Checks directly that no lower key matches, so the row does demand a search up to the
        // last counter.
        if (expectedCounter == 511) {
            for (int counter = 0; counter < 511; ++counter)
                QVERIFY(!baseKeys()[counter].startsWith(prefix));
        }

        const QString challenge = textOf(baseChallenge(prefix, m_nowSecs + 300));
        korvath::detail::ProofSearchSettings settings;
        settings.threads = threads;
        if (expectedCounter < 0) {
            expectFailure([&] { return korvath::detail::solveProofSync(challenge, u"password-login"_s, settings); });
            return;
        }
        const QString answer = korvath::detail::solveProofSync(challenge, u"password-login"_s, settings);
        verifyAnswer(answer, challenge);
        // verifyAnswer works out the counter for itself; this compares the answer with the number
        // written in the table as well.
        const Json decoded = Json::parse(QByteArray::fromBase64(answer.toLatin1()).toStdString());
        QCOMPARE(decoded.at("solution").at("counter").get<int>(), expectedCounter);
    }

    void timeLimit_data()
    {
        QTest::addColumn<QList<qint64>>("readings");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("expectedCounter");
        QTest::addColumn<qint64>("expectedTime");

        // The winning counter is 3, so the stopwatch is read before counters 0 to 3 and then once
        // more for the answer's time. The last reading repeats.
        QTest::newRow("over the limit before the first counter") << QList<qint64>{20001} << 1 << -1 << qint64(0);
        QTest::newRow("over the limit on every thread") << QList<qint64>{20001} << 8 << -1 << qint64(0);
        QTest::newRow("exactly 20 seconds is within") << QList<qint64>{20000} << 1 << 3 << qint64(20000);
        // Three readings of zero let counters 0 to 2 run. The fourth is over the limit, so counter
        // 3 is not tried although it would have won.
        QTest::newRow("over the limit before the winning counter")
            << QList<qint64>{0, 0, 0, 20001} << 1 << -1 << qint64(0);
        // Here the fourth reading still permits counter 3, and the fifth is taken for the answer's
        // time. A match that was begun within the limit counts, and its time is reported as 20001.
        QTest::newRow("over the limit while the winning counter runs")
            << QList<qint64>{0, 0, 0, 0, 20001} << 1 << 3 << qint64(20001);
        QTest::newRow("time in whole milliseconds") << QList<qint64>{0, 4, 9, 15, 1234} << 1 << 3 << qint64(1234);
    }

    void timeLimit()
    {
        QFETCH(QList<qint64>, readings);
        QFETCH(int, threads);
        QFETCH(int, expectedCounter);
        QFETCH(qint64, expectedTime);

        // Several search threads may ask for the time at once, so the count of readings is atomic
        // and each call gets an index of its own.
        std::atomic<int> reads{0};
        korvath::detail::ProofSearchSettings settings;
        settings.threads = threads;
        settings.elapsedMsecs = [&] {
            const int index = reads.fetch_add(1);
            // Once the list is used up its last value repeats, so a single 20001 serves as the
            // reading for any number of threads.
            return readings[std::min<qsizetype>(index, readings.size() - 1)];
        };
        const QString challenge = textOf(challengeWinningAt(3));
        if (expectedCounter < 0) {
            expectFailure([&] { return korvath::detail::solveProofSync(challenge, u"password-login"_s, settings); });
            return;
        }
        verifyAnswer(korvath::detail::solveProofSync(challenge, u"password-login"_s, settings), challenge, expectedTime);
        // Four readings come before counters 0 to 3 and one gives the answer's time. More would
        // mean that the search went on past the winner, fewer that a counter ran without a look at
        // the limit. The accepted rows use one thread, which makes the number exact.
        QCOMPARE(reads.load(), 5);
    }

    void untriedCounterVoidsHigherMatch()
    {
        // Two threads, four counters per claim. The caller first runs counters 0 to 3 alone
        // (four readings of zero); then the helper and the caller claim 4 to 7 and 8 to 11. Every
        // reading of the one that reads first from then on waits until the other has read four
        // times and reports the limit passed; the other always reads zero. Whichever claim is left
        // untried, the match at counter 9 (or any other match) sits above it and must not count.
        std::mutex mutex;
        std::condition_variable read;
        int reads = 0;
        // Holds the first thread to read the time after the opening four counters. Which thread
        // that is depends on scheduling, so the test settles it while running.
        std::optional<std::thread::id> stalled;
        int otherReads = 0;
        korvath::detail::ProofSearchSettings settings;
        settings.threads = 2;
        settings.elapsedMsecs = [&]() -> qint64 {
            // One mutex guards both counts and the choice of the stalled thread, so just one
            // thread can take that role.
            std::unique_lock lock(mutex);
            if (++reads <= 4)
                return 0;
            if (!stalled)
                stalled = std::this_thread::get_id();
            if (*stalled == std::this_thread::get_id()) {
                // Waiting releases the mutex, without which the other thread could not take its
                // four readings. The ten-second bound keeps the test from hanging if they do not
                // come; the check at the end then fails.
                read.wait_for(lock, std::chrono::seconds(10), [&] { return otherReads >= 4; });
                return 20001;
            }
            ++otherReads;
            read.notify_all();
            return 0;
        };
        // No counter below 9 matches, so a match there would in fact be the lowest. The search
        // still has to fail, because it stopped with a lower counter untried and cannot know that.
        const QString challenge = textOf(challengeWinningAt(9));
        expectFailure([&] { return korvath::detail::solveProofSync(challenge, u"password-login"_s, settings); });
        // Confirms that the other thread did get its four readings, so the failure came from the
        // arranged order and not from the wait running out.
        QVERIFY(otherReads >= 4);
    }

    void entryPointPurposes_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<bool>("accepted");

        // Each entry point is given its own purpose and at least one near miss. The whole text has
        // to match, numbers and suffixes included, so a proof made for one form or action cannot
        // serve another.
        QTest::newRow("login") << Entry::Login << u"password-login"_s << true;
        QTest::newRow("login given registration") << Entry::Login << u"registration"_s << false;
        QTest::newRow("registration") << Entry::Registration << u"registration"_s << true;
        QTest::newRow("registration given login") << Entry::Registration << u"password-login"_s << false;
        QTest::newRow("dynamic form") << Entry::DynamicForm << u"dynamic-form:42"_s << true;
        QTest::newRow("dynamic form of another form") << Entry::DynamicForm << u"dynamic-form:43"_s << false;
        QTest::newRow("dynamic form given deletion") << Entry::DynamicForm << u"dynamic-form-delete:42"_s << false;
        QTest::newRow("submission delete") << Entry::SubmissionDelete << u"dynamic-form-delete:42:9001"_s << true;
        // A shorter purpose that is the beginning of the right one is refused too.
        QTest::newRow("submission delete without submission")
            << Entry::SubmissionDelete << u"dynamic-form-delete:42"_s << false;
        QTest::newRow("installation")
            << Entry::Installation
            << u"installation:3A7BD3E2360A3D29EEA436FCFB7E44C735D117C42D1C1835420B6B9942DD4F1B"_s << true;
        // The comparison minds case: the same digits in lower case name another purpose.
        QTest::newRow("installation in lower case")
            << Entry::Installation
            << u"installation:3a7bd3e2360a3d29eea436fcfb7e44c735d117c42d1c1835420b6b9942dd4f1b"_s << false;
        QTest::newRow("native push") << Entry::NativePush << u"native-push:linux-7"_s << true;
        QTest::newRow("native push without suffix") << Entry::NativePush << u"native-push:"_s << false;
    }

    void entryPointPurposes()
    {
        QFETCH(Entry, entry);
        QFETCH(QString, purpose);
        QFETCH(bool, accepted);

        Json challenge = challengeWinningAt(3);
        // Changes just the purpose, so a refusal cannot come from the expiry, the key or any other
        // check.
        challenge["parameters"]["data"]["purpose"] = purpose.toStdString();
        const QString text = textOf(challenge);
        if (accepted)
            verifyAnswer(korvath::test::await(startEntry(entry, text)), text);
        else
            expectFailure([&] { return korvath::test::await(startEntry(entry, text)); });
    }

    void entryPointSolvesOnWorker_data()
    {
        QTest::addColumn<qint64>("expiresIn");
        // Covers both ways a task can end, with an answer and with an exception. Zero seconds puts
        // the expiry at the current moment, which counts as expired.
        QTest::newRow("solved") << qint64(60);
        QTest::newRow("expired") << qint64(0);
    }

    void entryPointSolvesOnWorker()
    {
        QFETCH(qint64, expiresIn);

        // Declared before the guard that puts the shared clock back. Locals are destroyed in
        // reverse order, so the global pointer has left this clock before it goes.
        ThreadNotingClock clock;
        clock.setNow(m_clock.now());
        korvath::Clock::setCurrent(&clock);
        const auto restore = qScopeGuard([this] { korvath::Clock::setCurrent(&m_clock); });

        const QString challenge = textOf(baseChallenge(prefixWinningAt(3), m_nowSecs + expiresIn));
        // Stays null until the awaiting coroutine goes on, so a task that was not resumed would
        // fail the last comparison.
        QThread *resumedOn = nullptr;
        const auto solve = [&] {
            return korvath::test::await(noteResumingThread(korvath::solveLoginProof(challenge), &resumedOn));
        };
        if (expiresIn > 0)
            verifyAnswer(solve(), challenge);
        else
            expectFailure(solve);
        // The expiry was checked on the worker, and the caller carried on on its own thread.
        QVERIFY(clock.reader() != nullptr);
        // The clock keeps its latest reader, and reading the time is part of the expiry check, so
        // this shows where that check ran even when the challenge is refused.
        QVERIFY(clock.reader() != QThread::currentThread());
        // Holds for the refused challenge as well: the exception also arrives on the thread that
        // started the proof.
        QCOMPARE(resumedOn, QThread::currentThread());
    }
};

KORVATH_TEST_GUILESS_MAIN(InvisibleProofTest)
#include "invisible_proof_test.moc"
