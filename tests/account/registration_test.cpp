// Registration: methods, the code request and its answer, the code's lifetime, the contact and
// password checks, the question before a begun registration is left, and the whole way to a
// signed-in account against the stand-in.
#include "account/account_text_field.h"
#include "account/registration_page.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/otp_code_field.h"
#include "core/kit/page_navigator.h"
#include "core/kit/selection_option.h"
#include "core/kit/solar_date_field.h"
#include "test_main.h"
#include "test_paths.h"

#include "await_task.h"
#include "dev_altcha.h"
#include "portal_fixture.h"
#include "scripted_dialogs.h"
#include "test_support.h"
#include "sample_api.h"

#include <QLineEdit>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;
using devserver::RecordedRequest;

namespace {

// Converts to UTC before formatting, so the text ends in Z whatever zone the instant carried;
// 10:02 on the sample day becomes 2025-03-20T10:02:00.000Z.
QString isoUtcText(const QDateTime &instant)
{
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

// Both deadlines are offsets from the server time sent in the same answer: the defaults give
// expiry at 10:02:00 and resend at 10:00:45 for a server time of 10:00:00. A negative expiry makes
// a well-formed answer whose code has already run out.
QJsonObject codeAnswer(qint64 expirySeconds = 120, qint64 resendSeconds = 45, int length = 6)
{
    // The instant is fixed, so the lifetime tests hold only if the page measures what is left from
    // serverTimeUtc and not from the clock of the machine running them.
    const QDateTime server = QDateTime(QDate(2025, 3, 20), QTime(10, 0), Qt::UTC);
    return QJsonObject{{u"otpSent"_s, true},
                       {u"otpLength"_s, length},
                       {u"expiresAtUtc"_s, isoUtcText(server.addSecs(expirySeconds))},
                       {u"resendAtUtc"_s, isoUtcText(server.addSecs(resendSeconds))},
                       {u"serverTimeUtc"_s, isoUtcText(server)}};
}

// Searches all descendants for an exact text and gives the first match, or nullptr, which the
// caller has to check before clicking.
QAbstractButton *findButtonByText(QWidget *root, const QString &text)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        // Tests isHidden() and not isVisible(): a page that was not shown has no visible children,
        // while isHidden() still tells apart the buttons the page itself has hidden.
        if (button->text() == text && !button->isHidden())
            return button;
    }
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test, except init, cleanup and the _data slots, which supply
// the rows for the test of the same name. The tests drive the page through its own widgets, then
// check both what it shows and what the fixture's server recorded.
class RegistrationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void clockText_data();
    void clockText();
    void methodsTheServerAllows_data();
    void methodsTheServerAllows();
    void codeAnswersTheClientRefuses_data();
    void codeAnswersTheClientRefuses();
    void codeLifetimes();
    void contactChecksAndIdentity_data();
    void contactChecksAndIdentity();
    void codeCheckAndItsFailures();
    void passwordChecks_data();
    void passwordChecks();
    void registersAgainstTheStandIn();
    void leavingAsksOnceAContactIsTyped();

private:
    // Call this before building a page, or before clicking retry, because those are the moments
    // the page asks for the settings.
    void servePublic(const QJsonValue &settings);
    void serveCodes(const QJsonValue &answer);
    // A page at the code step, having asked by e-mail.
    std::unique_ptr<RegistrationPage> pageAtCodeStep(const QJsonObject &answer = codeAnswer());

    // Rebuilt for each test and each data row. Pages hold a raw pointer to its client, so a page
    // has to be gone before cleanup() resets the fixture; the tests keep their pages in locals,
    // which are destroyed first.
    std::unique_ptr<PortalFixture> m_fixture;
};

void RegistrationTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    // Both methods are on by default. A test that needs other settings serves them again, and the
    // later reply for the same path takes over.
    servePublic(QJsonObject{{u"registrationEmailEnabled"_s, true}, {u"registrationMobileEnabled"_s, true}});
    // The challenge is made for the purpose named in the request, because serveCodes() accepts
    // only a proof that verifies for "registration".
    m_fixture->server.route("POST", PortalFixture::api(u"Altcha/Create"_s), [](const RecordedRequest &request) {
        return DevReply::json(devserver::DevAltcha::challengeText(request.jsonBody().value(u"purpose"_s).toString()));
    });
}

void RegistrationTest::cleanup()
{
    m_fixture.reset();
}

// Takes any JSON value and not just an object, so that a test can serve an answer of the wrong
// shape, such as an array.
void RegistrationTest::servePublic(const QJsonValue &settings)
{
    m_fixture->server.reply("GET", PortalFixture::api(u"Setting/GetPublic"_s), DevReply::json(settings));
}

void RegistrationTest::serveCodes(const QJsonValue &answer)
{
    // The answer is captured by value because the route outlives this call. It is given to every
    // stage alike, so tests that go past the code step install another route before they enter a
    // code.
    m_fixture->server.route("POST", PortalFixture::api(u"Authentication/Register"_s), [answer](const RecordedRequest &request) {
        // Only stage 1, the request for a code, carries a proof to check. Stage 2 sends the code
        // without an altchaToken and would fail here if it were checked as well.
        if (request.jsonBody().value(u"stage"_s).toInt() == 1
            && !devserver::DevAltcha::verify(request.jsonBody().value(u"altchaToken"_s).toString(), u"registration"_s))
            return DevReply::failure(u"proof refused"_s);
        return DevReply::json(answer);
    });
}

// Asks for a code by e-mail, the method chosen when both are allowed. It also returns when the
// answer was refused, with the page still at step 0 and a message set, so callers must check the
// step themselves.
std::unique_ptr<RegistrationPage> RegistrationTest::pageAtCodeStep(const QJsonObject &answer)
{
    serveCodes(answer);
    auto page = std::make_unique<RegistrationPage>(m_fixture->client.get());
    // Waits by hand because Qt Test's checking macros leave with a bare return, which a function
    // returning a page cannot have. Without settings the form stays disabled and nothing after
    // this could work, so the run is aborted.
    if (!waitUntil([&] { return !page->isLoading(); }))
        qFatal("public settings never arrived");
    page->contactField()->setText(u"fan@example.org"_s);
    page->primaryButton()->click();
    // Settled means idle and either moved on or showing a message. A timeout only warns, and the
    // caller's own comparisons then fail with the actual step or message.
    if (!waitUntil([&] { return !page->isBusy() && (page->step() == 1 || !page->message().isEmpty()); }))
        qWarning("the registration step did not settle in time");
    return page;
}

// 125 s is 2 · 60 + 5, shown as 02:05 in Persian digits. 86400 s is 1440 minutes, which shows that
// minutes run on past 59 without turning into hours; the cap of one day is exercised in
// codeLifetimes().
void RegistrationTest::clockText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("125 s") << qint64(125) << u"۰۲:۰۵"_s;
    QTest::newRow("two days held at one") << qint64(86400) << u"۱۴۴۰:۰۰"_s;
    QTest::newRow("none") << qint64(0) << u"۰۰:۰۰"_s;
}

void RegistrationTest::clockText()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(RegistrationPage::clock(seconds), text);
}

void RegistrationTest::methodsTheServerAllows_data()
{
    QTest::addColumn<QJsonValue>("settings");
    QTest::addColumn<bool>("mobileChosen");
    QTest::addColumn<bool>("emailEnabled");
    QTest::addColumn<bool>("formEnabled");
    QTest::newRow("both") << QJsonValue(QJsonObject{{u"registrationEmailEnabled"_s, true}, {u"registrationMobileEnabled"_s, true}})
                          << false << true << true;
    // A missing flag counts as off, and the page then picks mobile without a click.
    QTest::newRow("only mobile") << QJsonValue(QJsonObject{{u"registrationMobileEnabled"_s, true}}) << true << false << true;
    // The flag is the text "true" and not a boolean, so it does not enable e-mail, and with the
    // mobile flag missing no method is left.
    QTest::newRow("neither") << QJsonValue(QJsonObject{{u"registrationEmailEnabled"_s, u"true"_s}}) << false << false << false;
    // An array is handled as a failed load and not as "nothing enabled", hence the different
    // message expected in the test.
    QTest::newRow("not an object") << QJsonValue(QJsonArray()) << false << false << false;
}

void RegistrationTest::methodsTheServerAllows()
{
    QFETCH(QJsonValue, settings);
    QFETCH(bool, mobileChosen);
    QFETCH(bool, emailEnabled);
    QFETCH(bool, formEnabled);
    servePublic(settings);
    RegistrationPage page(m_fixture->client.get());
    // Loading starts in the constructor, and the answer cannot be handled until the event loop
    // runs, so this check does not race with the server.
    QVERIFY(page.isLoading());
    KORVATH_TRY_VERIFY(!page.isLoading());
    QCOMPARE(page.mobileChosen(), mobileChosen);
    QCOMPARE(page.contactField()->isEnabled(), formEnabled);
    QCOMPARE(page.primaryButton()->isEnabled(), formEnabled);
    QCOMPARE(page.primaryButton()->text(), u"دریافت کد تأیید"_s);
    // With no usable method the form is disabled, the method buttons are absent and a retry button
    // takes their place. The accessors return null for what is not there, which the checks on both
    // sides of this branch rely on.
    if (!formEnabled) {
        QVERIFY(page.retryButton());
        QVERIFY(!page.emailButton());
        if (settings.isObject())
            QCOMPARE(page.message(), u"عضویت از طریق اپ در حال حاضر فعال نیست؛ تنظیمات و نسخهٔ سرور را بررسی کنید."_s);
        else
            QCOMPARE(page.message(), u"ارتباط برقرار نشد؛ دوباره تلاش کنید."_s);
        // The retry asks again.
        servePublic(QJsonObject{{u"registrationEmailEnabled"_s, true}});
        // The click asks again and meets the settings served just above. The page has to recover
        // in place: message cleared and contact field enabled.
        page.retryButton()->click();
        KORVATH_TRY_VERIFY(!page.isLoading() && page.emailAllowed());
        QVERIFY(page.message().isEmpty());
        QVERIFY(page.contactField()->isEnabled());
        return;
    }
    QVERIFY(!page.retryButton());
    // When only mobile is allowed the e-mail button still exists but is disabled, unlike the case
    // with no method, where it is null.
    QCOMPARE(page.emailButton()->isEnabled(), emailEnabled);
    QVERIFY(page.mobileButton()->isEnabled());
    QCOMPARE(page.contactField()->label(), mobileChosen ? u"شمارهٔ موبایل"_s : u"ایمیل"_s);
    if (mobileChosen)
        QCOMPARE(page.contactField()->suffix(), u"+98"_s);
}

// Each row spoils one field of an otherwise valid answer. The text in the column is matched by the
// if chain in the test, whose last else takes anything unknown as the unreadable expiry, so a new
// row needs its own branch there.
void RegistrationTest::codeAnswersTheClientRefuses_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("otpLength 3") << u"otpLength=3"_s;
    QTest::newRow("otpLength 11") << u"otpLength=11"_s;
    // The text "6" is refused although the number 6 would be accepted: the type has to be right,
    // and no conversion is tried.
    QTest::newRow("otpLength as text") << u"otpLength=text"_s;
    QTest::newRow("no resendAtUtc") << u"-resendAtUtc"_s;
    QTest::newRow("otpSent false") << u"otpSent=false"_s;
    QTest::newRow("unreadable expiry") << u"expiresAtUtc=soon"_s;
}

void RegistrationTest::codeAnswersTheClientRefuses()
{
    QFETCH(QString, change);
    QJsonObject answer = codeAnswer();
    if (change == u"otpLength=3"_s)
        answer.insert(u"otpLength"_s, 3);
    else if (change == u"otpLength=11"_s)
        answer.insert(u"otpLength"_s, 11);
    else if (change == u"otpLength=text"_s)
        answer.insert(u"otpLength"_s, u"6"_s);
    else if (change == u"-resendAtUtc"_s)
        answer.remove(u"resendAtUtc"_s);
    else if (change == u"otpSent=false"_s)
        answer.insert(u"otpSent"_s, false);
    else
        answer.insert(u"expiresAtUtc"_s, u"soon"_s);
    auto page = pageAtCodeStep(answer);
    QCOMPARE(page->message(), u"پاسخ ارسال کد معتبر نیست."_s);
    // A refused answer leaves the page at the contact step with the address kept, so the user can
    // ask again without retyping it.
    QCOMPARE(page->step(), 0);
    QCOMPARE(page->contactField()->text(), u"fan@example.org"_s);
}

void RegistrationTest::codeLifetimes()
{
    // Ran out before it arrived.
    auto expired = pageAtCodeStep(codeAnswer(-30, 0));
    // Expiry lies 30 s before the server time, yet the answer is well formed, so the page moves
    // on. It then blocks the code field and the primary button and offers a resend at once, since
    // the resend offset is 0.
    QCOMPARE(expired->step(), 1);
    QCOMPARE(expired->validityText(), u"اعتبار کد تمام شد"_s);
    QVERIFY(!expired->codeField()->isEnabled());
    QVERIFY(!expired->primaryButton()->isEnabled());
    QCOMPARE(expired->resendButton()->text(), u"ارسال دوبارهٔ کد"_s);
    QVERIFY(expired->resendButton()->isEnabled());
    expired.reset();

    // Two days are held at one.
    auto longWait = pageAtCodeStep(codeAnswer(2 * 86400, 125, 8));
    // The length comes from the answer, 8 here instead of the default 6, and the code field has to
    // follow it.
    QCOMPARE(longWait->codeLength(), 8);
    QCOMPARE(longWait->codeField()->length(), 8);
    // The 172800 s offered are cut to 86400 s, shown as 1440:00. The countdown may tick once
    // before the text is read, so 1439:59 passes too.
    QVERIFY(longWait->validityText().contains(u"۱۴۴۰:۰۰"_s) || longWait->validityText().contains(u"۱۴۳۹:۵۹"_s));
    // Only the start is compared, because the 125 s countdown after the dot keeps changing.
    QVERIFY(longWait->resendButton()->text().startsWith(u"ارسال دوباره · "_s));
    QVERIFY(!longWait->resendButton()->isEnabled());
    QVERIFY(longWait->codeField()->isEnabled());
    // Changing the contact goes back with the address kept.
    QAbstractButton *change = findButtonByText(longWait.get(), u"تغییر ایمیل"_s);
    QVERIFY(change);
    change->click();
    QCOMPARE(longWait->step(), 0);
    QCOMPARE(longWait->contactField()->text(), u"fan@example.org"_s);
}

// The identity column is the exact JSON the request body must begin with, without its later
// fields. Persian digits go out as ASCII ones, and a leading zero is neither added nor removed.
void RegistrationTest::contactChecksAndIdentity_data()
{
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("identity"); // empty: refused before anything is sent
    QTest::newRow("Persian-digit mobile") << true << u"۰۹۱۲۳۴۵۶۷۸۹"_s
                                          << QByteArray(R"({"platform":2,"mobile":"09123456789","countryCode":"+98"})");
    QTest::newRow("mobile without the zero") << true << u"9123456789"_s
                                             << QByteArray(R"({"platform":2,"mobile":"9123456789","countryCode":"+98"})");
    QTest::newRow("mobile too short") << true << u"091234567"_s << QByteArray();
    QTest::newRow("e-mail trimmed") << false << u"  fan@example.org "_s << QByteArray(R"({"platform":2,"email":"fan@example.org"})");
    // "@example.org" has 12 characters, so 189 + 12 = 201 is refused, while the next row, 188 + 12
    // = 200, is the longest address accepted.
    QTest::newRow("e-mail of 201 characters") << false << QString(QString(189, u'a') + u"@example.org"_s) << QByteArray();
    QTest::newRow("e-mail of 200 characters") << false << QString(QString(188, u'a') + u"@example.org"_s)
                                              << QByteArray(R"({"platform":2,"email":")" + QByteArray(188, 'a') + R"(@example.org"})");
    QTest::newRow("no dot") << false << u"fan@example"_s << QByteArray();
}

void RegistrationTest::contactChecksAndIdentity()
{
    QFETCH(bool, mobile);
    QFETCH(QString, typed);
    QFETCH(QByteArray, identity);
    serveCodes(codeAnswer());
    RegistrationPage page(m_fixture->client.get());
    KORVATH_TRY_VERIFY(!page.isLoading());
    if (mobile)
        page.mobileButton()->click();
    QCOMPARE(page.mobileChosen(), mobile);
    page.contactField()->lineEdit()->clear();
    // QLineEdit::insert() validates the resulting text, which setText() on a line edit does not,
    // so this is closer to typing.
    page.contactField()->lineEdit()->insert(typed);
    page.primaryButton()->click();
    const QString register_ = PortalFixture::api(u"Authentication/Register"_s);
    if (identity.isEmpty()) {
        // Something that must not happen cannot be waited for, so a short pause gives a wrong
        // request time to show up. Altcha/Create is counted because the proof is needed before
        // Register can be sent.
        QTest::qWait(30);
        QVERIFY(!page.contactField()->errorText().isEmpty());
        QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(u"Altcha/Create"_s)), 0);
        return;
    }
    KORVATH_TRY_VERIFY(page.step() == 1);
    const QByteArray body = m_fixture->server.requestsTo(register_).first().body;
    const QByteArray expected = identity.chopped(1) + ",\"stage\":1,\"altchaToken\":\"";
    QVERIFY2(body.startsWith(expected), body.constData());
    QVERIFY(!m_fixture->server.requestsTo(register_).first().hasHeader("Authorization"));
}

void RegistrationTest::codeCheckAndItsFailures()
{
    auto page = pageAtCodeStep();
    const QString register_ = PortalFixture::api(u"Authentication/Register"_s);
    // An incomplete code is not sent.
    page->primaryButton()->click();
    QCOMPARE(page->message(), u"کد 6 رقمی را کامل وارد کنید."_s);
    // The one request counted is the stage 1 call made by pageAtCodeStep(); the click with an
    // empty code added none.
    QCOMPARE(m_fixture->server.requestCount(register_), 1);

    // A refused code stays in the field.
    m_fixture->server.route("POST", register_, [](const RecordedRequest &) { return DevReply::failure(u"کد تأیید درست نیست."_s); });
    // Filling in the last digit submits the code by itself, which is why no click follows. Later
    // attempts in this test click the button, as the code is already complete.
    page->codeField()->input()->setText(u"123456"_s);
    KORVATH_TRY_VERIFY(!page->isBusy() && page->message() == u"کد تأیید درست نیست."_s);
    QCOMPARE(page->codeField()->text(), u"123456"_s);
    QCOMPARE(page->step(), 1);
    const QByteArray sent = m_fixture->server.requestsTo(register_).last().body;
    // Stage 2 repeats the identity next to the code, and compared in full it also shows that no
    // altchaToken is sent.
    QCOMPARE(sent, QByteArray(R"({"platform":2,"email":"fan@example.org","stage":2,"code":"123456"})"));

    // An answer without a token is no success.
    m_fixture->server.route("POST", register_, [](const RecordedRequest &) {
        // requiresPasswordSetup alone is not enough: with an empty token the password could not be
        // set afterwards, so the page stays at the code step and reports a failure.
        return DevReply::json(QJsonObject{{u"requiresPasswordSetup"_s, true}, {u"passwordSetupToken"_s, QString()}});
    });
    page->primaryButton()->click();
    KORVATH_TRY_VERIFY(!page->isBusy() && page->message() == u"تأیید عضویت کامل نشد."_s);
    QCOMPARE(page->step(), 1);

    m_fixture->server.route("POST", register_, [](const RecordedRequest &) {
        return DevReply::json(QJsonObject{{u"requiresPasswordSetup"_s, true}, {u"passwordSetupToken"_s, u"setup-1"_s}});
    });
    page->primaryButton()->click();
    KORVATH_TRY_COMPARE(page->step(), 2);
    // Moving on also clears the message left by the failed attempt before it.
    QVERIFY(page->message().isEmpty());
}

void RegistrationTest::passwordChecks_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("failure");
    // Lengths from 8 to 200 are accepted. The two length rows repeat the password correctly, so
    // only the length can be the cause of the refusal.
    QTest::newRow("7 characters") << u"1234567"_s << u"1234567"_s << u"حداقل ۸ نویسه وارد کنید."_s;
    QTest::newRow("201 characters") << QString(201, u'p') << QString(201, u'p') << u"حداکثر ۲۰۰ نویسه مجاز است."_s;
    QTest::newRow("different repeat") << u"12345678"_s << u"12345679"_s << u"تکرار رمز یکسان نیست."_s;
    QTest::newRow("8 characters") << u"12345678"_s << u"12345678"_s << QString();
}

void RegistrationTest::passwordChecks()
{
    QFETCH(QString, password);
    QFETCH(QString, repeat);
    QFETCH(QString, failure);
    auto page = pageAtCodeStep();
    // Replaces the route of serveCodes(), which would answer the code with another otpSent object
    // instead of a setup token.
    m_fixture->server.route("POST", PortalFixture::api(u"Authentication/Register"_s), [](const RecordedRequest &) {
        return DevReply::json(QJsonObject{{u"requiresPasswordSetup"_s, true}, {u"passwordSetupToken"_s, u"setup-1"_s}});
    });
    page->codeField()->input()->setText(u"246810"_s);
    KORVATH_TRY_COMPARE(page->step(), 2);
    const QString complete = PortalFixture::api(u"Authentication/SetInitialPassword"_s);
    // Real tokens are issued here, so that a successful call leaves the client signed in.
    m_fixture->server.reply("POST", complete, DevReply::json(m_fixture->issueTokens()));
    page->passwordField()->setText(password);
    page->repeatField()->setText(repeat);
    page->primaryButton()->click();
    if (!failure.isEmpty()) {
        QTest::qWait(30);
        // Accepts the text on either field, so the rows need not say which of the two reports the
        // failure.
        QVERIFY(page->passwordField()->errorText() == failure || page->repeatField()->errorText() == failure);
        QCOMPARE(m_fixture->server.requestCount(complete), 0);
        return;
    }
    KORVATH_TRY_VERIFY(m_fixture->client->signedIn());
    // No birth date, no "birthDate"; remember off, nothing kept.
    QCOMPARE(m_fixture->server.requestsTo(complete).first().body,
             QByteArray(R"({"token":"setup-1","password":"12345678","rePassword":"12345678"})"));
    QVERIFY(!m_fixture->storedSession.has_value());
}

void RegistrationTest::registersAgainstTheStandIn()
{
    // The samples are placed in the fixture and not in a local, so they live as long as the server
    // whose routes they install.
    devserver::SampleApi &samples = m_fixture->samples.emplace(QStringLiteral(KORVATH_SAMPLE_DIR));
    QString error;
    QVERIFY2(samples.load(&error), qPrintable(error));
    // Drops the replies set up in init(), so that the whole flow, settings and proof included, is
    // answered by the samples.
    m_fixture->server.clearRoutes();
    samples.install(m_fixture->server);
    PageNavigator navigator;
    navigator.setRoot(new QWidget);
    auto *page = new RegistrationPage(m_fixture->client.get());
    navigator.push(page);
    KORVATH_TRY_VERIFY(!page->isLoading());
    page->mobileButton()->click();
    page->contactField()->lineEdit()->insert(u"09351234567"_s);
    page->primaryButton()->click();
    // The page is busy as soon as the click returns, before any answer, and the navigator then
    // refuses to pop it. Leaving in the middle of a request is thereby ruled out.
    QVERIFY(navigator.isBusy(page));
    QVERIFY(!navigator.pop());
    KORVATH_TRY_VERIFY(page->step() == 1);
    QCOMPARE(page->codeLength(), 6);
    page->codeField()->input()->setText(QString::fromLatin1(devserver::sampleOneTimeCode));
    KORVATH_TRY_COMPARE(page->step(), 2);
    page->passwordField()->setText(u"hamrah-1404"_s);
    page->repeatField()->setText(u"hamrah-1404"_s);
    page->birthDateField()->setText(u"1990-03-21T00:00:00.000Z"_s);
    QTest::keyClick(page->rememberOption(), Qt::Key_Space);
    QVERIFY(page->remember());
    page->primaryButton()->click();
    // Being signed in and having a profile are waited for together, because the profile is
    // dereferenced below.
    KORVATH_TRY_VERIFY(m_fixture->client->signedIn() && m_fixture->client->profile());
    // The page was pushed above the root, making a depth of 2; back at 1 means it closed itself
    // after signing in.
    KORVATH_TRY_COMPARE(navigator.depth(), 1);
    QCOMPARE(m_fixture->client->profile()->value(u"mobile"_s).toString(), u"09351234567"_s);
    QCOMPARE(m_fixture->client->profile()->value(u"birthDate"_s).toString(), u"1990-03-21T00:00:00.000Z"_s);
    // Remember was switched on with the space key, so the session is stored, the opposite of the
    // end of passwordChecks().
    QVERIFY(m_fixture->storedSession.has_value());
}

void RegistrationTest::leavingAsksOnceAContactIsTyped()
{
    ScriptedDialogs dialogs;
    PageNavigator navigator;
    navigator.setRoot(new QWidget);
    serveCodes(codeAnswer());
    auto *page = new RegistrationPage(m_fixture->client.get());
    navigator.push(page);
    QPointer<RegistrationPage> guard(page);
    KORVATH_TRY_VERIFY(!page->isLoading());
    QVERIFY(!PageNavigator::hasUnsavedChanges(page));
    // Spaces are nothing to lose; a contact is, until it is emptied again.
    page->contactField()->setText(u"  "_s);
    // Lets pending events run first, so that a change flagged late would still be caught by the
    // check that follows.
    QCoreApplication::processEvents();
    QVERIFY(!PageNavigator::hasUnsavedChanges(page));
    page->contactField()->setText(u"fan@example.org"_s);
    KORVATH_TRY_VERIFY(PageNavigator::hasUnsavedChanges(page));
    page->contactField()->setText(QString());
    KORVATH_TRY_VERIFY(!PageNavigator::hasUnsavedChanges(page));

    // A code sent: leaving asks, and staying keeps the step.
    page->contactField()->setText(u"fan@example.org"_s);
    page->primaryButton()->click();
    KORVATH_TRY_VERIFY(!page->isBusy() && page->step() == 1);
    QVERIFY(PageNavigator::hasUnsavedChanges(page));
    // The answer has to be queued before goBack() opens the question; false means stay.
    dialogs.answer(false);
    // True says that the request to go back was taken up, not that the page has left: the question
    // is still to be answered.
    QVERIFY(navigator.goBack());
    KORVATH_TRY_COMPARE(dialogs.requests.size(), 1);
    QCOMPARE(dialogs.requests.first().message, PageNavigator::unsavedChangesQuestion());
    // Once the scripted answer is used up, events are run once more, so a page that left in spite
    // of "stay" would be noticed in the next checks.
    KORVATH_TRY_COMPARE(dialogs.pendingAnswers(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(navigator.top(), static_cast<QWidget *>(page));
    QCOMPARE(page->step(), 1);

    // The contact verified: still asked, and leaving ends the registration.
    m_fixture->server.route("POST", PortalFixture::api(u"Authentication/Register"_s), [](const RecordedRequest &) {
        return DevReply::json(QJsonObject{{u"requiresPasswordSetup"_s, true}, {u"passwordSetupToken"_s, u"setup-1"_s}});
    });
    page->codeField()->input()->setText(u"246810"_s);
    KORVATH_TRY_COMPARE(page->step(), 2);
    QVERIFY(PageNavigator::hasUnsavedChanges(page));
    dialogs.answer(true);
    QVERIFY(navigator.goBack());
    KORVATH_TRY_COMPARE(navigator.depth(), 1);
    // Two in total, one for each goBack(): agreeing to leave does not bring up a second question.
    QCOMPARE(dialogs.requests.size(), 2);
}

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc has to be included
// after it, or the meta-object code would be missing at link time.
KORVATH_TEST_MAIN(RegistrationTest)
#include "registration_test.moc"
