// Unsaved edits: the tracker that keeps a page's mark in step with its form, and every editing
// page of the client walked the way a user leaves it (edited, untouched, after a save) against
// the stand-in's sample content.
#include "account/password_page.h"
#include "account/profile_page.h"
#include "admin_console/admin_notifications_page.h"
#include "admin_console/collection_form.h"
#include "admin_console/content_collection.h"
#include "admin_console/content_edit_page.h"
#include "admin_console/content_resource.h"
#include "admin_console/entry_announcement_editor.h"
#include "admin_console/survey_questions_page.h"
#include "account/account_text_field.h"
#include "core/kit/dialog_service.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/unsaved_edits.h"
#include "editorial/admin_category_editor.h"
#include "editorial/hashtag_editor.h"
#include "editorial/post_editor.h"
#include "news/contact_page.h"
#include "news/native_contact_form.h"
#include "test_main.h"
#include "vantra/vantra_editor_page.h"
#include "vantra/vantra_settings_page.h"

#include "demo_stand_in.h"
#include "portal_fixture.h"
#include "scripted_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;

namespace {

// A small form: a text and a choice, saved as "text|checked".
struct SmallForm
{
    QWidget page;
    QLineEdit *text = new QLineEdit(&page);
    QCheckBox *choice = new QCheckBox(u"انتخاب"_s, &page);
    UnsavedEdits *edits = nullptr;

    explicit SmallForm(bool loaded = true)
    {
        auto *column = new QVBoxLayout(&page);
        column->addWidget(text);
        column->addWidget(choice);
        text->setText(u"نخست"_s);
        edits = new UnsavedEdits(&page, [this, loaded] {
            return loaded ? (text->text() + u'|' + (choice->isChecked() ? u'1' : u'0')).toUtf8() : QByteArray();
        });
    }
    bool marked() const { return PageNavigator::hasUnsavedChanges(&page); }
};

// The first text a user can type into on the page.
QWidget *firstTypingTarget(QWidget *page)
{
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        if (!widget->isVisible() || !widget->isEnabled())
            continue;
        if (auto *line = qobject_cast<QLineEdit *>(widget); line && !line->isReadOnly())
            return line;
        if (auto *plain = qobject_cast<QPlainTextEdit *>(widget); plain && !plain->isReadOnly())
            return plain;
    }
    return nullptr;
}

QAbstractButton *buttonWithText(QWidget *page, const QString &text)
{
    for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && button->text() == text)
            return button;
    }
    return nullptr;
}

// One editing page as a test opens, edits and saves it.
struct UnsavedEditingPage
{
    QWidget *page = nullptr;
    std::function<bool()> ready;                // loaded, its form in place
    std::function<void()> edit;                 // a user's change; none: typing into the first field
    std::function<void()> prepareSave;          // makes the form valid for the server
    QString saveLabel;                          // empty: the page is not saved here
    bool closesOnSave = true;                   // the program closes the page after its save
    std::function<bool()> saved;                // the save is through (pages that stay)
};

} // namespace

class UnsavedEditsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    void init();
    void cleanup();

    void theMarkFollowsTheForm();
    void nothingCountsBeforeTheLoad();
    void comingBackLooksAgain();

    void leavingAnEditingPage_data();
    void leavingAnEditingPage();

private:
    UnsavedEditingPage open(const QString &name);
    void typeInto(QWidget *page);

    std::unique_ptr<PortalFixture> m_portal;
    std::unique_ptr<DemoStandIn> m_standIn;
    std::unique_ptr<ScriptedDialogs> m_scripted;
    std::unique_ptr<PageNavigator> m_shownNavigator;
    PortalFixture *m_fixture = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
    PageNavigator *m_navigator = nullptr;
};

void UnsavedEditsTest::init()
{
    m_portal = std::make_unique<PortalFixture>();
    m_fixture = m_portal.get();
    m_standIn = std::make_unique<DemoStandIn>(*m_fixture);
    m_scripted = std::make_unique<ScriptedDialogs>();
    m_dialogs = m_scripted.get();
    m_shownNavigator = std::make_unique<PageNavigator>();
    m_navigator = m_shownNavigator.get();
    m_navigator->resize(460, 1400);
    m_fixture->signIn({1000});
    auto *root = new QWidget;
    m_navigator->setRoot(root, u"/"_s);
    m_navigator->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_navigator, waitCapMs));
}

void UnsavedEditsTest::cleanup()
{
    m_shownNavigator.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_scripted.reset();
    // The short news leaves the server before it stops; the samples answer until it has.
    m_standIn->vantra.reset();
    m_portal.reset();
    m_standIn.reset();
    m_fixture = nullptr;
}

// Typing marks the page, undoing the typing clears it, a save (reset) makes the new form the
// one to compare with; toggles count like typing.
void UnsavedEditsTest::theMarkFollowsTheForm()
{
    SmallForm form;
    form.page.show();
    QVERIFY(!form.marked());
    // Typed: looked at as the key comes up.
    QTest::keyClicks(form.text, u"y"_s);
    QVERIFY(form.marked());
    QTest::keyClick(form.text, Qt::Key_Backspace);
    QVERIFY(!form.marked());
    // Changed in code: looked at after the round of events.
    form.choice->setChecked(true);
    KORVATH_TRY_VERIFY(form.marked());
    form.edits->reset();
    QVERIFY(!form.marked());
    form.choice->setChecked(false);
    KORVATH_TRY_VERIFY(form.marked());
    // Unseen by any signal, looked at on request.
    form.choice->blockSignals(true);
    form.choice->setChecked(true);
    form.choice->blockSignals(false);
    form.edits->check();
    QVERIFY(!form.marked());
    QCOMPARE(UnsavedEdits::of(&form.page), form.edits);
}

// A page that has not loaded its record has nothing to lose, whatever its fields hold.
void UnsavedEditsTest::nothingCountsBeforeTheLoad()
{
    SmallForm form(false);
    form.page.show();
    QTest::keyClicks(form.text, u"abc"_s);
    form.choice->setChecked(true);
    QTest::qWait(20);
    QVERIFY(!form.marked());
    QVERIFY(!form.edits->differs());
}

// A page whose model another page changed (an item's own form) looks again when it is shown.
void UnsavedEditsTest::comingBackLooksAgain()
{
    QString model = u"a"_s;
    auto *page = new QWidget;
    auto *edits = new UnsavedEdits(page, [&model] { return model.toUtf8(); });
    m_navigator->push(page, u"/list"_s);
    m_navigator->push(new QWidget, u"/item"_s);
    model = u"b"_s;
    QVERIFY(!edits->differs());
    QVERIFY(m_navigator->pop());
    KORVATH_TRY_VERIFY(PageNavigator::hasUnsavedChanges(page));
}

void UnsavedEditsTest::typeInto(QWidget *page)
{
    QWidget *target = firstTypingTarget(page);
    QVERIFY2(target, "the page has no field to type into");
    target->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(target, u"x"_s);
}

UnsavedEditingPage UnsavedEditsTest::open(const QString &name)
{
    PortalClient *client = m_fixture->client.get();
    UnsavedEditingPage editing;
    if (name == u"content edit page"_s) {
        m_fixture->server.reply("GET", PortalFixture::api(u"Slider/Get"_s),
                                DevReply::json(QJsonObject{{u"id"_s, 11}, {u"title"_s, u"اسلاید"_s}, {u"url"_s, u"/files/cms/a.jpg"_s}}));
        m_fixture->server.reply("POST", PortalFixture::api(u"Slider/Update"_s), DevReply::json(true));
        auto *page = new ContentEditPage(client, *contentResource(u"/panel/content/slider"_s), 11);
        editing.page = page;
        editing.ready = [page] { return !page->isLoading() && page->form(); };
        editing.saveLabel = u"ذخیرهٔ تغییرات"_s;
    } else if (name == u"collection item form"_s) {
        auto *page = new CollectionForm(client, u"پرسش"_s, SurveyQuestionsPage::questionsField().fields, ValueMap());
        editing.page = page;
        editing.ready = [page] { return page->form() != nullptr; };
        editing.saveLabel = u"ثبت در فرم"_s;
    } else if (name == u"survey questions"_s) {
        auto *page = new SurveyQuestionsPage(client, 41);
        editing.page = page;
        editing.ready = [page] { return !page->isLoading() && page->collection(); };
        // Moving a question up with the mouse.
        editing.edit = [page] { QTest::mouseClick(page->collection()->upButtons().at(1), Qt::LeftButton); };
        editing.saveLabel = u"ذخیرهٔ پرسش‌ها"_s;
    } else if (name == u"announcement editor"_s) {
        m_fixture->server.reply("POST", PortalFixture::api(u"EntryAnnouncement/Create"_s), DevReply::json(true));
        auto *page = new EntryAnnouncementEditor(client, std::nullopt);
        editing.page = page;
        editing.ready = [] { return true; };
        editing.saveLabel = u"ذخیره"_s;
    } else if (name == u"post editor"_s) {
        m_fixture->server.reply("POST", PortalFixture::api(u"Post/Update"_s), DevReply::json(true));
        const QJsonObject post{{u"id"_s, 7},
                               {u"title"_s, u"بازی امشب"_s},
                               {u"lead"_s, u"پیش از بازی"_s},
                               {u"content"_s, u"<p>متن خبر</p>"_s},
                               {u"imageUrl"_s, u"/files/cms/a.jpg"_s},
                               {u"status"_s, 1},
                               {u"postCategories"_s, QJsonArray{QJsonObject{{u"id"_s, 1}, {u"title"_s, u"تیم"_s}}}},
                               {u"postHashtags"_s, QJsonArray{QJsonObject{{u"id"_s, 101}, {u"title"_s, u"لیگ"_s}}}}};
        auto *page = new PostEditor(client, post);
        editing.page = page;
        editing.ready = [] { return true; };
        editing.saveLabel = u"ذخیرهٔ مطلب"_s;
        // The post editor tells its frame, which closes it; alone here it stays.
        editing.closesOnSave = false;
        editing.saved = [page] { return !page->saving() && page->error().isEmpty(); };
    } else if (name == u"short-news editor"_s) {
        auto *page = new VantraEditorPage(client, std::nullopt);
        editing.page = page;
        editing.ready = [page] { return !page->isLoading() && page->settingsLoaded(); };
        editing.edit = [page] {
            page->textField()->textEdit()->setFocus();
            QTest::keyClicks(page->textField()->textEdit(), u"news"_s);
        };
        editing.saveLabel = u"ذخیره"_s;
    } else if (name == u"short-news settings"_s) {
        auto *page = new VantraSettingsPage(client);
        editing.page = page;
        editing.ready = [page] { return page->maximumField()->isVisible(); };
        editing.edit = [page] {
            QLineEdit *line = page->maximumField()->lineEdit();
            line->setFocus();
            line->selectAll();
            QTest::keyClicks(line, u"250"_s);
        };
        editing.saveLabel = u"ذخیره"_s;
    } else if (name == u"profile page"_s) {
        const QJsonObject profile{{u"userName"_s, u"sara"_s},    {u"displayName"_s, u"سارا"_s},
                                  {u"firstName"_s, u"سارا"_s},  {u"lastName"_s, u"محمدی"_s},
                                  {u"email"_s, u"sara@example.org"_s}, {u"countryCode"_s, u"+98"_s},
                                  {u"mobile"_s, u"09121234567"_s}, {u"nationalCode"_s, u"0012345679"_s},
                                  {u"gender"_s, 0}};
        m_fixture->server.reply("GET", PortalFixture::api(u"Authentication/GetProfile"_s), DevReply::json(profile));
        m_fixture->server.reply("GET", PortalFixture::api(u"Setting/GetPublic"_s),
                                DevReply::json(QJsonObject{{u"requireVerifiedContact"_s, false}}));
        m_fixture->server.reply("POST", PortalFixture::api(u"Authentication/UpdateProfile"_s), DevReply::json(true));
        auto *page = new ProfilePage(client);
        editing.page = page;
        editing.ready = [page] { return page->saveButton()->isVisible() && page->saveButton()->isEnabled(); };
        editing.saveLabel = u"ذخیره مشخصات"_s;
        editing.closesOnSave = false;
        editing.saved = [page] { return page->saveButton()->isEnabled() && page->errorText().isEmpty(); };
    } else if (name == u"password page"_s) {
        auto *page = new PasswordPage(client, false);
        editing.page = page;
        editing.ready = [page] { return page->newField()->isVisible(); };
    } else if (name == u"category editor"_s) {
        auto *page = new AdminCategoryEditor(client, 11, client->currentOwnerKey());
        editing.page = page;
        editing.ready = [page] { return page->ready() && !page->loading(); };
        editing.saveLabel = u"ذخیره دسته‌بندی"_s;
    } else if (name == u"hashtag editor"_s) {
        auto *page = new HashtagEditor(client, std::nullopt, client->currentOwnerKey());
        editing.page = page;
        editing.ready = [page] { return page->ready(); };
        editing.saveLabel = u"ذخیره برچسب"_s;
    } else if (name == u"web push"_s) {
        auto *page = new AdminNotificationsPage(client);
        editing.page = page;
        editing.ready = [page] { return !page->isLoading() && page->audience().has_value(); };
        editing.prepareSave = [page] { page->textField()->textEdit()->setPlainText(u"متن اعلان"_s); };
        editing.saveLabel = u"ارسال به دستگاه‌های این مقصد"_s;
        editing.closesOnSave = false;
        editing.saved = [page] { return page->receipt().has_value(); };
    } else if (name == u"contact form"_s) {
        auto *page = new ContactPage(client);
        editing.page = page;
        editing.ready = [page] { return page->form() && page->form()->sendButton(); };
    }
    m_navigator->push(editing.page, u"/editing"_s);
    return editing;
}

void UnsavedEditsTest::leavingAnEditingPage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("scenario");
    const QStringList pages{u"content edit page"_s, u"collection item form"_s, u"survey questions"_s,
                            u"announcement editor"_s, u"post editor"_s,     u"short-news editor"_s,
                            u"short-news settings"_s, u"profile page"_s,    u"password page"_s,
                            u"category editor"_s,     u"hashtag editor"_s,  u"web push"_s,
                            u"contact form"_s};
    const QStringList unsavedHere{u"password page"_s, u"contact form"_s};
    for (const QString &page : pages) {
        for (const QString &scenario : {u"untouched"_s, u"edited"_s, u"saved"_s}) {
            if (scenario == u"saved"_s && unsavedHere.contains(page))
                continue;
            QTest::addRow("%s, %s", qPrintable(page), qPrintable(scenario)) << page << scenario;
        }
    }
}

// Untouched, Escape leaves at once; edited, Escape asks and "ماندن" keeps the page and its
// edits; after a successful save the page leaves (or was closed) without a question.
void UnsavedEditsTest::leavingAnEditingPage()
{
    QFETCH(QString, name);
    QFETCH(QString, scenario);
    m_fixture->server.reply("POST", PortalFixture::api(u"WebPushAdmin/QueueManualWebPush"_s),
                            DevReply::json(QJsonObject{{u"eventId"_s, 5012}}));
    UnsavedEditingPage editing = open(name);
    QPointer<QWidget> page(editing.page);
    QVERIFY2(waitUntil([&] { return editing.ready(); }), "the page did not load");
    QTest::qWait(0);
    QVERIFY(!PageNavigator::hasUnsavedChanges(page));

    auto escape = [&] {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && page->isAncestorOf(focus) ? focus : page.data(), Qt::Key_Escape);
    };

    if (scenario == u"untouched"_s) {
        escape();
        KORVATH_TRY_COMPARE(m_navigator->depth(), 1);
        QVERIFY(m_dialogs->requests.isEmpty());
        return;
    }

    if (editing.edit)
        editing.edit();
    else
        typeInto(page);
    KORVATH_TRY_VERIFY2(PageNavigator::hasUnsavedChanges(page), "the edit left no mark");

    if (scenario == u"edited"_s) {
        m_dialogs->answer(false); // "ماندن"
        escape();
        KORVATH_TRY_COMPARE(m_dialogs->requests.size(), 1);
        QCOMPARE(m_dialogs->requests.first().message, PageNavigator::unsavedChangesQuestion());
        QTest::qWait(20);
        QCOMPARE(m_navigator->top(), page.data());
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        return;
    }

    if (editing.prepareSave)
        editing.prepareSave();
    m_dialogs->answer(true); // a confirmation the save itself asks for, if any
    QAbstractButton *save = buttonWithText(page, editing.saveLabel);
    QVERIFY2(save, qPrintable(u"no button "_s + editing.saveLabel));
    KORVATH_TRY_VERIFY(save->isEnabled());
    save->click();
    if (editing.closesOnSave) {
        KORVATH_TRY_VERIFY2(!page || m_navigator->top() != page.data(), "the save did not close the page");
    } else {
        KORVATH_TRY_VERIFY(editing.saved());
        KORVATH_TRY_VERIFY(!PageNavigator::hasUnsavedChanges(page));
        escape();
        KORVATH_TRY_COMPARE(m_navigator->depth(), 1);
    }
    for (const DialogRequest &request : std::as_const(m_dialogs->requests))
        QVERIFY(request.message != PageNavigator::unsavedChangesQuestion());
}

KORVATH_TEST_MAIN(UnsavedEditsTest)
#include "unsaved_edits_test.moc"
