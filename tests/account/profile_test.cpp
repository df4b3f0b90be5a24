// The profile page: loading, the mobile lock, the save request, contact checks with a code,
// and what an account switch or a failed load leaves; against the stand-in server.
#include "account/account_text_field.h"
#include "account/profile_page.h"
#include "core/kit/error_feedback.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/solar_date_field.h"
#include "test_main.h"
#include "test_paths.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "sample_api.h"
#include "scripted_dialogs.h"
#include "shown_widgets.h"
#include "test_support.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;
using devserver::RecordedRequest;

namespace {

// Baseline answer for GetProfile, which the tests alter key by key. It describes an ordinary
// account: the user name is not the mobile number and the country code is +98, so the mobile stays
// editable. The national code carries a right check digit: weights 10 down to 2 over 001234567
// give 112, 112 mod 11 is 2, and 11 - 2 is the final 9.
QJsonObject fullProfile()
{
    return QJsonObject{{u"userName"_s, u"sara"_s},
                       {u"displayName"_s, u"سارا"_s},
                       {u"firstName"_s, u"سارا"_s},
                       {u"lastName"_s, u"محمدی"_s},
                       {u"email"_s, u"sara@example.org"_s},
                       {u"countryCode"_s, u"+98"_s},
                       {u"mobile"_s, u"09121234567"_s},
                       {u"birthDate"_s, u"1995-03-21T00:00:00Z"_s},
                       {u"nationalCode"_s, u"0012345679"_s},
                       {u"gender"_s, 0}};
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and for a data-driven one
// around each row, so no row sees the routes, session or widgets of the row before. A test scripts
// the server's replies first, then builds a page, acts on it, and checks both what the page shows
// and which requests the server recorded.
class ProfileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void mobileLock_data();
    void mobileLock();
    void fillsFromTheProfile();
    void saveSendsTheFormInOrder_data();
    void saveSendsTheFormInOrder();
    void fieldChecksStopTheSave();
    void refusedSaveShowsNoNotice();
    void pressedButtonStaysAndAnswersBelowIt_data();
    void pressedButtonStaysAndAnswersBelowIt();
    void failedLoadKeepsTheFormFromSaving();
    void aGenderPastAnIntIsRefused_data();
    void aGenderPastAnIntIsRefused();
    void contactChecks_data();
    void contactChecks();
    void verifiesTheMobileWithTheStandIn();
    void signOutDuringASave();
    void savingKeepsTheReadersPlaceAndFocus_data();
    void savingKeepsTheReadersPlaceAndFocus();

private:
    // The page comes back unparented and owned by the caller. A test that needs it inside the
    // window passes release() to the navigator and goes on with a raw pointer.
    std::unique_ptr<ProfilePage> openPage(const QJsonObject &profile, bool requireVerified = false);
    QString api(const QString &action) { return PortalFixture::api(action); }

    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Raw pointer to an object built on m_window and not deleted by this class. After cleanup() it
    // dangles until the next init() assigns it, and the same holds for m_notices.
    PageNavigator *m_navigator = nullptr;
    std::unique_ptr<QWidget> m_window;
    SnackBarHost *m_notices = nullptr;
};

// The session is opened before any page exists, since pages are built on the fixture's client. The
// window is not shown here. Tests that leave it hidden ask isVisibleTo(page), which tells whether
// a widget would appear if the page did, while isVisible() would be false throughout.
void ProfileTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_fixture->signIn();
    m_window = std::make_unique<QWidget>();
    m_navigator = new PageNavigator(m_window.get());
    m_navigator->setRoot(new QWidget);
    m_notices = new SnackBarHost(m_window.get());
}

// The order matters: pages pushed onto the navigator were built with the fixture's client, so the
// window with its pages has to go before the fixture does.
void ProfileTest::cleanup()
{
    m_window.reset();
    m_dialogs.reset();
    m_fixture.reset();
}

// Both replies are registered before the page is built, because the page starts loading by itself
// and nobody calls load() here. The wait ends when loading ends, whether it succeeded or failed,
// so tests of a refused profile use this helper too.
std::unique_ptr<ProfilePage> ProfileTest::openPage(const QJsonObject &profile, bool requireVerified)
{
    m_fixture->server.reply("GET", api(u"Authentication/GetProfile"_s), DevReply::json(profile));
    m_fixture->server.reply("GET", api(u"Setting/GetPublic"_s), DevReply::json(QJsonObject{{u"requireVerifiedContact"_s, requireVerified}}));
    auto page = std::make_unique<ProfilePage>(m_fixture->client.get());
    // QVERIFY contains a bare return and cannot be used in a function with a result, so a page
    // that never finishes loading aborts the whole run through qFatal.
    if (!waitUntil([&] { return !page->isLoading(); }))
        qFatal("the profile never loaded");
    return page;
}

// Each row lists its differences from fullProfile(); a null value means that the key is taken out.
// The rows cover separate reasons for a lock: a foreign country code, a flag in the profile, or a
// user name that is the mobile number in another spelling.
void ProfileTest::mobileLock_data()
{
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("shownCode");
    QTest::newRow("countryCode +1") << QJsonObject{{u"countryCode"_s, u"+1"_s}} << true << u"+1"_s;
    QTest::newRow("verified") << QJsonObject{{u"isMobileVerified"_s, true}} << true << u"+98"_s;
    QTest::newRow("read-only") << QJsonObject{{u"mobileReadOnly"_s, true}} << true << u"+98"_s;
    QTest::newRow("user name is the mobile") << QJsonObject{{u"userName"_s, u"09121234567"_s}} << true << u"+98"_s;
    QTest::newRow("user name with +98") << QJsonObject{{u"userName"_s, u"+989121234567"_s}} << true << u"+98"_s;
    QTest::newRow("user name without zero") << QJsonObject{{u"userName"_s, u"9121234567"_s}} << true << u"+98"_s;
    QTest::newRow("user name in Persian digits") << QJsonObject{{u"userName"_s, u"۰۹۱۲۱۲۳۴۵۶۷"_s}} << true << u"+98"_s;
    // The stored mobile is 09121234567 and the user name 9121234567, so the two must match without
    // the leading zero even when the code is written 0098. The box keeps the digits as stored and
    // puts a plus before them: 0098 shows as +0098 and is not turned into +98.
    QTest::newRow("code 0098 and user name") << QJsonObject{{u"countryCode"_s, u"0098"_s}, {u"userName"_s, u"9121234567"_s}}
                                             << true << u"+0098"_s;
    // The null takes countryCode out of the profile, and the page falls back to +98. A profile
    // without a code therefore counts as Iranian and does not lock the mobile.
    QTest::newRow("no countryCode") << QJsonObject{{u"countryCode"_s, QJsonValue()}} << false << u"+98"_s;
    QTest::newRow("another user name") << QJsonObject{} << false << u"+98"_s;
}

void ProfileTest::mobileLock()
{
    QFETCH(QJsonObject, changes);
    QFETCH(bool, locked);
    QFETCH(QString, shownCode);
    QJsonObject profile = fullProfile();
    for (auto change = changes.constBegin(); change != changes.constEnd(); ++change) {
        // A null stands for an absent key, so the page gets an answer without the key and not one
        // that holds "key": null.
        if (change.value().isNull())
            profile.remove(change.key());
        else
            profile.insert(change.key(), change.value());
    }
    auto page = openPage(profile);
    QCOMPARE(page->mobileLocked(), locked);
    QCOMPARE(page->field(u"mobile"_s)->lineEdit()->isReadOnly(), locked);
    // "+98" reads in its own order inside the right-to-left page: a left-to-right isolate.
    QCOMPARE(page->countryCodeBox()->currentText(), QChar(0x2066) + shownCode + QChar(0x2069));
    // The item's data holds the bare code, while its text has the two isolate characters around
    // it: for +98 the text is five characters long and the data three. Code that compares or sends
    // the country code has to read the data.
    QCOMPARE(page->countryCodeBox()->currentData().toString(), shownCode);
    QCOMPARE(page->countryCodeBox()->isEnabled(), !locked);
}

// Covers the second spelling of the name keys: without firstName and lastName the page reads name
// and family. It also checks that the stored UTC date 1995-03-21 is shown as the solar date
// 1374/01/01.
void ProfileTest::fillsFromTheProfile()
{
    QJsonObject profile = fullProfile();
    profile.remove(u"firstName"_s);
    profile.remove(u"lastName"_s);
    profile.insert(u"name"_s, u"مینا"_s);
    profile.insert(u"family"_s, u"کریمی"_s);
    // JSON has one number type, so a gender written as 1.0 has to select the same option as 1.
    profile.insert(u"gender"_s, 1.0);
    auto page = openPage(profile);
    QCOMPARE(page->field(u"name"_s)->text(), u"مینا"_s);
    QCOMPARE(page->field(u"family"_s)->text(), u"کریمی"_s);
    QCOMPARE(page->gender(), std::optional<int>(1));
    QVERIFY(page->genderOption(1)->isChecked());
    QCOMPARE(page->genderOption(1)->text(), u"زن"_s);
    QVERIFY(!page->genderOption(0)->isChecked());
    QCOMPARE(page->birthField()->text(), u"1374/01/01"_s);
    QVERIFY(page->field(u"email"_s)->lineEdit()->isReadOnly());
    QVERIFY(page->formUsable());
    // A user name that is an e-mail address offers the e-mail check without the site asking.
    QVERIFY(!page->verifyMobileButton()->isVisibleTo(page.get()));
    QVERIFY(!page->verifyEmailButton()->isVisibleTo(page.get()));
    // Without this reset the assignment below would keep the first page alive until the second had
    // loaded, because openPage() runs before the old pointer is replaced.
    page.reset();
    profile.insert(u"userName"_s, u"mina@example.org"_s);
    page = openPage(profile);
    QVERIFY(page->emailVerificationAllowed());
    QVERIFY(page->verifyEmailButton()->isVisibleTo(page.get()));
}

// The birth and national columns are what is entered in the form after loading, and body is the
// exact JSON expected at the server. Bytes are compared because the order of the keys counts: a
// QJsonObject would write them sorted, with birthDate first, while the form sends name first and
// gender last.
void ProfileTest::saveSendsTheFormInOrder_data()
{
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<QString>("birth");
    QTest::addColumn<QString>("national");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("as loaded")
        << QJsonObject{} << u"1374/01/01"_s << u"0012345679"_s
        << QByteArray(R"({"name":"سارا","family":"محمدی","email":"sara@example.org","countryCode":"+98","mobile":"09121234567",)"
                      R"("birthDate":"1995-03-21T00:00:00.000Z","nationalCode":"0012345679","gender":0})");
    // An emptied birth date is sent as null, and Persian digits in the national code arrive as
    // ASCII digits.
    QTest::newRow("no birth date, Persian digits")
        << QJsonObject{} << QString() << u"۰۰۱۲۳۴۵۶۷۹"_s
        << QByteArray(R"({"name":"سارا","family":"محمدی","email":"sara@example.org","countryCode":"+98","mobile":"09121234567",)"
                      R"("birthDate":null,"nationalCode":"0012345679","gender":0})");
    // 2025550123 is no Iranian mobile number, yet the save goes through: the +1 code locks the
    // field, and a locked number is sent back as it was stored. The emptied national code is sent
    // as an empty string, unlike an emptied birth date, which becomes null.
    QTest::newRow("locked mobile sent as stored")
        << QJsonObject{{u"countryCode"_s, u"+1"_s}, {u"mobile"_s, u"2025550123"_s}} << u"1374/01/01"_s << QString()
        << QByteArray(R"({"name":"سارا","family":"محمدی","email":"sara@example.org","countryCode":"+1","mobile":"2025550123",)"
                      R"("birthDate":"1995-03-21T00:00:00.000Z","nationalCode":"","gender":0})");
    // The two absent values are sent differently: no gender becomes null and no e-mail becomes an
    // empty string.
    QTest::newRow("no gender, no e-mail")
        << QJsonObject{{u"gender"_s, QJsonValue()}, {u"email"_s, QJsonValue()}} << u"1374/01/01"_s << QString()
        << QByteArray(R"({"name":"سارا","family":"محمدی","email":"","countryCode":"+98","mobile":"09121234567",)"
                      R"("birthDate":"1995-03-21T00:00:00.000Z","nationalCode":"","gender":null})");
}

void ProfileTest::saveSendsTheFormInOrder()
{
    QFETCH(QJsonObject, changes);
    QFETCH(QString, birth);
    QFETCH(QString, national);
    QFETCH(QByteArray, body);
    QJsonObject profile = fullProfile();
    for (auto change = changes.constBegin(); change != changes.constEnd(); ++change) {
        if (change.value().isNull())
            profile.remove(change.key());
        else
            profile.insert(change.key(), change.value());
    }
    auto page = openPage(profile);
    // release() ends the unique_ptr's ownership, so from here the page is reached through the
    // navigator's top().
    m_navigator->push(page.release());
    auto *shown = qobject_cast<ProfilePage *>(m_navigator->top());
    m_fixture->server.reply("POST", api(u"Authentication/UpdateProfile"_s), DevReply::json(QJsonValue(true)));
    shown->birthField()->setText(birth);
    shown->field(u"nationalCode"_s)->lineEdit()->clear();
    // insert() works like typing at the cursor, and a validator on the line edit can reject the
    // text; setText() would put it in regardless. The clear() before it is needed, or the new
    // digits would be added to the loaded code.
    shown->field(u"nationalCode"_s)->lineEdit()->insert(national);
    // Counted after the page has loaded, so that the difference at the end covers just the reads
    // which the save causes.
    const int loads = m_fixture->server.requestCount(api(u"Authentication/GetProfile"_s));
    shown->saveButton()->click();
    // The page is busy as soon as click() returns, before the event loop has run, which leaves no
    // moment for a second press to start another save.
    QVERIFY(shown->isBusy());
    KORVATH_TRY_VERIFY(!shown->isBusy());
    QCOMPARE(m_fixture->server.requestsTo(api(u"Authentication/UpdateProfile"_s)).first().body, body);
    QCOMPARE(m_notices->message(), u"مشخصات ذخیره شد."_s);
    // The client's profile and the page were both loaded again.
    QCOMPARE(m_fixture->server.requestCount(api(u"Authentication/GetProfile"_s)), loads + 2);
    QVERIFY(shown->errorText().isEmpty());
}

// All three errors are expected after one press, so the checks do not stop at the first bad field.
// A name of spaces counts as empty, and 0812345678 does not start with 09. The national code
// 0012345678 has a wrong check digit, since its first nine digits call for a 9.
void ProfileTest::fieldChecksStopTheSave()
{
    auto page = openPage(fullProfile());
    page->field(u"name"_s)->setText(u"   "_s);
    page->field(u"mobile"_s)->setText(u"0812345678"_s);
    page->field(u"nationalCode"_s)->setText(u"0012345678"_s);
    page->saveButton()->click();
    QCOMPARE(page->field(u"name"_s)->errorText(), u"این قسمت را تکمیل کنید."_s);
    QCOMPARE(page->field(u"mobile"_s)->errorText(), u"شمارهٔ موبایل ایران را به‌درستی وارد کنید."_s);
    QCOMPARE(page->field(u"nationalCode"_s)->errorText(), u"کد ملی معتبر نیست؛ عدد ده‌رقمی و رقم کنترل را بررسی کنید."_s);
    // Requests travel through the event loop, so a count of zero straight after the click would
    // prove nothing. The short wait gives a wrongly sent save time to arrive.
    QTest::qWait(20);
    QCOMPARE(m_fixture->server.requestCount(api(u"Authentication/UpdateProfile"_s)), 0);
}

// Two kinds of refusal end in the same text: an answer of false, and a failure that carries the
// server's own message. That message is not passed on to the reader.
void ProfileTest::refusedSaveShowsNoNotice()
{
    auto page = openPage(fullProfile());
    m_fixture->server.reply("POST", api(u"Authentication/UpdateProfile"_s), DevReply::json(QJsonValue(false)));
    page->saveButton()->click();
    KORVATH_TRY_VERIFY(!page->isBusy());
    QCOMPARE(page->errorText(), u"ذخیره مشخصات تأیید نشد؛ اتصال و مقادیر را بررسی کنید."_s);
    QVERIFY(m_notices->message().isEmpty());
    m_fixture->server.reply("POST", api(u"Authentication/UpdateProfile"_s), DevReply::failure(u"پیام سرور"_s));
    page->saveButton()->click();
    KORVATH_TRY_VERIFY(!page->isBusy());
    QCOMPARE(page->errorText(), u"ذخیره مشخصات تأیید نشد؛ اتصال و مقادیر را بررسی کنید."_s);
}

void ProfileTest::pressedButtonStaysAndAnswersBelowIt_data()
{
    QTest::addColumn<bool>("save"); // or the mobile's check
    QTest::addColumn<bool>("fails");
    QTest::newRow("save, done") << true << false;
    QTest::newRow("mobile check, refused") << false << true;
}

// In the window the user has, the button pressed stays where it was while its request runs, the
// profile is read again and the answer comes: a refusal right below it, in view.
void ProfileTest::pressedButtonStaysAndAnswersBelowIt()
{
    QFETCH(bool, save);
    QFETCH(bool, fails);
    m_navigator->resize(460, 740);
    m_window->show();
    // The second argument asks for verified contacts in the row that presses the mobile check,
    // because its button is not offered otherwise.
    m_navigator->push(openPage(fullProfile(), !save).release());
    auto *page = qobject_cast<ProfilePage *>(m_navigator->top());
    KitButton *pressed = save ? page->saveButton() : page->verifyMobileButton();
    KORVATH_TRY_VERIFY(pressed->isVisible());
    const QString action = api(save ? u"Authentication/UpdateProfile"_s : u"Authentication/RequestMobileVerification"_s);
    // The gate holds the answer back until releaseGate(), which gives the test a steady busy state
    // to measure in.
    m_fixture->server.reply("POST", action, (fails ? DevReply::failure(u"نه"_s) : DevReply::json(QJsonValue(true))).withGate(u"write"_s));
    settleLayouts();
    QScrollArea *scroll = scrollAround(pressed);
    QVERIFY(scroll);
    // Scrolled to as a user would: to the middle of the window.
    scroll->ensureWidgetVisible(pressed, 0, scroll->viewport()->height() / 2);
    // The height is taken relative to the navigator and not to the scrolled contents, so it
    // changes both when the page scrolls and when something above the button grows or shrinks.
    // Layouts are settled first, or an old position could be read.
    const auto where = [this, pressed] {
        settleLayouts();
        return pressed->mapTo(m_navigator, QPoint(0, 0)).y();
    };
    const int before = where();
    QVERIFY(inView(scroll, pressed));
    QTest::mouseClick(pressed, Qt::LeftButton);
    KORVATH_TRY_VERIFY(page->isBusy());
    const int busy = where();
    if (save) {
        // The busy label stands in the middle of the button.
        QWidget *label = pressed->content();
        QVERIFY(label && label->isVisible());
        const QPoint off = label->geometry().center() - pressed->rect().center();
        QVERIFY2(qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1,
                 qPrintable(u"the busy label is %1, %2 px off the middle"_s.arg(off.x()).arg(off.y())));
    }
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(action), 1);
    m_fixture->server.releaseGate(u"write"_s);
    KORVATH_TRY_VERIFY(!page->isBusy());
    const int after = where();
    qInfo("%d / %d / %d", before, busy, after);
    QVERIFY2(busy == before && after == before,
             qPrintable(u"pressed at %1, busy at %2, answered at %3"_s.arg(before).arg(busy).arg(after)));
    if (!fails) {
        QVERIFY(page->errorText().isEmpty());
        return;
    }
    ErrorFeedback *error = nullptr;
    // The page may hold several of these widgets, one for each place an answer can appear, so the
    // visible one is looked for.
    for (ErrorFeedback *shown : page->findChildren<ErrorFeedback *>()) {
        if (shown->isVisible())
            error = shown;
    }
    QVERIFY2(error && inView(scroll, error), "the refusal is out of view");
    // Distance from the button's lower edge to the top of the message, both measured in the
    // viewport. With the button at 300, 48 high, and the message at 356, the gap is 356 - 348 = 8
    // and passes; a negative gap means that the message overlaps the button or stands above it.
    const int gap = viewTop(scroll, error) - (viewTop(scroll, pressed) + pressed->height());
    QVERIFY2(gap >= 0 && gap <= 24, qPrintable(u"%1 px between the button and its answer"_s.arg(gap)));
}

void ProfileTest::failedLoadKeepsTheFormFromSaving()
{
    // "gender" as text fails the load after the fields were filled: the form shows, but
    // cannot write "gender": null over the stored value.
    QJsonObject profile = fullProfile();
    profile.insert(u"gender"_s, u"female"_s);
    auto page = openPage(profile);
    QCOMPARE(page->errorText(), u"دریافت پروفایل انجام نشد؛ دوباره تلاش کنید."_s);
    QVERIFY(page->profile().has_value());
    QVERIFY(!page->formUsable());
    QVERIFY(!page->saveButton()->isEnabled());
    QVERIFY(!page->field(u"name"_s)->isEnabled());
    // save() is called directly, past the disabled button, to show that the method itself refuses
    // to send while the form is not usable.
    await(page->save());
    QCOMPARE(m_fixture->server.requestCount(api(u"Authentication/UpdateProfile"_s)), 0);

    // A settings answer without the flag fails too, and so does a profile that is no object; a
    // load that succeeds frees the form.
    m_fixture->server.reply("GET", api(u"Setting/GetPublic"_s), DevReply::json(QJsonObject{}));
    await(page->load());
    QVERIFY(!page->formUsable());
    m_fixture->server.reply("GET", api(u"Authentication/GetProfile"_s), DevReply::json(QJsonArray{fullProfile()}));
    // The settings answer is whole again here, so the array around the profile is what fails this
    // load.
    m_fixture->server.reply("GET", api(u"Setting/GetPublic"_s), DevReply::json(QJsonObject{{u"requireVerifiedContact"_s, false}}));
    await(page->load());
    QVERIFY(!page->formUsable());
    QCOMPARE(page->errorText(), u"دریافت پروفایل انجام نشد؛ دوباره تلاش کنید."_s);
    m_fixture->server.reply("GET", api(u"Authentication/GetProfile"_s), DevReply::json(fullProfile()));
    m_fixture->server.reply("GET", api(u"Setting/GetPublic"_s), DevReply::json(QJsonObject{{u"requireVerifiedContact"_s, false}}));
    await(page->load());
    QVERIFY(page->formUsable());
    QVERIFY(page->errorText().isEmpty());

    // Without any profile the reload button is offered.
    m_fixture->server.reply("GET", api(u"Authentication/GetProfile"_s), DevReply::empty(500));
    // A new page is needed: the first one still holds a profile from its earlier loads and would
    // go on showing its form.
    auto fresh = std::make_unique<ProfilePage>(m_fixture->client.get());
    KORVATH_TRY_VERIFY(!fresh->isLoading());
    QVERIFY(fresh->reloadButton()->isVisibleTo(fresh.get()));
    QVERIFY(!fresh->saveButton()->isVisibleTo(fresh.get()));
}

// The limits are those of a 32-bit int, whose highest value is 2147483647: 2^31 is the first whole
// number past it. Converting a double outside the range to int is undefined in C++, so the range
// has to be checked before the cast.
void ProfileTest::aGenderPastAnIntIsRefused_data()
{
    QTest::addColumn<QJsonValue>("gender");
    QTest::addColumn<QByteArray>("sent"); // the gender the save sends; empty: the load is refused
    QTest::newRow("1e300") << QJsonValue(1e300) << QByteArray();
    QTest::newRow("-1e300") << QJsonValue(-1e300) << QByteArray();
    QTest::newRow("2^63") << QJsonValue(9223372036854775808.0) << QByteArray();
    QTest::newRow("2^31") << QJsonValue(2147483648.0) << QByteArray();
    // Gender is the last key of the body, so the expected ending includes the closing brace. That
    // way "gender":2} cannot match a body that sent 2.5 or 20.
    QTest::newRow("2.5, its integer part") << QJsonValue(2.5) << QByteArray(R"("gender":2})");
    QTest::newRow("1") << QJsonValue(1) << QByteArray(R"("gender":1})");
}

// A gender no int holds fails the load as one of another kind does, and as the staff's user
// editor refuses it: nothing can be saved over it, where the cast sent the int's lowest value. A
// number that fits keeps its integer part and goes back as it came.
void ProfileTest::aGenderPastAnIntIsRefused()
{
    QFETCH(QJsonValue, gender);
    QFETCH(QByteArray, sent);
    QJsonObject profile = fullProfile();
    profile.insert(u"gender"_s, gender);
    auto page = openPage(profile);
    m_fixture->server.reply("POST", api(u"Authentication/UpdateProfile"_s), DevReply::json(QJsonValue(true)));
    if (sent.isEmpty()) {
        QCOMPARE(page->errorText(), u"دریافت پروفایل انجام نشد؛ دوباره تلاش کنید."_s);
        QVERIFY(!page->formUsable());
        QVERIFY(!page->saveButton()->isEnabled());
        await(page->save());
        QCOMPARE(m_fixture->server.requestCount(api(u"Authentication/UpdateProfile"_s)), 0);
        return;
    }
    QVERIFY(page->formUsable());
    // For 2.5 neither option is checked, yet the save below still sends 2: the page keeps a gender
    // that these two options do not show.
    QCOMPARE(page->genderOption(1)->isChecked(), gender == QJsonValue(1));
    QVERIFY(!page->genderOption(0)->isChecked());
    await(page->save());
    const QList<RecordedRequest> saves = m_fixture->server.requestsTo(api(u"Authentication/UpdateProfile"_s));
    QCOMPARE(saves.size(), 1);
    QVERIFY2(saves.first().body.endsWith(sent), saves.first().body.constData());
}

// The value picks the branch in the test, and in the two code rows it is also the text typed into
// the dialog: 123 is too short and 12a4 contains a letter.
void ProfileTest::contactChecks_data()
{
    QTest::addColumn<QString>("case_");
    QTest::newRow("unsaved mobile") << u"unsaved"_s;
    QTest::newRow("code 123") << u"123"_s;
    QTest::newRow("code 12a4") << u"12a4"_s;
    QTest::newRow("cancelled") << u"cancel"_s;
}

void ProfileTest::contactChecks()
{
    QFETCH(QString, case_);
    auto page = openPage(fullProfile(), true);
    QVERIFY(page->verifyMobileButton()->isVisibleTo(page.get()));
    m_fixture->server.reply("POST", api(u"Authentication/RequestMobileVerification"_s), DevReply::json(QJsonValue(true)));
    // The server would accept whatever code reaches it, so an error in the code rows can come just
    // from the page's own check, made before anything is sent.
    m_fixture->server.reply("POST", api(u"Authentication/VerifyContact"_s), DevReply::json(QJsonValue(true)));
    // The field no longer holds the stored number. A code would go to the old one, so the page
    // refuses at once, without becoming busy or sending a request.
    if (case_ == u"unsaved"_s) {
        page->field(u"mobile"_s)->setText(u"09129999999"_s);
        page->verifyMobileButton()->click();
        QCOMPARE(page->errorText(), u"ابتدا اطلاعات تماس را ذخیره کنید، سپس تأیید را انجام دهید."_s);
        QVERIFY(!page->isBusy());
        QTest::qWait(20);
        QCOMPARE(m_fixture->server.requestCount(api(u"Authentication/RequestMobileVerification"_s)), 0);
        return;
    }
    if (case_ == u"cancel"_s) {
        m_dialogs->answer(QDialog::Rejected);
    } else {
        // The dialog's content and its answer are scripted before the click, since the dialog
        // opens while the check is running. The text is captured by value because the handler is
        // stored in m_dialogs, which outlives this function.
        m_dialogs->onShow = [case_](QDialog *dialog) {
            if (auto *edit = dialog->findChild<QLineEdit *>())
                edit->setText(case_);
        };
        m_dialogs->answer(QDialog::Accepted);
    }
    page->verifyMobileButton()->click();
    KORVATH_TRY_VERIFY(!page->isBusy());
    QCOMPARE(m_fixture->server.requestCount(api(u"Authentication/RequestMobileVerification"_s)), 1);
    QCOMPARE(m_fixture->server.requestsTo(api(u"Authentication/RequestMobileVerification"_s)).first().body, QByteArray("{}"));
    QCOMPARE(m_fixture->server.requestCount(api(u"Authentication/VerifyContact"_s)), 0);
    // Cancelling is the reader's choice and leaves no error, while a malformed code does. In both
    // cases the request for a code has already gone out and VerifyContact has not been called.
    QCOMPARE(page->errorText(), case_ == u"cancel"_s ? QString() : u"تأیید تماس انجام نشد؛ کد، مهلت ارسال و اتصال را بررسی کنید."_s);
}

// Runs the whole check against the sample API in place of single scripted replies, so that the
// verified state is kept by the server and comes back in the next profile.
void ProfileTest::verifiesTheMobileWithTheStandIn()
{
    devserver::SampleApi &samples = m_fixture->samples.emplace(QStringLiteral(KORVATH_SAMPLE_DIR));
    QString error;
    QVERIFY2(samples.load(&error), qPrintable(error));
    // The fixture's routes are dropped before the samples are installed, and the session opened in
    // init() is ended after that, so the login below is answered by the samples.
    m_fixture->server.clearRoutes();
    samples.install(m_fixture->server);
    await(m_fixture->client->endLocalSession());
    await(m_fixture->client->loginInvisible(u"demo"_s, u"korvath-demo"_s));
    m_window->show();
    auto *page = new ProfilePage(m_fixture->client.get());
    m_navigator->push(page);
    KORVATH_TRY_VERIFY(!page->isLoading());
    QCOMPARE(page->field(u"name"_s)->text(), u"سارا"_s);
    QVERIFY(page->verifyMobileButton()->isVisibleTo(page));
    m_dialogs->onShow = [](QDialog *dialog) { dialog->findChild<QLineEdit *>()->setText(u"۲۴۶۸۱۰"_s); };
    m_dialogs->answer(QDialog::Accepted);
    page->verifyMobileButton()->click();
    KORVATH_TRY_VERIFY(!page->isBusy());
    QVERIFY2(page->errorText().isEmpty(), qPrintable(page->errorText()));
    // The code was typed in Persian digits and has to arrive in ASCII ones.
    QCOMPARE(m_fixture->server.requestsTo(api(u"Authentication/VerifyContact"_s)).first().body, QByteArray(R"({"type":2,"code":"246810"})"));
    QCOMPARE(m_fixture->client->profile()->value(u"isMobileVerified"_s), QJsonValue(true));
    // Verified, the mobile is locked and its button gone.
    QVERIFY(page->mobileLocked());
    QVERIFY(!page->verifyMobileButton()->isVisibleTo(page));

    // A changed verified mobile is refused by the server too.
    page->field(u"name"_s)->setText(u"سارا"_s);
    page->field(u"family"_s)->setText(u"رضایی"_s);
    page->saveButton()->click();
    KORVATH_TRY_VERIFY(!page->isBusy());
    QVERIFY2(page->errorText().isEmpty(), qPrintable(page->errorText()));
    QCOMPARE(m_fixture->client->profile()->value(u"family"_s).toString(), u"رضایی"_s);
}

// The order is the point: the save must have reached the server before the session ends, and its
// answer must come afterwards. The late answer may then end the busy state and nothing else: no
// reload, no notice and no error.
void ProfileTest::signOutDuringASave()
{
    auto page = openPage(fullProfile());
    m_fixture->server.reply("POST", api(u"Authentication/UpdateProfile"_s), DevReply::json(QJsonValue(true)).withGate(u"save"_s));
    const int loads = m_fixture->server.requestCount(api(u"Authentication/GetProfile"_s));
    page->saveButton()->click();
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(api(u"Authentication/UpdateProfile"_s)), 1);
    await(m_fixture->client->endLocalSession());
    m_fixture->server.releaseGate(u"save"_s);
    KORVATH_TRY_VERIFY(!page->isBusy());
    // After an ordinary save this count rises by two; here it must not move, because the account
    // whose profile would be read is gone.
    QCOMPARE(m_fixture->server.requestCount(api(u"Authentication/GetProfile"_s)), loads);
    QVERIFY(m_notices->message().isEmpty());
    QVERIFY(!page->owns());
    QVERIFY(page->errorText().isEmpty());
}

void ProfileTest::savingKeepsTheReadersPlaceAndFocus_data()
{
    QTest::addColumn<bool>("keyboard"); // Space on the focused button; else a click
    QTest::newRow("pressed with the mouse") << false;
    QTest::newRow("pressed with the keyboard") << true;
}

// "ذخیره مشخصات" pressed low on the page: the save and the read after it leave the form where it
// is, the page where the reader had it and the button with the focus once it is usable again.
void ProfileTest::savingKeepsTheReadersPlaceAndFocus()
{
    QFETCH(bool, keyboard);
    m_fixture->server.reply("GET", api(u"Authentication/GetProfile"_s), DevReply::json(fullProfile()));
    m_fixture->server.reply("GET", api(u"Setting/GetPublic"_s), DevReply::json(QJsonObject{{u"requireVerifiedContact"_s, false}}));
    m_fixture->server.reply("POST", api(u"Authentication/UpdateProfile"_s), DevReply::json(QJsonValue(true)));
    m_navigator->resize(460, 740);
    m_window->resize(460, 740);
    m_window->show();
    m_window->activateWindow();
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // focus checks below depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), waitCapMs));
    auto *page = new ProfilePage(m_fixture->client.get());
    m_navigator->push(page);
    KORVATH_TRY_VERIFY(!page->isLoading());
    auto *scroll = page->findChild<QScrollArea *>();
    QVERIFY(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    // The form has to be taller than the window. If it all fitted, the scroll value would stay 0
    // and the later comparisons would hold whatever the page did.
    KORVATH_TRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    const int place = bar->value();
    QAbstractButton *save = page->saveButton();
    const auto inView = [scroll, save] {
        return scroll->viewport()->rect().contains(QRect(save->mapTo(scroll->viewport(), QPoint(0, 0)), save->size()));
    };
    QVERIFY(inView());
    // The page's own read after the save is held until it has been looked at.
    m_fixture->server.reply("GET", api(u"Setting/GetPublic"_s),
                            DevReply::json(QJsonObject{{u"requireVerifiedContact"_s, false}}).withGate(u"read"_s));
    // The first load has already read the settings, so the count is taken now and one more read
    // marks the page's own reload after the save.
    const int reads = m_fixture->server.requestCount(api(u"Setting/GetPublic"_s));
    if (keyboard) {
        save->setFocus(Qt::TabFocusReason);
        QTest::keyClick(save, Qt::Key_Space);
    } else {
        QTest::mouseClick(save, Qt::LeftButton);
    }
    // The page itself takes the focus while it is busy. Qt moves the focus on when the widget
    // holding it is disabled, and a scroll area scrolls to the widget that receives it that way,
    // which would lose the reader's place.
    QCOMPARE(QApplication::focusWidget(), page);
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(api(u"Setting/GetPublic"_s)), reads + 1);
    // The save has been answered by now and the reload is held at the gate: busy covers both
    // steps, so the form must not be freed between them.
    QVERIFY(page->isLoading() && page->isBusy());
    QCoreApplication::processEvents();
    QVERIFY(page->field(u"name"_s)->isVisibleTo(page));
    QCOMPARE(bar->value(), place);
    m_fixture->server.releaseGate(u"read"_s);
    KORVATH_TRY_VERIFY(!page->isBusy());
    // Lets pending layout and focus events run, so that the final position is compared and not one
    // in between.
    QCoreApplication::processEvents();
    QCOMPARE(m_notices->message(), u"مشخصات ذخیره شد."_s);
    QCOMPARE(bar->value(), place);
    QVERIFY(inView());
    QCOMPARE(QApplication::focusWidget(), save);
}

// The class with Q_OBJECT is declared in a .cpp file, so its generated moc code has to be included
// here, after the class, for the test to link.
KORVATH_TEST_MAIN(ProfileTest)
#include "profile_test.moc"
