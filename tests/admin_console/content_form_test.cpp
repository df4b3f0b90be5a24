// The dynamic form kit against the stand-in: every kind rendered over a value map, its
// validation, the payload it yields, the pickers, the data rules and the collection editor.
#include "admin_console/admin_console_endpoints.h"
#include "admin_console/collection_form.h"
#include "admin_console/content_collection.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_form_plugs.h"
#include "admin_console/content_input.h"
#include "admin_console/content_lookup.h"
#include "admin_console/content_resource.h"
#include "admin_console/survey_questions_page.h"
#include "core/kit/chip.h"
#include "core/kit/error_feedback.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/network_artwork.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_notice.h"
#include "core/kit/selection_option.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/solar_date_field.h"
#include "core/kit/text_block.h"
#include "core/kit/form_text_field.h"
#include "admin_fixture.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "sample_pictures.h"
#include "scripted_dialogs.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::test::PortalFixture;
using korvath::test::ScriptedDialogs;

// Plays the user of the form kit: a test signs in, lays a form over a value map it holds, types or
// clicks through the inputs, then checks the map, the error texts and the payload. A fresh
// fixture, navigator and root widget are built before each run, and the shared change counter
// tells which actions the form reports. Dialog answers and server replies are queued before the
// call that uses them up. Actions that wait for a reply or a page are coroutines, either awaited
// whole or started and finished later, so that the test can act in between.
Q_DECLARE_METATYPE(const korvath::ContentLookup *)

namespace {

// Hands out a reference into the resource's own field list, so it stays valid only as long as that
// resource does. The path must name a known resource, because the result is dereferenced at once.
const QList<ContentField> &pageFields()
{
    return contentResource(u"/panel/content/page"_s)->fields;
}

QJsonObject object(const char *text)
{
    // Text that does not parse gives an empty object rather than an error, so a slip in a JSON
    // literal shows up as missing values in the form.
    return QJsonDocument::fromJson(text).object();
}

// Types text as key presses (QTest's keyClicks takes ASCII only).
void typeText(QWidget *widget, const QString &text)
{
    // The character travels as the event's text and the key code stays unknown, which lets Persian
    // letters and digits through. Each QChar is one press and release, so the text should hold
    // only characters that fit in a single QChar.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The key doubles as the label. That is why captions and sheet titles expected further down begin
// with names such as "formId" or "personId".
ContentField field(const QString &key, const QString &kind, bool required = false)
{
    return ContentField{.key = key, .label = key, .kind = kind, .required = required};
}

// A lookup over one of the console's lists.
ContentField lookupField(const QString &key, const ContentLookup &list, bool required = false)
{
    // Only the address of the list is stored, so the list must outlive the field. The callers pass
    // the lists of admin_console::lookups.
    ContentField described = field(key, u"lookup"_s, required);
    described.lookup = &list;
    return described;
}

} // namespace

// Qt Test runs the private slots as tests, in the order they are declared, with init() and
// cleanup() around each data row. Helpers belong in the plain private section, where they are not
// taken for tests.
class ContentFormTest : public QObject
{
    Q_OBJECT

private:
    // Owns the portal, the dialogs and the navigator. The raw pointers to them below are borrowed,
    // so they dangle from cleanup() until the next init().
    std::unique_ptr<test::AdminFixture> m_admin;
    PortalFixture *m_fixture = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
    PageNavigator *m_navigator = nullptr;
    QWidget *m_root = nullptr;
    // Counts the calls of the change callback given to each form. Choices, toggles and picks raise
    // it; typing text and filling in defaults do not.
    int m_changes = 0;

    // Edits in the form show up in the caller's own map, and that is what the tests read back. The
    // layout makes the form a child of m_root, so a test need not delete it; one that builds a
    // second form lets the first go with deleteLater().
    ContentFields *form(const QList<ContentField> &fields, const ValueMap &values, bool enabled = true)
    {
        auto *fieldsWidget = new ContentFields(m_fixture->client.get(), fields, values, enabled, [this] { ++m_changes; });
        m_root->layout()->addWidget(fieldsWidget);
        return fieldsWidget;
    }

    // Tests that depend on permissions pass their own set; the others run with this default.
    void signIn(const QSet<qint64> &permissions = {1000}) { m_fixture->signIn(permissions); }

    QString readQuery(const QString &action) const
    {
        // Takes the newest request to the action, so at least one must have been sent before the
        // call; last() has nothing to return on an empty list.
        return m_fixture->server.requestsTo(PortalFixture::api(action)).last().query.toString();
    }

    QJsonObject securityRecord(const Endpoint &record, qint64 id)
    {
        // The record comes through the same client the forms use. A reply that is not an object
        // turns into an empty one, which then fails the comparisons instead of stopping here.
        const QJsonValue reply = test::await(m_fixture->client->read(record, QueryItems{{u"id"_s, QString::number(id)}}));
        return reply.toObject();
    }

private Q_SLOTS:
    // Right to left is the application's default for the whole run, so a left-to-right input, such
    // as the slug, must have set its direction itself.
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }

    // Builds the window anew for each run. The order matters: the fixture comes first because the
    // other pointers are taken from it, and the root needs its layout before form() can add
    // anything.
    void init()
    {
        m_admin = std::make_unique<test::AdminFixture>(2400);
        m_fixture = m_admin->portal.get();
        m_dialogs = m_admin->dialogs.get();
        m_navigator = m_admin->navigator.get();
        m_root = new QWidget;
        // Constructed with the root as parent, the layout installs itself there. form() relies on
        // it, since it calls m_root->layout() without a check.
        new QVBoxLayout(m_root);
        m_navigator->setRoot(m_root);
        // The lookup failure tests find this host from their form through SnackBarHost::find() and
        // read the message it shows.
        new SnackBarHost(m_navigator);
        m_navigator->show();
        // One test object serves the whole run, so the count would otherwise carry over from the
        // test before.
        m_changes = 0;
    }

    void cleanup()
    {
        // The widgets go first and the plugs after them. Plugs are set through a free function and
        // are not part of the fixture, so without the second call a picker would still be
        // installed for the next test, and the rich editor plug would keep a reference to a local
        // that is gone.
        m_admin.reset();
        setContentFormPlugs({});
    }

    // Loads a stored page, checks that an untouched form sends back what it was given, then edits
    // three fields and looks at the payload again.
    void pageRecordRoundTrip()
    {
        signIn();
        const QJsonObject record = securityRecord(admin_console::endpoints::page, 61);
        ValueMap values = ValueMap::fromJson(record);
        ContentFields *fields = form(pageFields(), values);
        // Each kind has its control.
        QVERIFY(fields->input(u"title"_s)->textField());
        // The slug stays left to right inside a right-to-left application, while the title follows
        // the application.
        QCOMPARE(fields->input(u"slug"_s)->textField()->input()->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(fields->input(u"title"_s)->textField()->input()->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(fields->input(u"layoutType"_s)->chips().size(), 3);
        QVERIFY(fields->input(u"layoutType"_s)->chips().first()->isChecked());
        QVERIFY(fields->input(u"publishDate"_s)->dateField());
        QVERIFY(fields->input(u"showInMenu"_s)->option()->isSelected());
        QVERIFY(fields->input(u"seoDescription"_s)->textField()->textEdit());
        QCOMPARE(fields->input(u"blocks"_s)->collection()->cardTitles().size(), 2);
        QVERIFY(fields->validate());
        // Untouched, the payload is the record's own fields.
        QJsonObject expected;
        // Expected values are picked by the form's field list, so members of the record that the
        // form has no field for are not expected in the payload.
        for (const ContentField &each : pageFields())
            expected.insert(each.key, record.value(each.key));
        QJsonArray blocks;
        for (const QJsonValue &block : record.value(u"blocks"_s).toArray()) {
            QJsonObject item = block.toObject();
            // Of a block's members only rowVersion is dropped. The rest, its id included, must
            // come back, or the payload would not match.
            item.remove(u"rowVersion"_s);
            blocks.append(item);
        }
        expected.insert(u"blocks"_s, blocks);
        QCOMPARE(contentPayload(pageFields(), values), expected);

        // Edits land in the same map.
        fields->input(u"title"_s)->textField()->setText(u"دربارهٔ تاروان"_s);
        // Chips are indexed from zero, so at(2) is the third one, and the payload below holds 3
        // for it.
        fields->input(u"status"_s)->chips().at(2)->click();
        fields->input(u"menuOrder"_s)->textField()->setText(u""_s);
        const QJsonObject edited = contentPayload(pageFields(), values);
        QCOMPARE(edited.value(u"title"_s), QJsonValue(u"دربارهٔ تاروان"_s));
        QCOMPARE(edited.value(u"status"_s), QJsonValue(3));
        // An emptied number falls back to its default.
        QCOMPARE(edited.value(u"menuOrder"_s), QJsonValue(0));
    }

    void emptyFormValidation()
    {
        // The map starts empty, so what validation sees is just what the inputs put there when
        // they were built. One validate() call marks all the failing fields, not only the first.
        signIn();
        ValueMap values;
        ContentFields *fields = form(pageFields(), values);
        QVERIFY(!fields->validate());
        QCOMPARE(fields->input(u"title"_s)->errorText(), u"این فیلد الزامی است."_s);
        QCOMPARE(fields->input(u"slug"_s)->errorText(), u"این فیلد الزامی است."_s);
        QCOMPARE(fields->input(u"blocks"_s)->collection()->errorText(), u"حداقل یک مورد اضافه کنید."_s);
        // Nothing was chosen here, yet the field passes, because its default is already in the
        // map. ownerChangeDisablesEverything() reads that default as 1.
        QCOMPARE(fields->input(u"layoutType"_s)->errorText(), QString());
        // Inputs put their defaults in at once: bool false, the others none.
        QCOMPARE(values.value(u"showInMenu"_s).toJson(), QJsonValue(false));
        // A bool field may bring a default of its own: this one starts true where showInMenu
        // starts false.
        QCOMPARE(values.value(u"isActive"_s).toJson(), QJsonValue(true));
        // The key is present and holds null, so an input without a default still leaves its mark
        // in the map.
        QVERIFY(values.contains(u"seoTitle"_s));
        QVERIFY(values.value(u"seoTitle"_s).isNull());
        // Filling in defaults and validating are not edits by the user, so neither may report a
        // change.
        QCOMPARE(m_changes, 0);
    }

    void blockTypes_data()
    {
        // A block without a type must behave like type 1 and show the HTML content.
        QTest::addColumn<QJsonValue>("blockType");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << QJsonValue() << u"htmlContent"_s;
        QTest::newRow("editor") << QJsonValue(1) << u"htmlContent"_s;
        QTest::newRow("form") << QJsonValue(2) << u"dynamicFormId"_s;
        QTest::newRow("survey") << QJsonValue(3) << u"surveyId"_s;
    }

    void blockTypes()
    {
        QFETCH(QJsonValue, blockType);
        QFETCH(QString, shown);
        signIn();
        // Relies on the blocks collection being the last field of the page. A field added after it
        // would make this list the wrong one.
        const QList<ContentField> blockFields = pageFields().last().fields;
        ValueMap values;
        // In the "none" row the key is left out altogether, so the form is built over a map that
        // has no block type at all.
        if (!blockType.isNull())
            values.insert(u"blockType"_s, ContentValue(blockType));
        ContentFields *fields = form(blockFields, values);
        // input() gives null for a field that is not shown, so exactly one of the three may be
        // found.
        for (const QString &key : {u"htmlContent"_s, u"dynamicFormId"_s, u"surveyId"_s})
            QCOMPARE(fields->input(key) != nullptr, key == shown);
        // Choosing another type shows its field at once.
        fields->input(u"blockType"_s)->chips().at(2)->click();
        QVERIFY(fields->input(u"surveyId"_s));
        QVERIFY(!fields->input(u"htmlContent"_s));
        // In the "survey" row the third chip is already the chosen one, and its click is still
        // expected to count as one change.
        QCOMPARE(m_changes, 1);
    }

    void lockedResultBasis()
    {
        signIn();
        // The lock is a member of the record, not a field of the form, so the inputs have to read
        // it from the map. It closes the result basis and the survey and leaves the title open.
        ValueMap values = ValueMap::fromJson(object(R"({"resultBasisLocked": true})"));
        ContentFields *fields = form({field(u"resultBasis"_s, u"choice"_s), lookupField(u"surveyId"_s, admin_console::lookups::surveys),
                                      field(u"title"_s, u"text"_s)},
                                     values);
        QVERIFY(!fields->input(u"resultBasis"_s)->isActive());
        QVERIFY(!fields->input(u"surveyId"_s)->isActive());
        QVERIFY(!fields->input(u"surveyId"_s)->pickButton()->isEnabled());
        QVERIFY(fields->input(u"title"_s)->isActive());
    }

    void changesReported()
    {
        signIn();
        // Both plugs answer at once without opening a window, so the image and corporate picks
        // below need no scripted dialog. The lookup pick does need one.
        setContentFormPlugs({.chooseImage = [](QWidget *, PortalClient *) -> QCoro::Task<std::optional<QString>> {
                                 co_return u"/files/cms/2030/kit.jpg"_s;
                             },
                             .chooseCorporateRecord = [](QWidget *, PortalClient *, QString, QString)
                                 -> QCoro::Task<std::optional<QJsonObject>> {
                                 co_return QJsonObject{{u"id"_s, 12}, {u"name"_s, u"مینا کاظمی"_s}};
                             }});
        ValueMap values;
        ContentFields *fields = form({field(u"flag"_s, u"bool"_s), field(u"kind"_s, u"choice"_s), field(u"name"_s, u"text"_s),
                                      lookupField(u"formId"_s, admin_console::lookups::dynamicForms), field(u"url"_s, u"image"_s),
                                      field(u"shareholderId"_s, u"corporate:people"_s)},
                                     values);
        typeText(fields->input(u"name"_s)->textField()->lineEdit(), u"نام"_s);
        QCOMPARE(values.value(u"name"_s).toJson(), QJsonValue(u"نام"_s));
        // Typing reaches the map at once but is not reported. From here the count goes up by one
        // for each action: the toggle makes it 1, the lookup 2, the image 3, the corporate pick 4
        // and the clearing 5.
        QCOMPARE(m_changes, 0);
        QTest::mouseClick(fields->input(u"flag"_s)->option(), Qt::LeftButton);
        QCOMPARE(m_changes, 1);
        QCOMPARE(values.value(u"flag"_s).toJson(), QJsonValue(true));

        // The answer has to be waiting before choose() opens its dialog. Rows count from one: 2
        // takes the second row, just as 1 takes the single row offered in lookupFailures().
        m_dialogs->answer(2);
        test::await(fields->input(u"formId"_s)->choose());
        QCOMPARE(m_changes, 2);
        QCOMPARE(values.value(u"formId"_s).toJson(), QJsonValue(82));
        // The button shows the label and the id in Persian digits, while the map holds the plain
        // number 82.
        QCOMPARE(fields->input(u"formId"_s)->pickButton()->text(), u"formId • ۸۲"_s);
        QCOMPARE(readQuery(u"DynamicForm/GetAllLookup"_s), u"pageIndex=0&pageCount=100"_s);

        test::await(fields->input(u"url"_s)->pickImage());
        QCOMPARE(m_changes, 3);
        QCOMPARE(values.value(u"url"_s).toJson(), QJsonValue(u"/files/cms/2030/kit.jpg"_s));
        // The picked address goes into the text field as well as the map, so the two cannot
        // disagree after a pick.
        QCOMPARE(fields->input(u"url"_s)->textField()->text(), u"/files/cms/2030/kit.jpg"_s);

        test::await(fields->input(u"shareholderId"_s)->pickCorporateRecord());
        QCOMPARE(m_changes, 4);
        // One pick writes two entries: the id under the field's key, and the name under that key
        // with "Label" added, which gives the button its caption.
        QCOMPARE(values.value(u"shareholderId"_s).toJson(), QJsonValue(12));
        QCOMPARE(values.value(u"shareholderIdLabel"_s).toJson(), QJsonValue(u"مینا کاظمی"_s));
        QCOMPARE(fields->input(u"shareholderId"_s)->pickButton()->text(), u"shareholderId • مینا کاظمی"_s);
        // Clearing sends none and keeps the caption.
        fields->input(u"shareholderId"_s)->clearButton()->click();
        QCOMPARE(m_changes, 5);
        QVERIFY(values.value(u"shareholderId"_s).isNull());
        QCOMPARE(values.value(u"shareholderIdLabel"_s).toJson(), QJsonValue(u"مینا کاظمی"_s));
        // A cleared field is sent as an explicit null instead of being left out. The caption entry
        // stays behind in the map because no field describes it.
        QCOMPARE(contentPayload({field(u"shareholderId"_s, u"corporate:people"_s)}, values),
                 QJsonObject({{u"shareholderId"_s, QJsonValue()}}));
    }

    void lookups_data()
    {
        // The column carries a pointer to the list, which works through the metatype declared at
        // the top.
        QTest::addColumn<const ContentLookup *>("list");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QJsonValue>("picked");
        // This list is asked for without any paging parameters, unlike the surveys, which ask for
        // the first hundred rows.
        QTest::newRow("upcoming matches") << &admin_console::lookups::upcomingMatches << QString() << QJsonValue(9102);
        QTest::newRow("surveys") << &admin_console::lookups::surveys << u"pageIndex=0&pageCount=100"_s << QJsonValue(42);
    }

    void lookups()
    {
        QFETCH(const ContentLookup *, list);
        QFETCH(QString, query);
        QFETCH(QJsonValue, picked);
        signIn();
        ValueMap values;
        ContentFields *fields = form({lookupField(u"choice"_s, *list, true)}, values);
        // A required lookup with nothing chosen is refused, and its message must be visible in the
        // form, not only stored. After the pick the same check passes.
        QVERIFY(!fields->validate());
        QCOMPARE(fields->findChild<ErrorFeedback *>()->message(), u"انتخاب کنید"_s);
        m_dialogs->answer(2);
        test::await(fields->input(u"choice"_s)->choose());
        QCOMPARE(values.value(u"choice"_s).toJson(), picked);
        QCOMPARE(readQuery(list->list.actionText()), query);
        QCOMPARE(m_dialogs->requests.last().kind, u"show"_s);
        QVERIFY(fields->validate());
    }

    // Choosing a handler fills a second field too: the picked row also sets the platform. Both
    // fields must therefore be in the form for the effect to be seen.
    void botHandlerWritesPlatform()
    {
        signIn();
        ValueMap values;
        ContentFields *fields = form({field(u"platform"_s, u"text"_s), lookupField(u"handler"_s, admin_console::lookups::botHandlers)},
                                     values);
        // Kept only to compare addresses. The input is replaced during the pick, so this pointer
        // must not be dereferenced afterwards.
        ContentInput *before = fields->input(u"platform"_s);
        m_dialogs->answer(2);
        test::await(fields->input(u"handler"_s)->choose());
        QCOMPARE(values.value(u"handler"_s).toJson(), QJsonValue(2));
        QCOMPARE(values.value(u"platform"_s).toJson(), QJsonValue(u"bale"_s));
        // The platform input is a new one that shows the new value.
        QVERIFY(fields->input(u"platform"_s) != before);
        QCOMPARE(fields->input(u"platform"_s)->textField()->text(), u"bale"_s);
    }

    void lookupFailures()
    {
        signIn();
        ValueMap values;
        ContentFields *fields = form({lookupField(u"formId"_s, admin_console::lookups::dynamicForms), field(u"title"_s, u"text"_s)}, values);
        SnackBarHost *snacks = SnackBarHost::find(fields);
        const QString path = PortalFixture::api(u"DynamicForm/GetAllLookup"_s);
        // Two ways to fail with the same message: a server error, and a list in which one entry is
        // not an object. Such an entry spoils the whole list, while a row with an unusable id,
        // tried further down, is merely skipped.
        for (const DevReply &reply : {DevReply::empty(500), DevReply::json(QJsonObject{{u"items"_s, QJsonArray{QJsonObject{}, 2}}})}) {
            m_fixture->server.replyOnce("GET", path, reply);
            test::await(fields->input(u"formId"_s)->choose());
            QCOMPARE(snacks->message(), u"فهرست انتخاب دریافت نشد."_s);
            // Clears the message so that the second round cannot pass on the text left by the
            // first.
            snacks->dismiss();
        }
        // Neither failure may open a selection dialog, since there is nothing to choose from.
        QVERIFY(m_dialogs->requests.isEmpty());
        // Rows without a whole-number id are not offered.
        m_fixture->server.replyOnce("GET", path, DevReply::json(QJsonArray{QJsonObject{{u"id"_s, 7.5}, {u"title"_s, u"x"_s}},
                                                                           QJsonObject{{u"id"_s, u"8"_s}},
                                                                           QJsonObject{{u"id"_s, 9}, {u"title"_s, u"نه"_s}}}));
        // Of the ids 7.5, "8" and 9 only the last is a whole number, so a single row is offered
        // and the first answer must give 9.
        m_dialogs->answer(1);
        test::await(fields->input(u"formId"_s)->choose());
        QCOMPARE(values.value(u"formId"_s).toJson(), QJsonValue(9));
        // A lookup that never answers leaves the form usable.
        m_fixture->server.replyOnce("GET", path, DevReply::json(QJsonArray()).withGate(u"never"_s));
        // Started but not awaited: the reply is held behind the gate, and awaiting it here would
        // block the test before it could use the form.
        auto waiting = test::start(fields->input(u"formId"_s)->choose());
        // Counts the two failed reads, the filtered one and this one. Waiting for the fourth makes
        // sure the lookup is really in flight before the form is tried.
        KORVATH_TRY_COMPARE(m_fixture->server.requestCount(path), 4);
        typeText(fields->input(u"title"_s)->textField()->lineEdit(), u"ب"_s);
        QCOMPARE(values.value(u"title"_s).toJson(), QJsonValue(u"ب"_s));
        QVERIFY(fields->input(u"formId"_s)->pickButton()->isEnabled());
        // The gate is opened and the task finished before the test ends, so no coroutine is left
        // running over a form that cleanup() destroys.
        m_fixture->server.releaseGate(u"never"_s);
        waiting.result();
    }

    void lookupWithoutItsList()
    {
        // A lookup asks only the list it holds: without one it fails as a failed read does,
        // and nothing is sent.
        signIn();
        ValueMap values;
        // field() leaves the list pointer unset, which is the case under test: the kind says
        // lookup, but there is no list behind it.
        ContentFields *fields = form({field(u"formId"_s, u"lookup"_s)}, values);
        test::await(fields->input(u"formId"_s)->choose());
        QCOMPARE(SnackBarHost::find(fields)->message(), u"فهرست انتخاب دریافت نشد."_s);
        QVERIFY(m_dialogs->requests.isEmpty());
        namespace lookups = admin_console::lookups;
        // The kind alone must not lead to some default list, so each of the four lists is checked
        // for having received no request.
        for (const ContentLookup *list : {&lookups::upcomingMatches, &lookups::dynamicForms, &lookups::surveys, &lookups::botHandlers})
            QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(list->list.actionText())), 0);
    }

    void imageWithoutMediaPermission_data()
    {
        QTest::addColumn<QSet<qint64>>("permissions");
        QTest::addColumn<bool>("plug");
        QTest::addColumn<bool>("enabled");
        // Either 1012 or 1011 is enough to enable the button, and 1030 is not. The last row has no
        // picker installed, which disables the button whatever the permissions.
        QTest::newRow("no media permission") << QSet<qint64>{1078, 1030} << true << false;
        QTest::newRow("upload") << QSet<qint64>{1078, 1012} << true << true;
        QTest::newRow("browse") << QSet<qint64>{1078, 1011} << true << true;
        QTest::newRow("no picker installed") << QSet<qint64>{1000} << false << false;
    }

    void imageWithoutMediaPermission()
    {
        QFETCH(QSet<qint64>, permissions);
        QFETCH(bool, plug);
        QFETCH(bool, enabled);
        signIn(permissions);
        if (plug)
            setContentFormPlugs({.chooseImage = [](QWidget *, PortalClient *) -> QCoro::Task<std::optional<QString>> {
                co_return std::nullopt;
            }});
        ValueMap values = ValueMap::fromJson(object(R"({"url": "/files/cms/slider/kit.jpg"})"));
        ContentFields *fields = form({field(u"url"_s, u"image"_s, true)}, values);
        ContentInput *input = fields->input(u"url"_s);
        QCOMPARE(input->pickButton()->isEnabled(), enabled);
        // The note appears only when no picker is installed. A missing permission disables the
        // button without a note.
        QCOMPARE(input->note() != nullptr, !plug);
        // isVisibleTo() asks whether the preview would show inside its input, so the answer does
        // not depend on the state of the window around it.
        QVERIFY(input->preview()->isVisibleTo(input));
        // A stored address satisfies the required field even when this user cannot pick a new one.
        // Emptying the text below makes it fail.
        QVERIFY(fields->validate());
        input->textField()->setText(QString());
        QVERIFY(!fields->validate());
        QCOMPARE(input->errorText(), u"تصویر انتخاب کنید"_s);
    }

    // A picture field that shows no picture any more lets its preview's download go.
    void clearedImageLetsItsPreviewGo()
    {
        signIn({1078, 1011});
        devserver::DevServer &server = m_fixture->server;
        // The picture arrives in small pieces, so its download is still running when the field is
        // cleared. A reply sent whole could be finished before that.
        server.reply("GET", u"/media/cms"_s,
                     DevReply::raw(200, devserver::samplePicture(u"kit"_s, 200), "image/jpeg").withTrickle(50));
        ValueMap values = ValueMap::fromJson(object(R"({"url": "/files/cms/slider/kit.jpg"})"));
        ContentInput *input = form({field(u"url"_s, u"image"_s, true)}, values)->input(u"url"_s);
        // Waits for the first piece; clearing earlier could come before the download had begun and
        // would prove nothing.
        KORVATH_TRY_VERIFY(server.trickledPieces() > 0);
        // The count is taken just before clearing, so the one further closed connection expected
        // below belongs to the dropped preview.
        const int closed = server.closedConnectionCount();
        input->textField()->setText(QString());
        QVERIFY(!input->preview()->isVisibleTo(input));
        KORVATH_TRY_COMPARE(server.closedConnectionCount(), closed + 1);
        // Dropping the download must not lead to a second try.
        QCOMPARE(server.requestCount(u"/media/cms"_s), 1);
    }

    void richEditorPlug()
    {
        signIn({1078, 1011});
        // Holds a script element and more than thirty thousand characters, so stripping, cleaning
        // or cutting anywhere on the way would show as a difference.
        const QString hostile = u"<p>سلام</p><script>alert(1)</script>"_s + QString(30001, u'x');
        ValueMap values = ValueMap::fromJson(QJsonObject{{u"htmlContent"_s, hostile}});
        // Without an editor the content stays exactly as loaded.
        {
            ContentFields *fields = form({field(u"htmlContent"_s, u"rich"_s)}, values);
            QVERIFY(fields->input(u"htmlContent"_s)->note());
            QVERIFY(!fields->input(u"htmlContent"_s)->richEditor());
            QCOMPARE(values.value(u"htmlContent"_s).toJson(), QJsonValue(hostile));
            fields->deleteLater();
        }
        // The plug below captures this by reference and fills it when the form is built, so it has
        // to be declared before the plug and outlive the form's construction.
        RichEditorRequest seen;
        setContentFormPlugs({.richEditor = [&seen](const RichEditorRequest &request) -> QWidget * {
            seen = request;
            auto *editor = new QPlainTextEdit(request.html);
            // onHtml is copied into the connection because the request is only a reference, which
            // need not outlive the plug's call. With the editor as context, the connection ends
            // together with it.
            QObject::connect(editor, &QPlainTextEdit::textChanged, editor,
                             [editor, onHtml = request.onHtml] { onHtml(u"<p>"_s + editor->toPlainText() + u"</p>"_s); });
            return editor;
        }});
        ContentFields *fields = form({field(u"htmlContent"_s, u"rich"_s)}, values);
        // The user signed in here holds 1011, one of the two permissions that also enable the
        // image picker.
        QVERIFY(seen.allowImages);
        QCOMPARE(seen.html, hostile);
        auto *editor = qobject_cast<QPlainTextEdit *>(fields->input(u"htmlContent"_s)->richEditor());
        editor->setPlainText(u"متن تازه"_s);
        QCOMPARE(values.value(u"htmlContent"_s).toJson(), QJsonValue(u"<p>متن تازه</p>"_s));
        // Edits in the rich editor go to the map unreported, in the same way as typed text.
        QCOMPARE(m_changes, 0);
    }

    void ownerChangeDisablesEverything()
    {
        signIn();
        ValueMap values;
        ContentFields *fields = form(pageFields(), values);
        QVERIFY(fields->input(u"title"_s)->textField()->isEnabled());
        // Signs in again with the same permissions, so the form must close because the session
        // changed and not because a right was lost.
        m_fixture->signIn({1000});
        for (ContentInput *input : fields->inputs())
            QVERIFY2(!input->isActive(), qPrintable(input->field().key));
        QVERIFY(!fields->input(u"title"_s)->textField()->isEnabled());
        QVERIFY(!fields->input(u"showInMenu"_s)->option()->isEnabled());
        QVERIFY(!fields->input(u"blocks"_s)->collection()->addButton()->isEnabled());
        // A click on a disabled chip does nothing, so the map keeps the default of 1.
        fields->input(u"layoutType"_s)->chips().at(1)->click();
        QCOMPARE(values.value(u"layoutType"_s).toJson(), QJsonValue(1));
    }

    void numericTyping()
    {
        signIn();
        ValueMap values;
        ContentFields *fields = form({field(u"amount"_s, u"money"_s), field(u"count"_s, u"number"_s),
                                      ContentField{.key = u"code"_s, .label = u"c"_s, .kind = u"digits"_s, .maxLength = 5}},
                                     values);
        QLineEdit *amount = fields->input(u"amount"_s)->textField()->lineEdit();
        // Persian digits are taken and stored as ASCII ones, while letters and the minus sign are
        // refused. Money stays text in the map, "5", whereas the number field below stores the
        // number 42.
        typeText(amount, u"۵"_s);
        typeText(amount, u"a-"_s);
        QCOMPARE(amount->text(), u"5"_s);
        QCOMPARE(values.value(u"amount"_s).toJson(), QJsonValue(u"5"_s));
        typeText(fields->input(u"count"_s)->textField()->lineEdit(), u"۴۲"_s);
        QCOMPARE(values.value(u"count"_s).toJson(), QJsonValue(42));
        fields->input(u"count"_s)->textField()->lineEdit()->clear();
        // Emptying the field leaves null in the map, not zero. A default for an emptied number
        // comes in only when the payload is built, as pageRecordRoundTrip() shows.
        QVERIFY(values.value(u"count"_s).isNull());
        // A paste beyond the limit is cut.
        QLineEdit *code = fields->input(u"code"_s)->textField()->lineEdit();
        // insert() puts in seven characters in one step, as a paste does, and only the first five
        // are kept.
        code->insert(u"1234567"_s);
        QCOMPARE(code->text(), u"12345"_s);
    }

    // Digits too many for a number the form can send are refused where they were typed,
    // never sent as the field's default.
    void numberThatDoesNotFit()
    {
        signIn();
        const QList<ContentField> &questionFields = SurveyQuestionsPage::questionsField().fields;
        // The question's text is filled in so that the order is the only thing left for validation
        // to refuse.
        ValueMap values = ValueMap::fromJson(QJsonObject{{u"questionText"_s, u"پرسش"_s}});
        ContentFields *fields = form(questionFields, values);
        ContentInput *order = fields->input(u"order"_s);
        order->textField()->lineEdit()->clear();
        // Twenty digits, about 1.2 × 10^19, are more than a signed 64-bit integer can hold, whose
        // limit is about 9.2 × 10^18. The text must still stand as typed, so that the user sees
        // what was refused.
        typeText(order->textField()->lineEdit(), u"۱۲۳۴۵۶۷۸۹۰۱۲۳۴۵۶۷۸۹۰"_s);
        QCOMPARE(order->textField()->text(), u"12345678901234567890"_s);
        QVERIFY(!fields->validate());
        QCOMPARE(order->errorText(), u"مقدار معتبر وارد کنید."_s);
        // Shortened to a number that fits, it goes as typed.
        order->textField()->lineEdit()->setText(u"9007199254740991"_s);
        QVERIFY(fields->validate());
        // This is 2^53 − 1, up to which a double holds each whole number exactly. The comparison
        // shows that no digit is lost on the way to the payload.
        QCOMPARE(contentPayload(questionFields, values).value(u"order"_s), QJsonValue(qint64(9007199254740991)));
    }

    // A stored text longer than its field allows is shown whole and said to be so; edits may
    // shorten it but never lengthen it, and the map holds what is shown.
    void storedTextPastItsLimit_data()
    {
        // The two kinds use different editors, a line edit and a text edit, and the limit must
        // work the same in both.
        QTest::addColumn<QString>("kind");
        QTest::newRow("one line") << u"text"_s;
        QTest::newRow("several lines") << u"long"_s;
    }

    void storedTextPastItsLimit()
    {
        QFETCH(QString, kind);
        signIn();
        // Thirteen characters against a limit of six; the first six are the first word, which is
        // what remains at the end.
        const QString stored = u"تاروان قهرمان"_s;
        ValueMap values = ValueMap::fromJson(QJsonObject{{u"title"_s, stored}});
        ContentFields *fields = form({ContentField{.key = u"title"_s, .label = u"عنوان"_s, .kind = kind, .maxLength = 6}}, values);
        ContentInput *input = fields->input(u"title"_s);
        FormTextField *text = input->textField();
        // The common input widget is used instead of lineEdit(), because the same key presses must
        // also reach the editor of the "long" row.
        QWidget *editor = text->input();
        QCOMPARE(text->text(), stored);
        QVERIFY(!input->overLimitNote()->isHidden());
        QCOMPARE(input->overLimitNote()->text(), u"این متن از سقف ۶ نویسه بلندتر است."_s);
        // Moves the cursor to the end in either editor, so that the letters and backspaces that
        // follow work on the tail of the text.
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        typeText(editor, u"ی"_s);
        QCOMPARE(text->text(), stored);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QCOMPARE(text->text(), stored.chopped(1));
        QCOMPARE(values.value(u"title"_s).toJson(), QJsonValue(stored.chopped(1)));
        // At twelve characters the text is still above six, so the letter is refused even though
        // the text was longer a moment ago.
        typeText(editor, u"ن"_s);
        QCOMPARE(text->text(), stored.chopped(1));
        while (text->text().size() > 6)
            QTest::keyClick(editor, Qt::Key_Backspace);
        // The note goes once the text is down to exactly six, and the limit still holds there: the
        // next letter is refused.
        QVERIFY(input->overLimitNote()->isHidden());
        typeText(editor, u"ی"_s);
        QCOMPARE(text->text(), stored.first(6));
        QCOMPARE(values.value(u"title"_s).toJson(), QJsonValue(stored.first(6)));
    }

    void wrongTypes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("message");
        // Values of the wrong JSON type for each kind. Kinds that are chosen from a list ask for a
        // choice, the others for a valid value.
        QTest::newRow("choice as text") << u"choice"_s << QJsonValue(u"2"_s) << u"انتخاب کنید"_s;
        QTest::newRow("lines as object") << u"lines"_s << QJsonValue(QJsonObject{{u"a"_s, 1}}) << u"مقدار معتبر وارد کنید."_s;
        QTest::newRow("lookup fraction") << u"lookup"_s << QJsonValue(7.5) << u"انتخاب کنید"_s;
        QTest::newRow("number as text") << u"number"_s << QJsonValue(u"12"_s) << u"مقدار معتبر وارد کنید."_s;
        QTest::newRow("object as list") << u"object"_s << QJsonValue(QJsonArray{1}) << u"مقدار معتبر وارد کنید."_s;
        QTest::newRow("collection as text") << u"collection"_s << QJsonValue(u"x"_s) << u"مقدار معتبر وارد کنید."_s;
        QTest::newRow("date as number") << u"date"_s << QJsonValue(5) << u"مقدار معتبر وارد کنید."_s;
    }

    void wrongTypes()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonValue, value);
        QFETCH(QString, message);
        signIn();
        ContentField described = field(u"value"_s, kind);
        // Set for all rows, though only the choice row has a use for it. There the text "2" must
        // not be matched with the number 2.
        described.choices = {{1, u"یک"_s}, {2, u"دو"_s}};
        ValueMap values = ValueMap::fromJson(QJsonObject{{u"value"_s, value}});
        ContentFields *fields = form({described}, values);
        QVERIFY(!fields->validate());
        QCOMPARE(fields->input(u"value"_s)->errorText(), message);
        // Shown or refused, never converted.
        QCOMPARE(values.value(u"value"_s).toJson(), value);
        // For the choice row this shows that no chip stands for the refused value. A kind without
        // chips gives the loop nothing to check.
        for (Chip *chip : fields->input(u"value"_s)->chips())
            QVERIFY(!chip->isChecked());
    }

    void collectionEditing()
    {
        signIn();
        // The limit of three is what the add button is tested against later on. The text has to be
        // filled in, and the bool shows how a new item gets its default.
        ContentField options{.key = u"options"_s, .label = u"گزینه‌ها"_s, .kind = u"collection"_s, .required = true, .maxItems = 3,
                             .fields = {{.key = u"optionText"_s, .label = u"متن"_s, .required = true},
                                        {.key = u"isCorrect"_s, .label = u"درست"_s, .kind = u"bool"_s}}};
        ValueMap values;
        ContentFields *fields = form({options}, values);
        ContentCollection *collection = fields->input(u"options"_s)->collection();
        QVERIFY(!fields->validate());

        // A new item accepted without changes is refused by its own required field; filled it is
        // appended with its defaults and no id.
        auto adding = test::start(collection->edit(std::nullopt));
        // The item's page and the form inside it may appear later than the call, so each is waited
        // for before it is used.
        KORVATH_TRY_VERIFY(qobject_cast<CollectionForm *>(m_navigator->top()));
        auto *itemForm = qobject_cast<CollectionForm *>(m_navigator->top());
        KORVATH_TRY_VERIFY(itemForm->form());
        itemForm->submit();
        // The page is still on top, which is how a refused submit shows: the item is not accepted
        // and the editor stays open.
        QCOMPARE(m_navigator->top(), itemForm);
        itemForm->form()->input(u"optionText"_s)->textField()->setText(u"الف"_s);
        itemForm->submit();
        adding.result();
        // The untouched bool is present as false, and the item carries no id because it has never
        // been stored.
        QCOMPARE(collection->items().toJson(), QJsonArray({QJsonObject{{u"optionText"_s, u"الف"_s}, {u"isCorrect"_s, false}}}));
        QVERIFY(fields->validate());

        // The list is replaced in the map behind the form's back, so the form is built again below
        // in order to show it.
        values.insert(u"options"_s, ContentValue(QJsonValue(QJsonArray{QJsonObject{{u"optionText"_s, u"الف"_s}},
                                                                        QJsonObject{{u"id"_s, 4}},
                                                                        QJsonObject{{u"optionText"_s, u"ج"_s}}})));
        fields->deleteLater();
        fields = form({options}, values);
        collection = fields->input(u"options"_s)->collection();
        // An item without a text gets a caption from its position, counted from one.
        QCOMPARE(collection->cardTitles().at(1)->text(), u"بخش ۲"_s);
        // Three items are the maximum, so none can be added, and the first item has nowhere higher
        // to go.
        QVERIFY(!collection->addButton()->isEnabled());
        QVERIFY(!collection->upButtons().first()->isEnabled());

        // Moving the third up reorders the payload.
        collection->upButtons().at(2)->click();
        // The items were الف, the one with id 4, and ج. Moving the third up swaps the last two, so
        // ج lands at index 1 with order 1: order counts from zero and is written from the
        // position.
        const QJsonArray moved = contentPayload({options}, values).value(u"options"_s).toArray();
        QCOMPARE(moved.at(1).toObject().value(u"optionText"_s), QJsonValue(u"ج"_s));
        QCOMPARE(moved.at(1).toObject().value(u"order"_s), QJsonValue(1));
        QCOMPARE(moved.at(2).toObject().value(u"id"_s), QJsonValue(4));

        // Cancelling an edit leaves the item as it was.
        const QJsonArray before = collection->items().toJson();
        auto editing = test::start(collection->edit(0));
        KORVATH_TRY_VERIFY(qobject_cast<CollectionForm *>(m_navigator->top()));
        itemForm = qobject_cast<CollectionForm *>(m_navigator->top());
        KORVATH_TRY_VERIFY(itemForm->form());
        // The change is made in the item's form only. Cancelling must drop it, so nothing may
        // reach the collection before a submit.
        itemForm->form()->input(u"optionText"_s)->textField()->setText(u"تغییر"_s);
        itemForm->cancelButton()->click();
        editing.result();
        QCOMPARE(collection->items().toJson(), before);

        // Removing frees a place at once.
        collection->removeButtons().first()->click();
        // Two of three places are taken now, and the add button must follow without the form being
        // built again.
        QCOMPARE(collection->items().size(), 2);
        QVERIFY(collection->addButton()->isEnabled());
    }

    void collectionCaptions()
    {
        signIn();
        setContentFormPlugs({.chooseCorporateRecord = [](QWidget *, PortalClient *, QString, QString)
                                 -> QCoro::Task<std::optional<QJsonObject>> {
            // Here the name sits in a nested object under "title", where changesReported() had it
            // at the top under "name". The caption has to be found in both shapes.
            co_return QJsonObject{{u"id"_s, 30}, {u"data"_s, QJsonObject{{u"title"_s, u"رضا نادری"_s}}}};
        }});
        ContentField holders{.key = u"holders"_s, .label = u"سهامداران"_s, .kind = u"collection"_s,
                             .fields = {field(u"shareholderId"_s, u"corporate:people"_s), field(u"shares"_s, u"number"_s)}};
        ValueMap values = ValueMap::fromJson(object(R"({"holders": [{}, {}, {}]})"));
        ContentFields *fields = form({holders}, values);
        ContentCollection *collection = fields->input(u"holders"_s)->collection();
        // Nothing has been chosen yet, so the third card goes by its position.
        QCOMPARE(collection->cardTitles().at(2)->text(), u"بخش ۳"_s);
        auto editing = test::start(collection->edit(2));
        KORVATH_TRY_VERIFY(qobject_cast<CollectionForm *>(m_navigator->top()));
        auto *itemForm = qobject_cast<CollectionForm *>(m_navigator->top());
        KORVATH_TRY_VERIFY(itemForm->form());
        test::await(itemForm->form()->input(u"shareholderId"_s)->pickCorporateRecord());
        itemForm->submitButton()->click();
        editing.result();
        const ValueMap item = *collection->items().at(2).map();
        // Inside a collection the picked name is kept under "_label" for the card, and the field's
        // own caption entry is gone from the stored item.
        QCOMPARE(item.value(u"_label"_s).toJson(), QJsonValue(u"رضا نادری"_s));
        QCOMPARE(item.value(u"shareholderId"_s).toJson(), QJsonValue(30));
        QVERIFY(!item.contains(u"shareholderIdLabel"_s));
        QCOMPARE(collection->cardTitles().at(2)->text(), u"رضا نادری"_s);
        // The caption is for display only and must not be sent with the item.
        QVERIFY(!contentPayload({holders}, values).value(u"holders"_s).toArray().at(2).toObject().contains(u"_label"_s));
    }

    // After a refused save the user fills what was missing: each field's message goes as its
    // value changes, and only that field's.
    void aMessageGoesWithTheValueItWasAbout_data()
    {
        // Each kind has its own wording, and the differences are exact: the corporate message ends
        // with a full stop, the choice message does not.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("a date picked") << u"dateOnly"_s << u"تاریخ را انتخاب کنید."_s;
        QTest::newRow("a counterparty chosen") << u"corporate:people"_s << u"انتخاب کنید."_s;
        QTest::newRow("a text typed") << u"text"_s << u"این فیلد الزامی است."_s;
        QTest::newRow("a chip chosen") << u"choice"_s << u"انتخاب کنید"_s;
    }

    void aMessageGoesWithTheValueItWasAbout()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        signIn();
        setContentFormPlugs(ContentFormPlugs{
            .chooseCorporateRecord = [](QWidget *, PortalClient *, QString, QString) -> QCoro::Task<std::optional<QJsonObject>> {
                co_return QJsonObject{{u"id"_s, 7}, {u"name"_s, u"شرکت نمونه"_s}};
            }});
        ContentField filled = field(u"filled"_s, kind, true);
        filled.choices = {{1, u"یک"_s}, {2, u"دو"_s}};
        ValueMap values;
        // The second required field is never touched. It shows that filling one field leaves the
        // message of the other alone.
        ContentFields *fields = form({filled, field(u"other"_s, u"text"_s, true)}, values);
        ContentInput *input = fields->input(u"filled"_s);
        ContentInput *other = fields->input(u"other"_s);
        // The text of the messages a field shows.
        const auto shown = [](QWidget *within) {
            QStringList texts;
            // Reads what is on display and not only errorText(), because a message could be
            // cleared in the input and still be visible on the screen.
            for (const TextBlock *block : within->findChildren<TextBlock *>()) {
                if (block->isVisibleTo(within) && !block->text().isEmpty())
                    texts.append(block->text());
            }
            return texts;
        };
        QVERIFY(!fields->validate());
        QCOMPARE(input->errorText(), message);
        QVERIFY(shown(input).contains(message));

        // Each kind is filled through its own control, since it is the control's change that has
        // to remove the message.
        if (kind == u"dateOnly"_s)
            input->dateField()->setText(u"2025-03-21T00:00:00.000Z"_s);
        else if (kind == u"text"_s)
            typeText(input->textField()->lineEdit(), u"الف"_s);
        else if (kind == u"choice"_s)
            input->chips().at(1)->click();
        else
            test::await(input->pickCorporateRecord());
        QCOMPARE(input->errorText(), QString());
        QVERIFY2(!shown(input).contains(message), qPrintable(shown(input).join(u" | "_s)));
        // The date field keeps an error text of its own, which must go along with the input's.
        if (input->dateField())
            QCOMPARE(input->dateField()->errorText(), QString());
        // The field left as it was keeps its message.
        QCOMPARE(other->errorText(), u"این فیلد الزامی است."_s);
        QVERIFY(shown(other).contains(u"این فیلد الزامی است."_s));
        // What was filled now passes.
        QVERIFY(!fields->validate());
        QCOMPARE(input->errorText(), QString());
        // The form still fails, but only because of the untouched field, so that is now the first
        // invalid one.
        QCOMPARE(fields->firstInvalid(), other);
    }

    void corporatePickerNotInstalled()
    {
        signIn();
        ValueMap values;
        ContentFields *fields = form({field(u"personId"_s, u"corporate:people"_s, true)}, values);
        QString shown;
        bool notice = false;
        // Runs when the sheet is shown and notes what is needed while the sheet exists. It writes
        // to locals of this test, so the pick is awaited before they are read.
        m_dialogs->onShow = [&](QDialog *sheet) {
            shown = sheet->windowTitle();
            notice = sheet->findChild<PortalNotice *>() != nullptr;
        };
        test::await(fields->input(u"personId"_s)->pickCorporateRecord());
        QCOMPARE(shown, u"personId"_s);
        QVERIFY(notice);
        // Without a picker the sheet only informs: no value is written, no change is reported, and
        // the required field is still refused.
        QVERIFY(values.value(u"personId"_s).isNull());
        QCOMPARE(m_changes, 0);
        QVERIFY(!fields->validate());
        QCOMPARE(fields->input(u"personId"_s)->errorText(), u"انتخاب کنید."_s);
    }
};

// The include that follows brings in the meta-object code, which is needed there because the
// Q_OBJECT class is declared in a source file and not in a header.
KORVATH_TEST_MAIN(ContentFormTest)
#include "content_form_test.moc"
