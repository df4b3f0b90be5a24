#include "news/contact_page.h"
#include "test_main.h"
#include "test_paths.h"

#include "core/kit/busy_button_label.h"
#include "core/kit/chip.h"
#include "core/kit/data_section.h"
#include "core/net/core_endpoints.h"
#include "core/net/invisible_proof.h"
#include "core/kit/kit_buttons.h"
#include "core/net/portal_failure.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_notice.h"
#include "core/kit/request_state.h"
#include "core/kit/switch_button.h"
#include "core/kit/text_block.h"
#include "core/kit/unsaved_edits.h"
#include "dev_altcha.h"
#include "core/kit/form_text_field.h"
#include "news/native_contact_form.h"
#include "sample_api.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "sample_fixture.h"
#include "wait_until.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::test::PortalFixture;
using korvath::test::await;

namespace {

// These paths serve both to set replies and to count requests, so the two sides cannot drift
// apart.
const QString formPath = PortalFixture::api(u"DynamicForm/GetContactForm"_s);
const QString submitPath = PortalFixture::api(u"DynamicForm/Submit"_s);
// Sending starts with a request for a challenge, so a count of zero on this path shows that a send
// was held back before it began.
const QString challengePath = PortalFixture::api(u"Altcha/Create"_s);
const QString unsupportedTitle = u"این نسخه از فرم پشتیبانی نمی‌کند"_s;
const QString requiredText = u"این بخش را تکمیل کنید."_s;

// Builds one field of a definition. The id and kind given as arguments overwrite those in extra,
// while a label in extra is kept; without one, field(5, 1) is labelled with its number, 5.
QJsonObject field(qint64 id, int kind, QJsonObject extra = {})
{
    extra.insert(u"id"_s, id);
    extra.insert(u"fieldType"_s, kind);
    if (!extra.contains(u"label"_s))
        extra.insert(u"label"_s, u"بخش %1"_s.arg(id));
    return extra;
}

// Every definition made here has id 7, whatever extra holds, since id, title and fields are
// inserted last. Use extra for other keys, such as requireLogin.
QJsonObject definition(const QJsonArray &fields, QJsonObject extra = {})
{
    extra.insert(u"id"_s, 7);
    extra.insert(u"title"_s, u"پیام به تحریریه"_s);
    extra.insert(u"fields"_s, fields);
    return extra;
}

// Ids run from 1 to count and all fields are of kind 1, so only the number of fields can decide
// whether the form is shown.
QJsonArray manyFields(int count)
{
    QJsonArray fields;
    for (int i = 1; i <= count; ++i)
        fields.append(field(i, 1));
    return fields;
}

// Types text as key presses (QTest::keyClicks only knows ASCII).
void type(QWidget *widget, const QString &text)
{
    // Each character is its own press and release, carrying its text and no key code. Filters and
    // live messages therefore run once per character, as with a real keyboard.
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Keeps the order of the list, which is what the callers compare. JSON numbers are doubles, hence
// the conversion; a field without an id would show up as 0.
QList<qint64> idsOf(const QList<QJsonObject> &fields)
{
    QList<qint64> ids;
    for (const QJsonObject &f : fields)
        ids.append(qint64(f.value(u"id"_s).toDouble()));
    return ids;
}

} // namespace

// Qt Test runs init() and cleanup() around each data row too, so replies, sign-ins and typed text
// do not carry over from one row to the next.
class ContactFormTest : public QObject
{
    Q_OBJECT

private:
    // Owns the portal fixture, with its server and client, and the samples. The page must be gone
    // before this is reset.
    std::unique_ptr<test::SampleFixture> m_site;
    // Borrowed from m_site; valid from init() until cleanup().
    PortalFixture *m_fixture = nullptr;
    std::unique_ptr<ContactPage> m_page;

    // The contact page against the stand-in, once its definition has loaded.
    ContactPage &openPage(const std::optional<QJsonValue> &reply = std::nullopt)
    {
        // A reply given here replaces the sample definition. Without one, the page gets whatever
        // the server already holds for this path.
        if (reply)
            m_fixture->server.reply("GET", formPath, DevReply::json(*reply));
        m_page = std::make_unique<ContactPage>(m_fixture->client.get());
        m_page->resize(460, 740);
        m_page->show();
        // The wait sits in a lambda that returns nothing, since a check that fails with a bare
        // return cannot stand in a function returning a reference. A failure thus leaves only the
        // lambda, and the page is returned all the same.
        [this] { KORVATH_TRY_COMPARE(m_page->section()->phase(), DataSection::Phase::Loaded); }();
        return *m_page;
    }

    // Null means that the reply held no usable form, and the run is ended there because callers
    // use the result unchecked. An unsupported definition does give a form, one that shows a
    // notice. The form goes away with m_page.
    NativeContactForm *openForm(const QJsonObject &form)
    {
        NativeContactForm *shown = openPage(QJsonValue(form)).form();
        if (!shown)
            qFatal("the contact form was not shown");
        return shown;
    }

    // Signs in with a token that the sample actions accept (they sign their own).
    void signInForTheSamples()
    {
        // One hour ahead by the fixture's clock, not by the system's.
        const QDateTime expires = m_fixture->clock.now().addSecs(3600);
        const devserver::DevTokens::Claims claims{u"reader"_s, devserver::DevTokens::newSid(), {}, expires};
        const QJsonObject tokens{{u"accessToken"_s, m_site->samples->tokens().issue(claims)},
                                 {u"refreshToken"_s, QString(u"refresh-"_s + devserver::DevTokens::newSid())},
                                 {u"expiresAt"_s, QJsonValue(expires.toSecsSinceEpoch())}};
        // The profile and settings replies are set before the session is restored, so that they
        // are ready if the client asks for them.
        m_fixture->server.reply("GET", PortalFixture::api(u"Authentication/GetProfile"_s),
                                DevReply::json(QJsonObject{{u"userName"_s, u"reader"_s}}));
        m_fixture->server.reply("GET", PortalFixture::api(u"UserSettings/GetMine"_s),
                                DevReply::json(QJsonObject{{u"theme"_s, u"system"_s}, {u"revision"_s, 1}}));
        // The sign-in goes through the stored session: the record is put in place first, and
        // restore() then picks it up.
        m_fixture->storedSession = PortalFixture::accountRecord(tokens);
        await(m_fixture->client->restore());
        // A failure here leaves only this helper; the calling test goes on and fails at its own
        // checks.
        QVERIFY(m_fixture->client->signedIn());
    }

    // Fills the sample form's required fields.
    void fillSample(NativeContactForm *form)
    {
        // The spaces around the name are deliberate: sendsTheAnswersWithAProofOfWork() expects it
        // to arrive without them.
        form->textField(71)->setText(u"  سارا محمدی  "_s);
        // Chooses the second option of field 74. Together with 71 and 76 this makes the sample
        // form ready to send; its other fields may stay empty.
        form->chips(74).at(1)->click();
        form->textField(76)->setText(u"سلام؛ پیام آزمایشی"_s);
    }

private Q_SLOTS:
    // With the whole application right to left, the left-to-right mobile field in
    // typedDigitsAndFilters() can only come from the field itself.
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }

    void init()
    {
        m_site = std::make_unique<test::SampleFixture>(
            test::SampleSetup{.install = devserver::installReaderSamples, .shown = false, .sampleSigns = false});
        m_fixture = m_site->portal.get();
    }

    void cleanup()
    {
        // The page was built on the client inside m_site, so it has to go first.
        m_page.reset();
        // Widgets handed to deleteLater() are deleted here, while the client still exists. No
        // event loop runs at this point to do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_site.reset();
    }

    // A shown value of -1 means that the form must be refused; any other value is the number of
    // fields it must show. Kinds 1 to 7 are supported, with 0 and 8 as the nearest values outside,
    // and 64 fields is the most.
    void supportedDefinitions_data()
    {
        QTest::addColumn<QJsonObject>("definition");
        QTest::addColumn<int>("shown");
        QTest::newRow("64 fields") << definition(manyFields(64)) << 64;
        QTest::newRow("65 fields") << definition(manyFields(65)) << -1;
        QJsonArray withText = manyFields(64);
        // A 65th entry that is not a field at all. It is not quietly skipped, although the 64 real
        // fields alone would be accepted.
        withText.append(u"بخش"_s);
        QTest::newRow("64 fields and a text entry") << definition(withText) << -1;
        QJsonArray withEight = manyFields(3);
        // One field of an unknown kind refuses the whole form; the three good ones before it are
        // not shown on their own.
        withEight.append(field(4, 8));
        QTest::newRow("field type 8") << definition(withEight) << -1;
        QTest::newRow("field type 0") << definition(QJsonArray{field(1, 0)}) << -1;
        // An id must be a whole JSON number: the text "5" and the number 5.5 are both refused.
        QTest::newRow("id as text") << definition(QJsonArray{QJsonObject{{u"id"_s, u"5"_s}, {u"fieldType"_s, 1}}}) << -1;
        QTest::newRow("fractional id") << definition(QJsonArray{QJsonObject{{u"id"_s, 5.5}, {u"fieldType"_s, 1}}}) << -1;
        QTest::newRow("no fields") << definition(QJsonArray{}) << -1;
        QTest::newRow("only text entries") << definition(QJsonArray{u"x"_s, 3}) << -1;
        QJsonObject notAList = definition(QJsonArray{});
        notAList.insert(u"fields"_s, QJsonObject{{u"id"_s, 1}});
        QTest::newRow("fields not a list") << notAList << -1;
        QTest::newRow("every kind") << definition(QJsonArray{field(1, 1), field(2, 2), field(3, 3), field(4, 4), field(5, 5),
                                                             field(6, 6), field(7, 7)})
                                    << 7;
    }

    void supportedDefinitions()
    {
        QFETCH(QJsonObject, definition);
        QFETCH(int, shown);
        NativeContactForm *form = openForm(definition);
        if (shown < 0) {
            // A refused definition still yields a form object, but with a notice in place of the
            // inputs and the send button. That sets it apart from inactiveForms(), where there is
            // no form.
            QVERIFY(form->notice());
            QCOMPARE(form->notice()->titleBlock()->text(), unsupportedTitle);
            QCOMPARE(form->notice()->messageBlock()->text(), u"لطفاً از ایمیل رسانه استفاده کنید."_s);
            QVERIFY(!form->sendButton());
            QVERIFY(form->findChildren<FormTextField *>().isEmpty());
        } else {
            QVERIFY(!form->notice());
            QCOMPARE(int(form->fields().size()), shown);
            QVERIFY(form->sendButton()->isEnabled());
        }
    }

    // Replies that are no form at all, because the top level is not an object with a numeric id.
    // The list is refused even though the entry inside it is a valid definition.
    void inactiveForms_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::newRow("no id") << QJsonValue(QJsonObject{{u"fields"_s, manyFields(1)}});
        QTest::newRow("id as text") << QJsonValue(QJsonObject{{u"id"_s, u"7"_s}, {u"fields"_s, manyFields(1)}});
        QTest::newRow("a list") << QJsonValue(QJsonArray{definition(manyFields(1))});
        QTest::newRow("nothing") << QJsonValue(QJsonValue::Null);
    }

    void inactiveForms()
    {
        QFETCH(QJsonValue, reply);
        // The configuration is shared by the whole process, so the contact address is set before
        // the page is opened and can put it in its message.
        AppConfig config = AppConfig::current();
        config.contactEmail = u"editor@korvath.example"_s;
        AppConfig::setCurrent(config);
        // openPage() waits for the loaded phase, so an inactive form counts as a successful load
        // and shows its notice there, not as a failure with a retry.
        ContactPage &page = openPage(reply);
        QVERIFY(!page.form());
        auto *notice = qobject_cast<PortalNotice *>(page.section()->current());
        QVERIFY(notice);
        QCOMPARE(notice->titleBlock()->text(), u"فرم تماس فعلاً فعال نیست"_s);
        QCOMPARE(notice->messageBlock()->text(), u"می‌توانید به editor@korvath.example ایمیل بفرستید."_s);
    }

    void definitionIsReadWithoutTheTokenWithinSixSeconds()
    {
        // Signing in first gives the check for the missing header its meaning: the token is there,
        // and the request still goes without it.
        m_fixture->signIn();
        m_fixture->server.reply("GET", formPath, DevReply::json(definition(manyFields(1))).withGate(u"slow"_s));
        // The page is made directly because openPage() would wait for a loaded phase that the
        // closed gate holds back.
        m_page = std::make_unique<ContactPage>(m_fixture->client.get());
        // The request must have reached the server before the clock is moved, so that the time
        // limit is already running.
        KORVATH_TRY_COMPARE(int(m_fixture->server.requestCount(formPath)), 1);
        QVERIFY(!m_fixture->server.requestsTo(formPath).first().hasHeader("Authorization"));
        // At 5999 ms the page still waits; one more millisecond makes six seconds and the load
        // fails.
        m_fixture->clock.advance(5999ms);
        QCOMPARE(m_page->section()->phase(), DataSection::Phase::Waiting);
        m_fixture->clock.advance(1ms);
        KORVATH_TRY_COMPARE(m_page->section()->phase(), DataSection::Phase::Failed);
        m_fixture->server.releaseGate(u"slow"_s);
        // Its retry loads the form again.
        m_fixture->server.reply("GET", formPath, DevReply::json(definition(manyFields(1))));
        m_page->section()->retry();
        KORVATH_TRY_VERIFY(m_page->form());
    }

    void fieldsFollowTheirOrder()
    {
        NativeContactForm *form = openForm(definition(QJsonArray{field(1, 1, {{u"order"_s, 3}}), field(2, 1),
                                                                 field(3, 1, {{u"order"_s, 1}}), field(4, 1, {{u"order"_s, 1.9}}),
                                                                 field(5, 1, {{u"order"_s, -2}})}));
        // Sorted by order, from low to high: -2 is field 5, a missing order counts as 0 and is
        // field 2, then 1, 1.9 and 3 are fields 3, 4 and 1.
        QCOMPARE(idsOf(form->fields()), (QList<qint64>{5, 2, 3, 4, 1}));
        // The widgets stand in the same order.
        QList<FormTextField *> inputs = form->findChildren<FormTextField *>();
        // findChildren() follows the object tree, not the screen, so the inputs are sorted by
        // height. y() is relative to the parent, so this holds for inputs that share one.
        std::sort(inputs.begin(), inputs.end(), [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
        QStringList labels;
        for (const FormTextField *input : inputs)
            labels.append(input->label());
        QCOMPARE(labels, (QStringList{u"بخش 5"_s, u"بخش 2"_s, u"بخش 3"_s, u"بخش 4"_s, u"بخش 1"_s}));
    }

    // Kind 1 falls back to 200 characters and kind 2 to 4000 when maxLength is missing, zero,
    // negative or not a number. 4000 is also the ceiling: 5000 for an e-mail becomes 4000.
    // Fractions are cut, 12.7 to 12, but a positive value gives at least 1, so 0.5 becomes 1 and
    // the field can still be used.
    void characterLimits_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QJsonValue>("maxLength");
        QTest::addColumn<int>("limit");
        QTest::newRow("long text, none") << 2 << QJsonValue(QJsonValue::Undefined) << 4000;
        QTest::newRow("long text, 9000") << 2 << QJsonValue(9000) << 4000;
        QTest::newRow("long text, 0") << 2 << QJsonValue(0) << 4000;
        QTest::newRow("text, none") << 1 << QJsonValue(QJsonValue::Undefined) << 200;
        QTest::newRow("text, 0") << 1 << QJsonValue(0) << 200;
        QTest::newRow("text, negative") << 1 << QJsonValue(-5) << 200;
        QTest::newRow("text, 80") << 1 << QJsonValue(80) << 80;
        QTest::newRow("text, 12.7") << 1 << QJsonValue(12.7) << 12;
        QTest::newRow("text, 0.5") << 1 << QJsonValue(0.5) << 1;
        QTest::newRow("text, as text") << 1 << QJsonValue(u"50"_s) << 200;
        QTest::newRow("e-mail, 5000") << 3 << QJsonValue(5000) << 4000;
    }

    void characterLimits()
    {
        QFETCH(int, kind);
        QFETCH(QJsonValue, maxLength);
        QFETCH(int, limit);
        QJsonObject extra;
        // Undefined stands for a definition without the key.
        if (!maxLength.isUndefined())
            extra.insert(u"maxLength"_s, maxLength);
        const QJsonObject given = field(1, kind, extra);
        // The limit is checked twice: as worked out from the definition, and below as the input
        // applies it.
        QCOMPARE(NativeContactForm::characterLimit(given), limit);
        NativeContactForm *form = openForm(definition(QJsonArray{given}));
        FormTextField *input = form->textField(1);
        // One character too many: with a limit of 200, 201 are set and 200 must remain. Text set
        // by code is cut just like typed text.
        input->setText(QString(limit + 1, u'ک'));
        QCOMPARE(int(input->text().size()), limit);
    }

    void typedDigitsAndFilters()
    {
        NativeContactForm *form = openForm(definition(QJsonArray{field(1, 4), field(2, 5), field(3, 1)}));
        QLineEdit *mobile = form->textField(1)->lineEdit();
        // Persian and Arabic digits both become ASCII ones, while the space, the hyphen and the
        // letters are dropped. The leading plus stays, and the 13 digits left make a valid number,
        // so no message shows.
        type(mobile, u"+۹۸ ۹۱۲-abc٣٤٥۶۷۸۹۰"_s);
        QCOMPARE(mobile->text(), u"+9891234567890"_s);
        QCOMPARE(mobile->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(form->fieldMessage(1), QString());
        QLineEdit *number = form->textField(2)->lineEdit();
        // A number field keeps the minus and the point, turns the Persian digits into ASCII and
        // drops the space and the unit.
        type(number, u"-۱۲.۵ kg"_s);
        QCOMPARE(number->text(), u"-12.5"_s);
        // Plain text fields keep what is typed, right to left.
        QLineEdit *text = form->textField(3)->lineEdit();
        type(text, u"سلام ۱۲ abc"_s);
        QCOMPARE(text->text(), u"سلام ۱۲ abc"_s);
        QCOMPARE(text->layoutDirection(), Qt::RightToLeft);
        // Five digits are too few for a mobile number; the message shows as the user types.
        mobile->clear();
        type(mobile, u"12345"_s);
        QCOMPARE(form->fieldMessage(1), u"شمارهٔ موبایل معتبر وارد کنید."_s);
    }

    // An empty message means that the value is valid. The values go straight to the check without
    // passing an input, so they can hold characters that the typing filters would have removed.
    void validation_data()
    {
        QTest::addColumn<QJsonObject>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const QString email = u"ایمیل معتبر وارد کنید."_s;
        const QString mobile = u"شمارهٔ موبایل معتبر وارد کنید."_s;
        const QString number = u"عدد معتبر وارد کنید."_s;
        const QJsonObject required{{u"isRequired"_s, true}};
        QTest::newRow("e-mail") << field(1, 3) << u"a@b.co"_s << QString();
        QTest::newRow("e-mail without a dot") << field(1, 3) << u"a@bco"_s << email;
        QTest::newRow("e-mail with a trailing space") << field(1, 3) << u"a@b.co "_s << email;
        // A pattern that ends in $ also matches just before a final line break, so this row and
        // the next fail if the check relies on it alone.
        QTest::newRow("e-mail with a trailing line break") << field(1, 3) << u"a@b.co\n"_s << email;
        QTest::newRow("mobile with a trailing line break") << field(1, 4) << u"09121234567\n"_s << mobile;
        QTest::newRow("e-mail with two at signs") << field(1, 3) << u"a@b@c.co"_s << email;
        QTest::newRow("e-mail with an inner space") << field(1, 3) << u"a b@c.co"_s << email;
        // A no-break space counts as a space too, although it is a different character from the
        // one in the row above.
        QTest::newRow("e-mail with a no-break space") << field(1, 3) << u"a\u00A0b@c.co"_s << email;
        QTest::newRow("e-mail with an empty name") << field(1, 3) << u"@b.co"_s << email;
        QTest::newRow("e-mail with an empty suffix") << field(1, 3) << u"a@b."_s << email;
        // Empty is fine for an optional field, whatever its kind. When the field is required, the
        // next row expects the general message and not the one about e-mail addresses.
        QTest::newRow("optional empty e-mail") << field(1, 3) << QString() << QString();
        QTest::newRow("required empty e-mail") << field(1, 3, required) << QString() << requiredText;
        // Spaces alone do not count as an answer.
        QTest::newRow("required blank text") << field(1, 1, required) << u"   "_s << requiredText;
        // The plus is not counted as a digit and may only stand at the front. 7 and 12 digits
        // pass, 5 and 16 do not.
        QTest::newRow("mobile, plus and 12 digits") << field(1, 4) << u"+989123456789"_s << QString();
        QTest::newRow("mobile, 7 digits") << field(1, 4) << u"1234567"_s << QString();
        QTest::newRow("mobile, 5 digits") << field(1, 4) << u"12345"_s << mobile;
        QTest::newRow("mobile, 16 digits") << field(1, 4) << u"1234567890123456"_s << mobile;
        QTest::newRow("mobile, plus inside") << field(1, 4) << u"0912+345678"_s << mobile;
        QTest::newRow("number") << field(1, 5) << u"-12.5"_s << QString();
        QTest::newRow("number with a plus") << field(1, 5) << u"+3"_s << QString();
        QTest::newRow("two points") << field(1, 5) << u"1.2.3"_s << number;
        QTest::newRow("a lone minus") << field(1, 5) << u"-"_s << number;
        // For a required switch, off and never touched are the same: both count as not answered.
        // An optional one may stay off.
        QTest::newRow("required switch off") << field(1, 7, required) << u"false"_s << requiredText;
        QTest::newRow("required switch never touched") << field(1, 7, required) << QString() << requiredText;
        QTest::newRow("required switch on") << field(1, 7, required) << u"true"_s << QString();
        QTest::newRow("optional switch off") << field(1, 7) << u"false"_s << QString();
        QTest::newRow("required choice") << field(1, 6, required) << u"خبر"_s << QString();
    }

    void validation()
    {
        QFETCH(QJsonObject, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        // No value means valid; it is turned into an empty string so that it can be compared with
        // the data row.
        QCOMPARE(NativeContactForm::validate(field, value).value_or(QString()), message);
    }

    void choicesAndSwitches()
    {
        QJsonArray options;
        // 120 options, the first a text and the others numbers, to show that the list is cut to
        // mostChoices and that the number 1 becomes a chip reading "1".
        for (int i = 0; i < 120; ++i)
            options.append(i == 0 ? QJsonValue(u"خبر"_s) : QJsonValue(i));
        NativeContactForm *form = openForm(definition(QJsonArray{
            field(1, 6, {{u"isRequired"_s, true}, {u"options"_s, options}, {u"label"_s, u"موضوع"_s}}),
            field(2, 7, {{u"isRequired"_s, true}, {u"label"_s, u"موافقم"_s}})}));
        const QList<Chip *> chips = form->chips(1);
        QCOMPARE(chips.size(), NativeContactForm::mostChoices);
        QCOMPARE(chips.at(1)->text(), u"1"_s);
        // The labels of these kinds carry no " *".
        const QList<TextBlock *> texts = form->findChildren<TextBlock *>();
        QVERIFY(std::any_of(texts.cbegin(), texts.cend(), [](const TextBlock *t) { return t->text() == u"موضوع"_s; }));

        chips.at(0)->click();
        QVERIFY(chips.at(0)->isChecked());
        // Only one chip can be chosen at a time: choosing the third releases the first.
        chips.at(2)->click();
        QVERIFY(!chips.at(0)->isChecked());
        QVERIFY(chips.at(2)->isChecked());
        QCOMPARE(form->fieldMessage(1), QString());
        // Clicking the chosen chip again clears it. Since the field is required, its message
        // appears at once, without an attempt to send.
        chips.at(2)->click();
        QVERIFY(!chips.at(2)->isChecked());
        QCOMPARE(form->fieldMessage(1), requiredText);

        SwitchButton *toggle = form->switchButton(2);
        // On, off and on again: the message comes only when the switch is turned back off, and
        // goes when it is on.
        toggle->click();
        QCOMPARE(form->fieldMessage(2), QString());
        toggle->click();
        QCOMPARE(form->fieldMessage(2), requiredText);
        toggle->click();
        QCOMPARE(form->fieldMessage(2), QString());

        // A cleared choice is still listed, with an empty string as its value, and the state of a
        // switch travels as text.
        QJsonArray expected{QJsonObject{{u"dynamicFormFieldId"_s, 1}, {u"value"_s, QString()}},
                            QJsonObject{{u"dynamicFormFieldId"_s, 2}, {u"value"_s, u"true"_s}}};
        QCOMPARE(form->values(), expected);
    }

    // An answer given and taken back leaves nothing unsaved: leaving asks nothing.
    void anAnswerTakenBackIsNoEdit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("switch turned on and off") << u"switch"_s;
        QTest::newRow("chip chosen and cleared") << u"chip"_s;
        QTest::newRow("text typed and erased") << u"text"_s;
    }

    void anAnswerTakenBackIsNoEdit()
    {
        QFETCH(QString, kind);
        NativeContactForm *form = openForm(definition(QJsonArray{
            field(1, 1), field(2, 6, {{u"options"_s, QJsonArray{u"خبر"_s, u"ورزش"_s}}}), field(3, 7, {{u"label"_s, u"موافقم"_s}})}));
        UnsavedEdits *edits = UnsavedEdits::of(form);
        QVERIFY(edits);
        // A freshly opened form must match its starting state, or leaving an untouched form would
        // already ask.
        QVERIFY(!edits->differs());
        // For the switch and the chip the same click gives the answer and takes it back, so given
        // matters only for the text field.
        const auto answer = [form, &kind](bool given) {
            if (kind == u"switch"_s)
                QTest::mouseClick(form->switchButton(3), Qt::LeftButton);
            else if (kind == u"chip"_s)
                QTest::mouseClick(form->chips(2).at(0), Qt::LeftButton);
            else
                form->textField(1)->setText(given ? u"سلام"_s : QString());
        };
        answer(true);
        // The comparison is waited for, as it need not be up to date right after the input.
        KORVATH_TRY_VERIFY(edits->differs());
        answer(false);
        KORVATH_TRY_VERIFY(!edits->differs());
        // Asks the same question that the navigator puts before leaving a page, so both ways of
        // looking must agree.
        QVERIFY(!PageNavigator::hasUnsavedChanges(form));
    }

    // The form is shown while signed out, but locked. Signing in while it is open must unlock it
    // in place, without loading the definition again.
    void signInRequired()
    {
        NativeContactForm *form = openForm(definition(QJsonArray{field(1, 1), field(2, 6, {{u"options"_s, QJsonArray{u"a"_s}}})},
                                                      {{u"requireLogin"_s, true}}));
        QVERIFY(form->waitsForSignIn());
        // Visibility is asked relative to the form, so the answer does not depend on whether its
        // window is on screen.
        QVERIFY(form->signInLine()->isVisibleTo(form));
        QCOMPARE(form->signInLine()->text(), u"برای ارسال این فرم، از بخش پروفایل وارد حساب شوید."_s);
        QVERIFY(!form->sendButton()->isEnabled());
        QVERIFY(!form->textField(1)->isEnabled());
        QVERIFY(!form->chips(2).first()->isEnabled());
        // Calls send() past the disabled button. No challenge may be asked for, so the refusal has
        // to sit in send() itself and not only in the button.
        await(form->send());
        QCOMPARE(int(m_fixture->server.requestCount(challengePath)), 0);

        m_fixture->signIn();
        QVERIFY(!form->signInLine()->isVisibleTo(form));
        QVERIFY(form->sendButton()->isEnabled());
        QVERIFY(form->textField(1)->isEnabled());
    }

    // Both rows send the same answers; only the token on the submission may differ.
    void sendsTheAnswersWithAProofOfWork_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed out") << false;
        QTest::newRow("signed in") << true;
    }

    void sendsTheAnswersWithAProofOfWork()
    {
        QFETCH(bool, signedIn);
        // The sign-in comes before the page is opened, so the form starts out with the account in
        // place.
        if (signedIn)
            signInForTheSamples();
        NativeContactForm *form = openForm(m_site->samples->readSample(u"reader/contact_form.json"_s)->object());
        QCOMPARE(idsOf(form->fields()), (QList<qint64>{71, 72, 73, 74, 75, 76, 77}));
        fillSample(form);
        form->switchButton(77)->click();
        form->sendButton()->click();
        // Checked straight after the click, before any event is processed: the form must lock
        // within the click, so that a second press cannot send the message twice.
        QVERIFY(form->isSending());
        QVERIFY(!form->sendButton()->isEnabled());
        QVERIFY(qobject_cast<BusyButtonLabel *>(form->sendButton()->content()));
        QVERIFY(!form->textField(71)->isEnabled());
        KORVATH_TRY_VERIFY(form->isSent());
        QVERIFY(form->notice());
        QCOMPARE(form->notice()->titleBlock()->text(), u"پیام شما ثبت شد"_s);
        QCOMPARE(form->notice()->messageBlock()->text(), u"پیام شما به تحریریه رسید. از همراهی شما سپاسگزاریم."_s);
        // The inputs are emptied after a success, although the notice is what the reader sees.
        QCOMPARE(form->textField(71)->text(), QString());

        const auto challenges = m_fixture->server.requestsTo(challengePath);
        QCOMPARE(challenges.size(), 1);
        QCOMPARE(challenges.first().jsonBody(), (QJsonObject{{u"dynamicFormId"_s, 7}}));
        // The challenge is fetched without the token even when signed in. Only the submission
        // carries it, as checked below.
        QVERIFY(!challenges.first().hasHeader("Authorization"));
        const auto submits = m_fixture->server.requestsTo(submitPath);
        QCOMPARE(submits.size(), 1);
        QCOMPARE(submits.first().hasHeader("Authorization"), signedIn);
        const QJsonObject body = submits.first().jsonBody();
        QCOMPARE(body.value(u"dynamicFormId"_s), QJsonValue(7));
        // The proof is tied to the form's id: the token must verify for form 7 by name, not just
        // be a solved puzzle.
        QVERIFY(devserver::DevAltcha::verify(body.value(u"altchaToken"_s).toString(), u"dynamic-form:7"_s));
        const QJsonArray values = body.value(u"values"_s).toArray();
        QStringList sent;
        // Puts each answer as id=value into a list, so that one comparison covers the order, the
        // values and the empty ones. Fields left blank are sent as empty strings, 72 for example
        // as "72=", and the name in 71 has lost its outer spaces.
        for (const QJsonValue &value : values)
            sent.append(QString::number(value[u"dynamicFormFieldId"_s].toInt()) + u'=' + value[u"value"_s].toString());
        QCOMPARE(sent, (QStringList{u"71=سارا محمدی"_s, u"72="_s, u"73="_s, u"74=انتقاد"_s, u"75="_s,
                                    u"76=سلام؛ پیام آزمایشی"_s, u"77=true"_s}));
    }

    void successWithoutItsOwnMessage()
    {
        QJsonObject sample = m_site->samples->readSample(u"reader/contact_form.json"_s)->object();
        sample.remove(u"successMessage"_s);
        // Set before openPage(), which is called without a reply and so loads this changed sample.
        m_fixture->server.reply("GET", formPath, DevReply::json(sample));
        NativeContactForm *form = openPage().form();
        fillSample(form);
        form->sendButton()->click();
        KORVATH_TRY_VERIFY(form->isSent());
        // Without a message of its own, the notice falls back to a fixed line of thanks. Switch 77
        // was not touched here, which does not stop the form from being sent.
        QCOMPARE(form->notice()->messageBlock()->text(), u"از همراهی شما سپاسگزاریم."_s);
    }

    void invalidAnswersAreNotSent()
    {
        NativeContactForm *form = openForm(m_site->samples->readSample(u"reader/contact_form.json"_s)->object());
        // Has an at sign but no dot after it, so it fails as an e-mail address.
        form->textField(72)->setText(u"نامه@ایمیل"_s);
        form->sendButton()->click();
        QVERIFY(!form->isSending());
        // One press marks every field that fails, not just the first: 71 and 74 are empty and 72
        // is malformed, while the optional switch 77 gets no message.
        QCOMPARE(form->fieldMessage(71), requiredText);
        QCOMPARE(form->fieldMessage(72), u"ایمیل معتبر وارد کنید."_s);
        QCOMPARE(form->fieldMessage(74), requiredText);
        QCOMPARE(form->fieldMessage(77), QString());
        // Gives a request that was wrongly started time to reach the server before the count is
        // taken.
        QTest::qWait(50);
        QCOMPARE(int(m_fixture->server.requestCount(challengePath)), 0);
    }

    void refusedAnswerMayBeCorrected()
    {
        // Only the first submission is refused; the second gets the sample's normal answer.
        m_fixture->server.replyOnce("POST", submitPath, DevReply::failure(u"پیام تکراری است."_s));
        NativeContactForm *form = openForm(m_site->samples->readSample(u"reader/contact_form.json"_s)->object());
        fillSample(form);
        form->sendButton()->click();
        KORVATH_TRY_VERIFY(!form->isSending());
        QCOMPARE(form->errorText(), u"پیام تکراری است."_s);
        // A refusal in the expected form is a clear no: the message was not accepted, so the form
        // opens again with the answers kept. Compare unknownOutcomeLocksTheForm().
        QVERIFY(!form->isBlocked());
        QVERIFY(form->sendButton()->isEnabled());
        QVERIFY(form->textField(76)->isEnabled());
        QCOMPARE(form->textField(76)->text(), u"سلام؛ پیام آزمایشی"_s);
        form->sendButton()->click();
        KORVATH_TRY_VERIFY(form->isSent());
        QCOMPARE(int(m_fixture->server.requestCount(submitPath)), 2);
    }

    // In each of these rows the client cannot tell whether the message was stored: an empty server
    // error, a connection that breaks, and a reply with status 200 whose body is not in the
    // expected form.
    void unknownOutcomeLocksTheForm_data()
    {
        QTest::addColumn<DevReply>("reply");
        QTest::newRow("server error") << DevReply::empty(500);
        QTest::newRow("connection dropped") << DevReply::dropped();
        QTest::newRow("not an envelope") << DevReply::raw(200, "<html>", "text/html");
    }

    void unknownOutcomeLocksTheForm()
    {
        QFETCH(DevReply, reply);
        // Only the first submission gets this reply. A second one would reach the sample answer
        // and could succeed, which the checks for the count and for isSent() would show.
        m_fixture->server.replyOnce("POST", submitPath, reply);
        NativeContactForm *form = openForm(m_site->samples->readSample(u"reader/contact_form.json"_s)->object());
        fillSample(form);
        form->sendButton()->click();
        KORVATH_TRY_VERIFY(!form->isSending());
        // A dropped connection must not make the transport send the message a second time.
        QCOMPARE(int(m_fixture->server.requestCount(submitPath)), 1);
        QVERIFY(form->isBlocked());
        QCOMPARE(form->errorText(), NativeContactForm::doNotResendText());
        QVERIFY(!form->sendButton()->isEnabled());
        QVERIFY(!form->textField(71)->isEnabled());
        QVERIFY(!form->isSent());
        // Pressing again (or any other way to send) sends nothing more.
        form->sendButton()->click();
        await(form->send());
        // A short real wait, so that a late second request would still be counted.
        QTest::qWait(50);
        QCOMPARE(int(m_fixture->server.requestCount(submitPath)), 1);
        // Signing in does not unlock it.
        m_fixture->signIn();
        QVERIFY(!form->sendButton()->isEnabled());
    }

    void timedOutSubmissionLocksTheForm()
    {
        // The gate holds the answer back, so that only the time limit can end the send.
        m_fixture->server.replyOnce("POST", submitPath, DevReply::json(QJsonValue(true)).withGate(u"never"_s));
        NativeContactForm *form = openForm(m_site->samples->readSample(u"reader/contact_form.json"_s)->object());
        fillSample(form);
        form->sendButton()->click();
        // The submission must be on its way before the clock moves, or the limit would not be
        // running for it yet.
        KORVATH_TRY_COMPARE(int(m_fixture->server.requestCount(submitPath)), 1);
        m_fixture->clock.advance(60s);
        KORVATH_TRY_VERIFY(!form->isSending());
        // Running out of time is treated like a broken connection: the message may have arrived,
        // so the form stays locked.
        QVERIFY(form->isBlocked());
        QCOMPARE(form->errorText(), NativeContactForm::doNotResendText());
        // Lets the held reply go before cleanup() takes the server down.
        m_fixture->server.releaseGate(u"never"_s);
    }

    // The account changes while the submission is on its way. The form keeps sending, and the
    // success that follows is shown as usual: the notice appears and the text is cleared.
    void successAfterTheAccountChangedStillLocks()
    {
        // Accepts the submission but holds the reply behind a gate, which leaves time to sign in
        // between the request and its answer.
        m_fixture->server.route("POST", submitPath, [](const devserver::RecordedRequest &) {
            DevReply accepted = DevReply::json(QJsonObject{{u"accepted"_s, true}});
            accepted.withGate(u"submit"_s);
            return accepted;
        });
        NativeContactForm *form = openForm(m_site->samples->readSample(u"reader/contact_form.json"_s)->object());
        fillSample(form);
        form->sendButton()->click();
        KORVATH_TRY_COMPARE(int(m_fixture->server.requestCount(submitPath)), 1);
        m_fixture->signIn();
        QVERIFY(form->isSending());
        m_fixture->server.releaseGate(u"submit"_s);
        KORVATH_TRY_VERIFY(!form->isSending());
        QVERIFY(form->isSent());
        QVERIFY(form->notice());
        QCOMPARE(form->notice()->titleBlock()->text(), u"پیام شما ثبت شد"_s);
        QCOMPARE(form->textField(76)->text(), QString());
    }

    void standInChecksTheProof()
    {
        // Fetches a challenge that the server issues for the given form, through the same client
        // that later submits.
        const auto challenge = [this](qint64 formId) {
            return await(m_fixture->client->submit(core::endpoints::proofChallenge, QJsonObject{{u"dynamicFormId"_s, formId}}))
                .toString();
        };
        // Refused: a proof for another form, one whose counter was changed, one for a challenge
        // the client made up itself; accepted: the right one, once.
        const QString otherForm = await(solveDynamicFormProof(challenge(8), 8));
        const QString good = await(solveDynamicFormProof(challenge(7), 7));
        // Correctly solved and for the right form, but the server did not issue this challenge, so
        // it has to be refused.
        const QString madeUp = await(solveDynamicFormProof(devserver::DevAltcha::challengeText(u"dynamic-form:7"_s), 7));
        // The token is JSON in Base64. It is unpacked, the counter of the solution is raised by
        // one, and everything is packed again with the rest unchanged.
        QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromBase64(good.toLatin1())).object();
        QJsonObject solution = answer.value(u"solution"_s).toObject();
        solution.insert(u"counter"_s, solution.value(u"counter"_s).toInt() + 1);
        answer.insert(u"solution"_s, solution);
        const QString tampered = QString::fromLatin1(QJsonDocument(answer).toJson(QJsonDocument::Compact).toBase64());
        // Answers the fields that the sample requires, so that a refusal can only come from the
        // proof.
        const QJsonArray values{QJsonObject{{u"dynamicFormFieldId"_s, 71}, {u"value"_s, u"سارا"_s}},
                                QJsonObject{{u"dynamicFormFieldId"_s, 74}, {u"value"_s, u"خبر"_s}},
                                QJsonObject{{u"dynamicFormFieldId"_s, 76}, {u"value"_s, u"پیام"_s}}};
        // Gives an empty string when the submission is accepted and the server's message when it
        // is refused, so both outcomes can be compared in one line.
        const auto sendWith = [this, &values](const QString &token) -> QString {
            const QJsonObject body{{u"dynamicFormId"_s, 7}, {u"values"_s, values}, {u"altchaToken"_s, token}};
            try {
                await(m_fixture->client->submit(core::endpoints::dynamicFormSubmit, body));
                return QString();
            } catch (const PortalFailure &failure) {
                return failure.userMessage();
            }
        };
        const QString refused = u"تأیید امنیتی فرم پذیرفته نشد."_s;
        // The order matters. The changed token shares its challenge with the good one, so the good
        // one passing afterwards shows that a failed check does not use the challenge up. Its
        // second use is refused because the first has spent it.
        QCOMPARE(sendWith(otherForm), refused);
        QCOMPARE(sendWith(tampered), refused);
        QCOMPARE(sendWith(madeUp), refused);
        QCOMPARE(sendWith(good), QString());
        QCOMPARE(sendWith(good), refused);
    }
};

KORVATH_TEST_MAIN(ContactFormTest)
#include "contact_form_test.moc"
