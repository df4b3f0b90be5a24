/*
 * Drives an AccountBoundary through a real portal client that talks to a scripted server, and
 * checks what the boundary shows as the session and profile change. A test scripts the server's
 * replies, then signs in, refreshes, renews or signs out on the client, and reads the boundary's
 * state, notice and content afterwards. The builder handed to the boundary counts its runs in
 * m_builds, which tells content that was kept from content that was built again. Replies have to
 * be scripted before the client call that fetches them, and widgets dropped by the boundary are
 * gone only after the deferred deletes are delivered.
 */
#include "core/kit/account_boundary.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/net/portal_session.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::test::PortalFixture;
using korvath::test::await;

namespace {

// Spelled out here instead of being read from the boundary, so a change of the shown wording fails
// the tests.
const QString signInText = u"برای مشاهدهٔ این بخش وارد حساب شوید."_s;
const QString shareholdersText = u"این بخش ویژهٔ سهامداران است."_s;

// An undefined value leaves the key out altogether, while a null value is inserted as JSON null,
// so the two cases reach the client as different profiles.
QJsonObject profileWith(const QJsonValue &shareholder)
{
    QJsonObject profile{{u"userName"_s, u"reader"_s}, {u"displayName"_s, u"خواننده"_s}};
    if (!shareholder.isUndefined())
        profile.insert(u"isShareholder"_s, shareholder);
    return profile;
}

} // namespace

class AccountBoundaryTest : public QObject
{
    Q_OBJECT

private:
    // The boundary takes a raw pointer to the fixture's client. Held as a local of the test, it is
    // destroyed before cleanup() resets the fixture.
    std::unique_ptr<AccountBoundary> makeBoundary(bool shareholderOnly)
    {
        auto boundary = std::make_unique<AccountBoundary>(
            m_fixture->client.get(),
            [this] {
                ++m_builds;
                return new QLabel(u"guarded"_s);
            },
            shareholderOnly);
        boundary->show();
        return boundary;
    }

    // Only scripts the server: the client learns of the new profile at its next request, so
    // callers follow this with refreshProfile().
    void answerProfile(const QJsonObject &profile)
    {
        m_fixture->server.reply("GET", PortalFixture::api(u"Authentication/GetProfile"_s), DevReply::json(profile));
    }

    // Signs in for an hour; the renewals the server then answers keep the session id, or name
    // another one.
    void signInRenewing(bool sameSid)
    {
        const QJsonObject issued = m_fixture->signIn({}, 3600);
        const auto claims = m_fixture->tokens.verify(issued.value(u"accessToken"_s).toString());
        QVERIFY(claims);
        // The session id is read from the issued access token, so that a renewal can name the very
        // same one.
        const QString sid = claims->sid;
        // The route handler runs long after this function has returned, so it captures the tokens
        // by pointer into the fixture, and the sid and the flag by value.
        const devserver::DevTokens *tokens = &m_fixture->tokens;
        m_fixture->server.route("POST", PortalFixture::api(u"Authentication/RefreshToken"_s),
                                [tokens, sid, sameSid](const devserver::RecordedRequest &) {
                                    const QDateTime expires = QDateTime::currentDateTimeUtc().addSecs(3600);
                                    // Evaluated for each renewal request, so with sameSid false
                                    // each renewal names a fresh session id.
                                    const QString session = sameSid ? sid : devserver::DevTokens::newSid();
                                    return DevReply::json(QJsonObject{
                                        {u"accessToken"_s, tokens->issue({u"reader"_s, session, {}, expires})},
                                        {u"refreshToken"_s, u"refresh-renewed"_s},
                                        {u"expiresAt"_s, expires.toSecsSinceEpoch()}});
                                });
    }

    // Near its expiry the next signed-in request renews the session first.
    void renew()
    {
        // Of the 3600 seconds granted by signInRenewing(), 3580 pass and 20 are left. Without that
        // sign-in before it there is no scripted renewal to answer the request.
        m_fixture->clock.advance(std::chrono::seconds(3600 - 20));
        await(m_fixture->client->refreshProfile());
    }

    std::unique_ptr<PortalFixture> m_fixture;
    // Shared by the boundaries that makeBoundary() creates in one test, so a second boundary's
    // build adds to the first one's count.
    int m_builds = 0;

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so no session,
    // route or count carries over.
    void init()
    {
        m_fixture = std::make_unique<PortalFixture>();
        m_builds = 0;
    }

    void cleanup() { m_fixture.reset(); }

    void signedOutSeesTheSignInText()
    {
        auto boundary = makeBoundary(false);
        QCOMPARE(boundary->state(), AccountBoundary::State::SignInNeeded);
        QCOMPARE(boundary->notice(), signInText);
        QVERIFY(!boundary->content());
        QCOMPARE(m_builds, 0);
    }

    void contentWaitsForTheProfile()
    {
        // Made before the session is restored, so the later states are reached by a living
        // boundary following the client.
        auto boundary = makeBoundary(false);
        // The session is restored but its profile does not come.
        m_fixture->server.reply("GET", PortalFixture::api(u"Authentication/GetProfile"_s), DevReply::empty(503));
        m_fixture->storedSession = PortalFixture::accountRecord(m_fixture->issueTokens());
        QVERIFY_THROWS_EXCEPTION(PortalFailure, await(m_fixture->client->restore()));
        // Being signed in is not enough for content: the session stands although the profile
        // request failed, and the boundary still shows the sign-in text.
        QVERIFY(m_fixture->client->signedIn());
        QCOMPARE(boundary->state(), AccountBoundary::State::SignInNeeded);
        QCOMPARE(boundary->notice(), signInText);

        answerProfile(profileWith(false));
        await(m_fixture->client->refreshProfile());
        QCOMPARE(boundary->state(), AccountBoundary::State::Content);
        QVERIFY(boundary->content());
        QCOMPARE(boundary->notice(), QString());
        QCOMPARE(m_builds, 1);
    }

    // Admission takes the JSON boolean true and nothing that merely resembles it: the text "true"
    // and the number 1 are turned away just like a missing key.
    void shareholdersOnly_data()
    {
        QTest::addColumn<QJsonValue>("shareholder");
        QTest::addColumn<bool>("admitted");
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("text true") << QJsonValue(u"true"_s) << false;
        QTest::newRow("number one") << QJsonValue(1) << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("true") << QJsonValue(true) << true;
    }

    void shareholdersOnly()
    {
        QFETCH(QJsonValue, shareholder);
        QFETCH(bool, admitted);
        m_fixture->signIn();
        answerProfile(profileWith(shareholder));
        await(m_fixture->client->refreshProfile());
        auto boundary = makeBoundary(true);
        QCOMPARE(boundary->state(), admitted ? AccountBoundary::State::Content : AccountBoundary::State::ShareholdersOnly);
        QCOMPARE(boundary->notice(), admitted ? QString() : shareholdersText);
        // Checked before the open boundary below is made, since that one runs the same counting
        // builder.
        QCOMPARE(m_builds, admitted ? 1 : 0);

        // Anyone signed in passes a boundary that is not for shareholders only.
        auto open = makeBoundary(false);
        QCOMPARE(open->state(), AccountBoundary::State::Content);
    }

    void newSessionRebuildsTheContent()
    {
        m_fixture->signIn();
        auto boundary = makeBoundary(false);
        // A QPointer turns null when its widget is destroyed, which is how the end of the test
        // sees that the old content is really gone.
        QPointer<QWidget> first = boundary->content();
        QVERIFY(first);
        QCOMPARE(m_builds, 1);

        // A profile reload with the same session keeps the content and its state.
        await(m_fixture->client->refreshProfile());
        QCOMPARE(boundary->content(), first.data());
        QCOMPARE(m_builds, 1);

        // Another session object: built afresh.
        m_fixture->signIn();
        QCOMPARE(m_builds, 2);
        QVERIFY(boundary->content() != first.data());
        // Deferred deletes wait for the event loop; asking for this event type by name delivers
        // them here, so the check below does not depend on loop timing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
    }

    // With the option, a renewed session of the same owner keeps the content; a renewal that
    // names another session owner, another sign-in and a sign-out still replace or drop it.
    void renewalOfTheSameOwnerKeepsTheContent_data()
    {
        // The expected result is keep and sameSid together: the option alone does not save the
        // content of another owner, nor does the same owner without the option.
        QTest::addColumn<bool>("keep");
        QTest::addColumn<bool>("sameSid");
        QTest::addColumn<bool>("kept");
        QTest::newRow("kept, same owner") << true << true << true;
        QTest::newRow("kept, other owner") << true << false << false;
        QTest::newRow("not kept, same owner") << false << true << false;
    }

    void renewalOfTheSameOwnerKeepsTheContent()
    {
        QFETCH(bool, keep);
        QFETCH(bool, sameSid);
        QFETCH(bool, kept);
        signInRenewing(sameSid);
        auto boundary = makeBoundary(false);
        // The content was already built when the boundary was made, so the option is tested on
        // what happens to it at the next session change.
        boundary->setKeepsContentForOwner(keep);
        QPointer<QWidget> first = boundary->content();
        // Holding the old session keeps its address from being reused, so the pointer comparison
        // after the renewal proves that there is a new object.
        const std::shared_ptr<const PortalSession> before = m_fixture->client->currentSession();

        renew();
        QVERIFY(m_fixture->client->currentSession() != before);
        // Confirms the setup itself: the owner key survives the renewal exactly when the session
        // id does.
        QCOMPARE(m_fixture->client->currentSession()->ownerKey() == before->ownerKey(), sameSid);
        QCOMPARE(boundary->content() == first.data(), kept);
        QCOMPARE(m_builds, kept ? 1 : 2);

        // Another sign-in is another owner: the content starts over even when kept.
        QPointer<QWidget> renewed = boundary->content();
        m_fixture->signIn();
        QVERIFY(boundary->content() != renewed.data());
        // One build more than after the renewal: 1 + 1 = 2 where the content was kept, 2 + 1 = 3
        // where it was rebuilt.
        QCOMPARE(m_builds, kept ? 2 : 3);
        await(m_fixture->client->endLocalSession());
        QVERIFY(!boundary->content());
        QCOMPARE(boundary->state(), AccountBoundary::State::SignInNeeded);
    }

    void signOutDropsTheContent()
    {
        m_fixture->signIn();
        auto boundary = makeBoundary(false);
        QPointer<QWidget> content = boundary->content();
        await(m_fixture->client->endLocalSession());
        QCOMPARE(boundary->state(), AccountBoundary::State::SignInNeeded);
        QVERIFY(!boundary->content());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!content);
    }

    // Content kept across a renewal is still dropped at the sign-out, with the pages it laid
    // out, also when the boundary's own page is discarded in the same round (as a tab change
    // does); the next sign-in builds it afresh.
    void signOutAfterAKeptRenewal_data()
    {
        QTest::addColumn<bool>("boundaryDiscarded");
        QTest::newRow("the boundary stays") << false;
        QTest::newRow("the boundary discarded with it") << true;
    }

    void signOutAfterAKeptRenewal()
    {
        QFETCH(bool, boundaryDiscarded);
        signInRenewing(true);
        QWidget host;
        auto *hostLayout = new QVBoxLayout(&host);
        AccountBoundary *boundary = nullptr;
        bool discardArmed = false;
        // Connected before the boundary, like the shell that owns a tab's page: the page goes
        // first, then the boundary hears of the sign-out.
        QObject::connect(m_fixture->client.get(), &PortalGateway::changed, &host, [&] {
            // Fires once and only when armed. The renewal also announces a change and must pass
            // untouched, and after the discard the raw boundary pointer may dangle, so it must not
            // be used again.
            if (!std::exchange(discardArmed, false))
                return;
            hostLayout->removeWidget(boundary);
            boundary->hide();
            // Qt calls slots in the order they were connected. Deleting later instead of at once
            // leaves the boundary alive to hear the same sign-out, already hidden and out of the
            // layout.
            boundary->deleteLater();
        });
        QPointer<QWidget> inner;
        // The builder fills inner from outside the boundary's view, so the test can follow a
        // widget deep in the page as well as the page itself.
        boundary = new AccountBoundary(m_fixture->client.get(), [this, &inner] {
            ++m_builds;
            // Nested layouts, as a real page has them.
            auto *page = new QWidget;
            auto *column = new QVBoxLayout(page);
            auto *row = new QHBoxLayout;
            column->addLayout(row);
            inner = new QLabel(u"guarded"_s);
            row->addWidget(inner);
            return page;
        });
        boundary->setKeepsContentForOwner(true);
        hostLayout->addWidget(boundary);
        host.show();
        QPointer<QWidget> content = boundary->content();
        QVERIFY(content && inner);

        renew();
        QCOMPARE(boundary->content(), content.data());
        QCOMPARE(m_builds, 1);

        // Tells whether the boundary still exists; the raw pointer cannot.
        QPointer<AccountBoundary> guard = boundary;
        discardArmed = boundaryDiscarded;
        await(m_fixture->client->endLocalSession());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Both have to go: the page the boundary holds and the label nested two layouts down in
        // it.
        QVERIFY(!content && !inner);
        QCOMPARE(guard.isNull(), boundaryDiscarded);
        // In the discarded row the boundary has just been destroyed, so the checks below would
        // read a dangling pointer.
        if (boundaryDiscarded)
            return;
        QCOMPARE(boundary->state(), AccountBoundary::State::SignInNeeded);
        QVERIFY(!boundary->content());

        m_fixture->signIn();
        QVERIFY(boundary->content());
        // The first build came with the boundary and the second with this sign-in; the renewal in
        // between added none.
        QCOMPARE(m_builds, 2);
    }
};

KORVATH_TEST_MAIN(AccountBoundaryTest)
#include "account_boundary_test.moc"
