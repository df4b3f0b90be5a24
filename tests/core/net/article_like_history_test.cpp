// The like journal over the device's preferences, sending through the real client to the
// stand-in server.
#include "core/net/article_like_history.h"

#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"

#include "await_task.h"
#include "memory_preferences.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;
using namespace korvath::test;
using devserver::DevReply;

Q_DECLARE_METATYPE(korvath::ArticleLikeState)

namespace {

const QString likePath = PortalFixture::api(u"Post/IncreaseLikeCount"_s);
// The like as the news area sends it: anonymous, never repeated.
constexpr Endpoint likeEndpoint = Endpoint::post(u"Post/IncreaseLikeCount");

QCoro::Task<> sendLike(PortalClient *client, qint64 id)
{
    const QJsonObject body{{u"id"_s, id}};
    co_await client->submit(likeEndpoint, body);
}

// What a recording ended with.
struct LikeOutcome
{
    std::optional<ArticleLikeState> state;
    bool storageFailure = false;
    std::optional<QString> failure; // the PortalFailure text
};

QCoro::Task<LikeOutcome> outcomeOf(QCoro::Task<ArticleLikeState> task)
{
    LikeOutcome outcome;
    try {
        outcome.state = co_await task;
    } catch (const ArticleLikeStorageFailure &) {
        outcome.storageFailure = true;
    } catch (const PortalFailure &failure) {
        outcome.failure = failure.userMessage();
    }
    co_return outcome;
}

} // namespace

class ArticleLikeHistoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<PortalFixture>();
        m_preferences = std::make_unique<MemoryPreferences>();
        m_scope = std::make_unique<SharedPreferencesScope>(m_preferences.get());
    }
    void cleanup()
    {
        m_scope.reset();
        m_preferences.reset();
        m_fixture.reset();
    }

    void keysAndNames();
    void readsTheStoredState_data();
    void readsTheStoredState();
    void recordsOnce_data();
    void recordsOnce();
    void noRequestOnceLikedOrPending_data();
    void noRequestOnceLikedOrPending();
    void twoRecordingsShareOneRequest();
    void articlesRecordIndependently();
    void failedConfirmationStaysUncertainAfterRestart();
    void unreadableJournalFails();
    void gatewayKeepsOneJournal();

private:
    ArticleLikeHistory newHistory() { return ArticleLikeHistory(std::make_unique<NativeArticleLikeStore>()); }
    LikeOutcome record(ArticleLikeHistory &history, qint64 id)
    {
        PortalClient *client = m_fixture->client.get();
        return await(outcomeOf(history.record(id, [client, id] { return sendLike(client, id); }, isCertainRejection)));
    }
    std::optional<QString> stored(qint64 id) const
    {
        const auto found = m_preferences->values.constFind(NativeArticleLikeStore::key(id));
        if (found == m_preferences->values.constEnd())
            return std::nullopt;
        return *found;
    }

    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<MemoryPreferences> m_preferences;
    std::unique_ptr<SharedPreferencesScope> m_scope;
};

void ArticleLikeHistoryTest::keysAndNames()
{
    QCOMPARE(NativeArticleLikeStore::key(42), u"korvath.article-like.v1.42"_s);
    QCOMPARE(NativeArticleLikeStore::key(-7), u"korvath.article-like.v1.-7"_s);
    QCOMPARE(articleLikeStateName(ArticleLikeState::Available), u"ArticleLikeState.available"_s);
    QCOMPARE(articleLikeStateName(ArticleLikeState::Uncertain), u"ArticleLikeState.uncertain"_s);
    QCOMPARE(articleLikeStateName(ArticleLikeState::Confirmed), u"ArticleLikeState.confirmed"_s);
}

void ArticleLikeHistoryTest::readsTheStoredState_data()
{
    QTest::addColumn<QString>("value"); // empty: nothing stored
    QTest::addColumn<ArticleLikeState>("state");
    QTest::newRow("nothing") << QString() << ArticleLikeState::Available;
    QTest::newRow("pending") << u"pending"_s << ArticleLikeState::Uncertain;
    QTest::newRow("confirmed") << u"confirmed"_s << ArticleLikeState::Confirmed;
    QTest::newRow("unknown text") << u"CONFIRMED"_s << ArticleLikeState::Uncertain;
}

void ArticleLikeHistoryTest::readsTheStoredState()
{
    QFETCH(QString, value);
    QFETCH(ArticleLikeState, state);
    if (!value.isEmpty())
        m_preferences->values.insert(u"korvath.article-like.v1.42"_s, value);
    ArticleLikeHistory history = newHistory();
    QCOMPARE(await(history.read(42)), state);
}

void ArticleLikeHistoryTest::recordsOnce_data()
{
    QTest::addColumn<DevReply>("reply");
    QTest::addColumn<bool>("refuseConfirmed");
    QTest::addColumn<bool>("refuseRemove");
    QTest::addColumn<int>("expected"); // an ArticleLikeState, or -1: the server's refusal, -2: storage failure
    QTest::addColumn<QString>("storedAfter"); // empty: no entry

    QTest::newRow("accepted") << DevReply::json(true) << false << false << int(ArticleLikeState::Confirmed)
                              << u"confirmed"_s;
    QTest::newRow("refused: entry removed, reader may try again")
        << DevReply::failure(u"پسند پذیرفته نشد."_s) << false << false << -1 << QString();
    QTest::newRow("connection dropped mid-reply: may have been counted")
        << DevReply::json(true).withDropAfter(5) << false << false << int(ArticleLikeState::Uncertain) << u"pending"_s;
    QTest::newRow("server error page: may have been counted")
        << DevReply::raw(502, "bad gateway", "text/html") << false << false << int(ArticleLikeState::Uncertain)
        << u"pending"_s;
    QTest::newRow("accepted but confirmation not stored")
        << DevReply::json(true) << true << false << int(ArticleLikeState::Uncertain) << u"pending"_s;
    QTest::newRow("refused and the entry cannot be removed")
        << DevReply::failure(u"پسند پذیرفته نشد."_s) << false << true << -2 << u"pending"_s;
}

void ArticleLikeHistoryTest::recordsOnce()
{
    QFETCH(DevReply, reply);
    QFETCH(bool, refuseConfirmed);
    QFETCH(bool, refuseRemove);
    QFETCH(int, expected);
    QFETCH(QString, storedAfter);
    m_fixture->server.reply("POST", likePath, reply);
    if (refuseConfirmed)
        m_preferences->refuseWrite = [](const QString &, const QString &value) { return value == u"confirmed"_s; };
    m_preferences->refuseRemove = refuseRemove;

    ArticleLikeHistory history = newHistory();
    const LikeOutcome outcome = record(history, 7);

    QCOMPARE(m_fixture->server.requestCount(likePath), 1);
    const auto request = m_fixture->server.requestsTo(likePath).first();
    QCOMPARE(request.jsonBody(), (QJsonObject{{u"id"_s, 7}}));
    QVERIFY(!request.hasHeader("Authorization"));
    if (expected == -1) {
        QCOMPARE(outcome.failure.value_or(QString()), u"پسند پذیرفته نشد."_s);
    } else if (expected == -2) {
        QVERIFY(outcome.storageFailure);
    } else {
        QVERIFY(outcome.state);
        QCOMPARE(int(*outcome.state), expected);
    }
    QCOMPARE(stored(7).value_or(QString()), storedAfter);
    QVERIFY(!history.isRecording(7));
}

void ArticleLikeHistoryTest::noRequestOnceLikedOrPending_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("refusePending");
    QTest::addColumn<int>("expected"); // a state, or -2: storage failure
    QTest::newRow("pending from an earlier run") << u"pending"_s << false << int(ArticleLikeState::Uncertain);
    QTest::newRow("confirmed") << u"confirmed"_s << false << int(ArticleLikeState::Confirmed);
    QTest::newRow("pending cannot be written") << QString() << true << -2;
}

void ArticleLikeHistoryTest::noRequestOnceLikedOrPending()
{
    QFETCH(QString, value);
    QFETCH(bool, refusePending);
    QFETCH(int, expected);
    m_fixture->server.reply("POST", likePath, DevReply::json(true));
    if (!value.isEmpty())
        m_preferences->values.insert(NativeArticleLikeStore::key(7), value);
    if (refusePending)
        m_preferences->refuseWrite = [](const QString &, const QString &) { return true; };

    ArticleLikeHistory history = newHistory();
    const LikeOutcome outcome = record(history, 7);
    QCOMPARE(m_fixture->server.requestCount(likePath), 0);
    if (expected == -2) {
        QVERIFY(outcome.storageFailure);
        QVERIFY(!stored(7));
    } else {
        QCOMPARE(int(outcome.state.value_or(ArticleLikeState::Available)), expected);
        QCOMPARE(stored(7).value_or(QString()), value);
    }
}

void ArticleLikeHistoryTest::twoRecordingsShareOneRequest()
{
    m_fixture->server.reply("POST", likePath, DevReply::json(true).withGate(u"like"_s));
    ArticleLikeHistory history = newHistory();
    PortalClient *client = m_fixture->client.get();
    auto send = [client] { return sendLike(client, 7); };
    auto first = start(outcomeOf(history.record(7, send, isCertainRejection)));
    QVERIFY(waitUntil([&] { return m_fixture->server.requestCount(likePath) == 1; }));
    QVERIFY(history.isRecording(7));
    // While the like is on its way the journal already says it may have been counted.
    QCOMPARE(await(history.read(7)), ArticleLikeState::Uncertain);
    auto second = start(outcomeOf(history.record(7, send, isCertainRejection)));
    QVERIFY(!second.done());

    m_fixture->server.releaseGate(u"like"_s);
    QCOMPARE(first.result().state, std::optional(ArticleLikeState::Confirmed));
    QCOMPARE(second.result().state, std::optional(ArticleLikeState::Confirmed));
    QCOMPARE(m_fixture->server.requestCount(likePath), 1);
    QVERIFY(!history.isRecording(7));

    // Once settled, a new recording reads the journal and sends nothing.
    QCOMPARE(record(history, 7).state, std::optional(ArticleLikeState::Confirmed));
    QCOMPARE(m_fixture->server.requestCount(likePath), 1);
}

void ArticleLikeHistoryTest::articlesRecordIndependently()
{
    m_fixture->server.route("POST", likePath, [](const devserver::RecordedRequest &request) {
        // Article 8 is refused, every other one accepted.
        if (request.jsonBody().value(u"id"_s).toInt() == 8)
            return DevReply::failure(u"نه"_s);
        return DevReply::json(true);
    });
    ArticleLikeHistory history = newHistory();
    PortalClient *client = m_fixture->client.get();
    auto seven = start(outcomeOf(history.record(7, [client] { return sendLike(client, 7); }, isCertainRejection)));
    auto eight = start(outcomeOf(history.record(8, [client] { return sendLike(client, 8); }, isCertainRejection)));
    QCOMPARE(seven.result().state, std::optional(ArticleLikeState::Confirmed));
    QCOMPARE(eight.result().failure, std::optional(u"نه"_s));
    QCOMPARE(m_fixture->server.requestCount(likePath), 2);
    QCOMPARE(stored(7), std::optional(u"confirmed"_s));
    QVERIFY(!stored(8));
    // The refused article may be liked again.
    m_fixture->server.clearRoutes();
    m_fixture->server.reply("POST", likePath, DevReply::json(true));
    QCOMPARE(record(history, 8).state, std::optional(ArticleLikeState::Confirmed));
}

void ArticleLikeHistoryTest::failedConfirmationStaysUncertainAfterRestart()
{
    m_fixture->server.reply("POST", likePath, DevReply::json(true));
    m_preferences->refuseWrite = [](const QString &, const QString &value) { return value == u"confirmed"_s; };
    {
        ArticleLikeHistory history = newHistory();
        QCOMPARE(record(history, 9).state, std::optional(ArticleLikeState::Uncertain));
    }
    m_preferences->refuseWrite = {};
    ArticleLikeHistory restarted = newHistory();
    QCOMPARE(await(restarted.read(9)), ArticleLikeState::Uncertain);
    QCOMPARE(record(restarted, 9).state, std::optional(ArticleLikeState::Uncertain));
    QCOMPARE(m_fixture->server.requestCount(likePath), 1);
}

void ArticleLikeHistoryTest::unreadableJournalFails()
{
    m_fixture->server.reply("POST", likePath, DevReply::json(true));
    m_preferences->failReads = true;
    ArticleLikeHistory history = newHistory();
    QVERIFY_THROWS_EXCEPTION(ArticleLikeStorageFailure, await(history.read(7)));
    QVERIFY(record(history, 7).storageFailure);
    QCOMPARE(m_fixture->server.requestCount(likePath), 0);
}

void ArticleLikeHistoryTest::gatewayKeepsOneJournal()
{
    PortalClient &client = *m_fixture->client;
    QCOMPARE(&client.articleLikes(), &client.articleLikes());
    m_preferences->values.insert(NativeArticleLikeStore::key(5), u"confirmed"_s);
    QCOMPARE(await(client.articleLikes().read(5)), ArticleLikeState::Confirmed);
}

KORVATH_TEST_GUILESS_MAIN(ArticleLikeHistoryTest)
#include "article_like_history_test.moc"
