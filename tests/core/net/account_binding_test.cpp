// A staff page's binding to its account against the stand-in's sessions: a step's result is
// taken only for the account it was bound to; set to rebind, the binding moves to whoever signs
// in and refuses what was started under the account before.
#include "core/net/account_binding.h"
#include "core/net/core_endpoints.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::test::PortalFixture;

namespace {

using OnAnotherAccount = AccountBinding::OnAnotherAccount;
using SignedOut = AccountBinding::SignedOut;
using Binds = AccountBinding::Binds;

} // namespace

Q_DECLARE_METATYPE(AccountBinding::OnAnotherAccount)
Q_DECLARE_METATYPE(AccountBinding::SignedOut)
Q_DECLARE_METATYPE(AccountBinding::Binds)

class AccountBindingTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PortalFixture> m_fixture;

    PortalClient *client() const { return m_fixture->client.get(); }

    void signInAs(const QJsonObject &tokens)
    {
        m_fixture->storedSession = PortalFixture::accountRecord(tokens);
        test::await(client()->restore());
        QVERIFY(client()->signedIn());
    }

    // The session renewed for the same account (its token's "sid" kept), as a read near the
    // token's end renews it on its way.
    void renewForTheSameAccount()
    {
        const QString sid = *client()->currentOwnerKey();
        const devserver::DevTokens *signer = m_fixture->signer;
        m_fixture->server.route("POST", PortalFixture::api(u"Authentication/RefreshToken"_s), [signer, sid](const devserver::RecordedRequest &) {
            const QDateTime expires = QDateTime::currentDateTimeUtc().addSecs(3600);
            return DevReply::json(QJsonObject{{u"accessToken"_s, signer->issue({u"reader"_s, sid, {1000}, expires})},
                                              {u"refreshToken"_s, u"refresh-renewed"_s},
                                              {u"expiresAt"_s, expires.toSecsSinceEpoch()}});
        });
        m_fixture->server.reply("GET", PortalFixture::api(core::endpoints::holdings.actionText()), DevReply::json(QJsonArray{}));
        const std::shared_ptr<const PortalSession> before = client()->currentSession();
        m_fixture->clock.advance(std::chrono::seconds(3600 - 10));
        test::await(client()->read(core::endpoints::holdings));
        QVERIFY(client()->currentSession() != before);
        QCOMPARE(client()->currentOwnerKey(), std::optional<QString>(sid));
    }

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<PortalFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void holdsOnlyForItsAccount()
    {
        const QJsonObject first = m_fixture->signIn({1000});
        const std::optional<QString> firstKey = client()->currentOwnerKey();
        QObject page;
        AccountBinding binding(client(), &page);
        QCOMPARE(binding.account(), firstKey);
        QVERIFY(binding.holds());
        QVERIFY(binding.holds(firstKey));
        QSignalSpy changed(&binding, &AccountBinding::changed);
        QSignalSpy rebound(&binding, &AccountBinding::rebound);

        signInAs(m_fixture->issueTokens({1000}, 3600, u"another"_s));
        QVERIFY(!binding.holds());
        QVERIFY(!binding.holds(firstKey));
        QVERIFY(!binding.holds(client()->currentOwnerKey()));
        QCOMPARE(binding.account(), firstKey);

        test::await(client()->endLocalSession());
        QVERIFY(!binding.holds());
        QVERIFY(!binding.holds(std::nullopt));

        // Its own account back: it holds again.
        signInAs(first);
        QVERIFY(binding.holds());
        QVERIFY(changed.size() >= 3);
        QCOMPARE(rebound.size(), 0);
    }

    void boundSignedOutNeverHolds()
    {
        QObject page;
        AccountBinding opened(client(), &page);
        QVERIFY(!opened.account());
        QVERIFY(!opened.holds());
        m_fixture->signIn({1000});
        QVERIFY(!opened.holds());
        QVERIFY(!opened.holds(std::nullopt));

        // Handed over by its opener: none never holds, the signed-in account does.
        AccountBinding handedNone(client(), std::nullopt, &page);
        QVERIFY(!handedNone.holds());
        AccountBinding handed(client(), client()->currentOwnerKey(), &page);
        QVERIFY(handed.holds());
        AccountBinding noClient(nullptr, &page);
        QVERIFY(!noClient.holds());
    }

    // What another account, a sign-out or a renewal does to a step started before it.
    void aStepStartedBeforeAChange_data()
    {
        QTest::addColumn<OnAnotherAccount>("onAnother");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("taken");    // the step's result may still be taken
        QTest::addColumn<bool>("holdsNow"); // the binding holds for what starts now
        QTest::addColumn<bool>("rebinds");
        for (const auto &[mode, name] : {std::pair{OnAnotherAccount::Stop, "stops"}, std::pair{OnAnotherAccount::Rebind, "rebinds"}}) {
            const bool rebind = mode == OnAnotherAccount::Rebind;
            QTest::addRow("%s: another account", name) << mode << u"another account"_s << false << rebind << rebind;
            QTest::addRow("%s: signed out", name) << mode << u"signed out"_s << false << false << rebind;
            QTest::addRow("%s: renewed", name) << mode << u"renewed"_s << true << true << false;
        }
    }

    void aStepStartedBeforeAChange()
    {
        QFETCH(OnAnotherAccount, onAnother);
        QFETCH(QString, change);
        QFETCH(bool, taken);
        QFETCH(bool, holdsNow);
        QFETCH(bool, rebinds);
        m_fixture->signIn({1000});
        QObject page;
        AccountBinding binding(client(), &page, onAnother);
        const std::optional<QString> startedUnder = binding.account();
        QSignalSpy changed(&binding, &AccountBinding::changed);
        QSignalSpy rebound(&binding, &AccountBinding::rebound);

        if (change == u"another account"_s)
            signInAs(m_fixture->issueTokens({1000}, 3600, u"another"_s));
        else if (change == u"signed out"_s)
            test::await(client()->endLocalSession());
        else
            renewForTheSameAccount();

        QCOMPARE(binding.holds(startedUnder), taken);
        QCOMPARE(binding.holds(), holdsNow);
        QCOMPARE(rebound.size(), rebinds ? 1 : 0);
        if (!rebinds)
            QVERIFY(!changed.isEmpty());
        QCOMPARE(binding.account(), rebinds ? client()->currentOwnerKey() : startedUnder);
        if (rebinds)
            QVERIFY(binding.holds(binding.account()) == client()->signedIn());
    }

    // The account asked for before a wait, kept by reference as a caller may keep it, is still
    // that account after a rebind: the step started under it is refused under the next one.
    void anAccountKeptAcrossARebindStaysTheOneAsked()
    {
        m_fixture->signIn({1000});
        const std::optional<QString> firstKey = client()->currentOwnerKey();
        QObject page;
        AccountBinding binding(client(), &page, OnAnotherAccount::Rebind);
        const std::optional<QString> &startedUnder = binding.account();
        signInAs(m_fixture->issueTokens({1000}, 3600, u"another"_s));
        QCOMPARE(binding.account(), client()->currentOwnerKey());
        QCOMPARE(startedUnder, firstKey);
        QVERIFY(!binding.holds(startedUnder));
    }

    // A binding that follows its reader, signed out included when that is a reader too.
    void signedOutAsAReader_data()
    {
        QTest::addColumn<SignedOut>("signedOut");
        QTest::addColumn<bool>("holdsSignedOut");
        QTest::newRow("never holds") << SignedOut::NeverHolds << false;
        QTest::newRow("a reader of its own") << SignedOut::Holds << true;
    }

    void signedOutAsAReader()
    {
        QFETCH(SignedOut, signedOut);
        QFETCH(bool, holdsSignedOut);
        QObject panel;
        AccountBinding binding(client(), &panel, OnAnotherAccount::Rebind, signedOut);
        QSignalSpy rebound(&binding, &AccountBinding::rebound);
        QVERIFY(!binding.account());
        QCOMPARE(binding.holds(), holdsSignedOut);
        QCOMPARE(binding.holds(std::nullopt), holdsSignedOut);

        // A step started signed out is not taken for the account that signs in meanwhile.
        m_fixture->signIn({1000});
        const std::optional<QString> signedIn = client()->currentOwnerKey();
        QCOMPARE(rebound.size(), 1);
        QCOMPARE(binding.account(), signedIn);
        QVERIFY(!binding.holds(std::nullopt));
        QVERIFY(binding.holds(signedIn));

        // Nor one started signed in for the signed-out reader after it.
        test::await(client()->endLocalSession());
        QCOMPARE(rebound.size(), 2);
        QVERIFY(!binding.account());
        QVERIFY(!binding.holds(signedIn));
        QCOMPARE(binding.holds(std::nullopt), holdsSignedOut);
    }

    // When a binding takes its account: when made, or at the first question asked signed in
    // (a page bound to the account it first shows, which may be opened before anyone signs in).
    void bindsWhen_data()
    {
        QTest::addColumn<Binds>("binds");
        QTest::addColumn<bool>("madeSignedOut"); // else made under another account that leaves first
        QTest::addColumn<bool>("holdsForFirstAsked");
        QTest::newRow("when made, opened signed out") << Binds::WhenMade << true << false;
        QTest::newRow("when first asked, opened signed out") << Binds::WhenFirstAskedSignedIn << true << true;
        QTest::newRow("when made, another account before") << Binds::WhenMade << false << false;
        QTest::newRow("when first asked, another account before") << Binds::WhenFirstAskedSignedIn << false << true;
    }

    void bindsWhen()
    {
        QFETCH(Binds, binds);
        QFETCH(bool, madeSignedOut);
        QFETCH(bool, holdsForFirstAsked);
        m_fixture->signIn({1000});
        if (madeSignedOut)
            test::await(client()->endLocalSession());
        QObject page;
        AccountBinding binding(client(), &page, OnAnotherAccount::Stop, SignedOut::NeverHolds, binds);
        if (madeSignedOut) {
            // Asked while signed out: nothing to bind yet, and nothing holds.
            QVERIFY(!binding.holds());
            QVERIFY(!binding.account());
        }
        const QJsonObject first = m_fixture->issueTokens({1000}, 3600, u"first"_s);
        signInAs(first);
        const std::optional<QString> firstKey = client()->currentOwnerKey();
        QCOMPARE(binding.holds(), holdsForFirstAsked);
        QCOMPARE(binding.account() == firstKey, holdsForFirstAsked);

        // Bound, it stays with that account: another stops it, its own brings it back.
        signInAs(m_fixture->issueTokens({1000}, 3600, u"another"_s));
        QVERIFY(!binding.holds());
        QCOMPARE(binding.account() == firstKey, holdsForFirstAsked);
        signInAs(first);
        QCOMPARE(binding.holds(), holdsForFirstAsked);
    }
};

KORVATH_TEST_MAIN(AccountBindingTest)
#include "account_binding_test.moc"
