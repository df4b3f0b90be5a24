// The editors' posts list, the post editor and its lookups, against the stand-in's desk with
// tokens it signs (so its permission checks apply).
#include "admin_console/action_answer.h"
#include "admin_console/editor_footer.h"
#include "editorial/article_editor_controller.h"
#include "editorial/article_rich_editor.h"
#include "editorial/editor_text_area.h"
#include "editorial/editorial_lookup.h"
#include "editorial/editorial_page.h"
#include "editorial/open_editorial.h"
#include "admin_console/list_pager.h"
#include "editorial/post_editor.h"
#include "editorial/rich_text_controller.h"
#include "editorial/search_row.h"
#include "editorial/staff_screen.h"
#include "test_main.h"
#include "test_paths.h"

#include "core/channel/method_channel.h"
#include "core/kit/data_section.h"
#include "core/kit/error_feedback.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/selection_option.h"
#include "core/kit/text_block.h"
#include "core/state/app_config.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "sample_fixture.h"
#include "sample_api.h"
#include "scripted_dialogs.h"
#include "shown_widgets.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::test::PortalFixture;
using korvath::test::ScriptedDialogs;

namespace {

const QSet<qint64> deskPermissions{1078, 1024, 1025, 1026, 1027, 1050, 1011};

QJsonObject postRow(qint64 id, const QJsonValue &status, const QString &title = u"گزارش بازی"_s)
{
    return QJsonObject{{u"id"_s, id}, {u"title"_s, title}, {u"status"_s, status}};
}

PostEditor *editorOn(QWidget *page)
{
    return page ? page->findChild<PostEditor *>() : nullptr;
}

// Whether a shown text block under the widget reads the text.
bool showsText(QWidget *widget, const QString &text)
{
    for (TextBlock *block : widget->findChildren<TextBlock *>()) {
        if (block->text() == text && block->isVisibleTo(widget))
            return true;
    }
    return false;
}

// The keys of a JSON object's text in the order written.
QStringList writtenKeys(const QByteArray &body, const QStringList &keys)
{
    QList<std::pair<qsizetype, QString>> found;
    for (const QString &key : keys) {
        const qsizetype at = body.indexOf(QByteArray('"' + key.toUtf8() + "\":"));
        if (at >= 0)
            found.append({at, key});
    }
    std::sort(found.begin(), found.end());
    QStringList ordered;
    for (const auto &[at, key] : found)
        ordered.append(key);
    return ordered;
}

} // namespace

class EditorialDeskTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::SampleFixture> m_site;
    PortalFixture *m_fixture = nullptr;
    QStringList m_opened; // addresses the host was asked to open

    devserver::DevServer &server() { return m_fixture->server; }
    static QString api(const QString &action) { return PortalFixture::api(action); }

    EditorialPage *openPage()
    {
        auto *page = new EditorialPage(m_fixture->client.get());
        m_site->navigator->push(page, u"/panel/content/post"_s);
        return page;
    }

    static void waitListed(EditorialPage *page)
    {
        QVERIFY(page->list());
        KORVATH_TRY_VERIFY(page->list()->phase() != DataSection::Phase::Waiting);
        QCOMPARE(page->list()->phase(), DataSection::Phase::Loaded);
    }

    QList<devserver::RecordedRequest> listRequests() { return server().requestsTo(api(u"Post/GetAll"_s)); }

    // Opens the editor of a post (none: a new one) and waits for its form.
    PostEditor *openEditor(EditorialPage *page, std::optional<qint64> id)
    {
        page->openEditor(id);
        if (!test::waitUntil([this] { return editorOn(m_site->navigator->top()) != nullptr; }))
            qFatal("the post editor did not open");
        return editorOn(m_site->navigator->top());
    }

    // Opens a lookup's sheet and hands back its options once listed; the sheet waits for an
    // answer.
    LookupOptions *openSheet(EditorialLookup *lookup)
    {
        m_site->dialogs->holdUnanswered = true;
        lookup->choose();
        if (!test::waitUntil([this] { return m_site->dialogs->waiting() == 1; }))
            qFatal("the lookup's sheet did not open");
        auto *options = m_site->dialogs->requests.last().dialog->findChild<LookupOptions *>();
        if (!options || !test::waitUntil([options] { return options->section()->phase() != DataSection::Phase::Waiting; }))
            qFatal("the lookup's options did not load");
        return options;
    }

    static SelectionOption *option(LookupOptions *options, const QString &title)
    {
        for (SelectionOption *candidate : options->findChildren<SelectionOption *>()) {
            if (candidate->title() == title)
                return candidate;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }

    void init()
    {
        m_site = std::make_unique<test::SampleFixture>(test::SampleSetup{.window = {520, 900}});
        m_fixture = m_site->portal.get();
        m_opened.clear();
        m_fixture->hostMethods[u"openLink"_s] = [this](const MethodCall &call, const MethodResult &result) {
            m_opened.append(call.arguments.toString());
            result.success();
        };
    }

    void cleanup()
    {
        m_site.reset();
    }

    void shareAddress_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("address");

        const QString start = u"https://share.test/share/url?url=https%3A%2F%2Fportal.test%2Fpost%2F"_s;
        QTest::newRow("spaces become plus") << qint64(7) << u"Final Match Day"_s
                                            << start + u"7%2FFinal-Match-Day&text=Final+Match+Day"_s;
        QTest::newRow("reserved characters") << qint64(8) << u"a+b & c"_s << start + u"8%2Fab-c&text=a%2Bb+%26+c"_s;
        QTest::newRow("persian as utf-8") << qint64(9) << u"گل"_s << start + u"9%2F%DA%AF%D9%84&text=%DA%AF%D9%84"_s;
        QTest::newRow("no title") << qint64(10) << QString() << start + u"10%2F&text="_s;
    }

    void shareAddress()
    {
        QFETCH(qint64, id);
        QFETCH(QString, title);
        QFETCH(QString, address);
        const AppConfig before = AppConfig::current();
        AppConfig config = before;
        config.publicSiteOrigin = u"https://portal.test"_s;
        config.telegramShareHost = u"share.test"_s;
        AppConfig::setCurrent(config);
        const QString written = telegramShareAddress(id, title);
        AppConfig::setCurrent(before);
        QCOMPARE(written, address);
    }

    void rowActions_data()
    {
        QTest::addColumn<QList<qint64>>("permissions");
        QTest::addColumn<QJsonValue>("status");
        QTest::addColumn<QStringList>("actions");

        const QList<qint64> all{1078, 1024, 1026, 1027, 1050};
        QTest::newRow("published, everything") << all << QJsonValue(2) << QStringList{u"edit"_s, u"send"_s, u"share"_s, u"delete"_s};
        QTest::newRow("published, no sending") << QList<qint64>{1078, 1024, 1026, 1027} << QJsonValue(2)
                                               << QStringList{u"edit"_s, u"share"_s, u"delete"_s};
        QTest::newRow("published, list only") << QList<qint64>{1078, 1024} << QJsonValue(2) << QStringList{u"share"_s};
        QTest::newRow("draft") << all << QJsonValue(1) << QStringList{u"edit"_s, u"delete"_s};
        QTest::newRow("archived") << all << QJsonValue(3) << QStringList{u"edit"_s, u"delete"_s};
        QTest::newRow("status as text") << all << QJsonValue(u"2"_s) << QStringList{u"edit"_s, u"delete"_s};
        QTest::newRow("full access") << QList<qint64>{1000} << QJsonValue(2)
                                     << QStringList{u"edit"_s, u"send"_s, u"share"_s, u"delete"_s};
    }

    void rowActions()
    {
        QFETCH(QList<qint64>, permissions);
        QFETCH(QJsonValue, status);
        QFETCH(QStringList, actions);
        m_fixture->signIn(QSet<qint64>(permissions.begin(), permissions.end()));
        EditorialPage *page = openPage();
        QCOMPARE(page->rowActions(postRow(1001, status)), actions);
    }

    void searchesAndPages()
    {
        m_fixture->signIn(deskPermissions);
        EditorialPage *page = openPage();
        waitListed(page);
        QCOMPARE(listRequests().size(), 1);
        const devserver::RecordedRequest first = listRequests().last();
        QCOMPARE(first.query.queryItemValue(u"pageIndex"_s), u"0"_s);
        QCOMPARE(first.query.queryItemValue(u"pageCount"_s), u"20"_s);
        // The stand-in's 46 posts fill three pages.
        ListPager *pager = page->list()->current()->findChild<ListPager *>();
        QVERIFY(pager);
        QVERIFY(pager->nextButton()->isEnabled());
        QVERIFY(!pager->previousButton()->isEnabled());
        QCOMPARE(page->list()->current()->findChildren<QWidget *>(u"post-row"_s).size(), 20);

        // The same search again on the first page loads nothing.
        page->searchRow()->setText(u"  "_s);
        page->searchRow()->submit();
        QTest::qWait(50);
        QCOMPARE(listRequests().size(), 1);

        // The list is built again from what it holds; the pager with it.
        pager = page->list()->current()->findChild<ListPager *>();
        pager->nextButton()->click();
        KORVATH_TRY_COMPARE(listRequests().size(), 2);
        waitListed(page);
        QCOMPARE(page->pageIndex(), 1);
        QCOMPARE(listRequests().last().query.queryItemValue(u"pageIndex"_s), u"1"_s);

        // A search starts again from the first page, trimmed.
        page->setPageIndex(2);
        KORVATH_TRY_COMPARE(listRequests().size(), 3);
        waitListed(page);
        page->searchRow()->setText(u"  تاروان "_s);
        page->searchRow()->submit();
        KORVATH_TRY_COMPARE(listRequests().size(), 4);
        waitListed(page);
        QCOMPARE(page->pageIndex(), 0);
        QCOMPARE(page->search(), u"تاروان"_s);
        QCOMPARE(listRequests().last().query.queryItemValue(u"title"_s, QUrl::FullyDecoded), u"تاروان"_s);
        QCOMPARE(listRequests().last().query.queryItemValue(u"pageIndex"_s), u"0"_s);
    }

    void pagerFollowsTotalPages_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("rows");

        const QJsonArray two{postRow(1, 2), postRow(2, 1)};
        QTest::newRow("more pages") << QJsonValue(QJsonObject{{u"items"_s, two}, {u"totalPages"_s, 3}}) << true << 2;
        QTest::newRow("last page") << QJsonValue(QJsonObject{{u"items"_s, two}, {u"totalPages"_s, 1}}) << false << 2;
        QTest::newRow("no total") << QJsonValue(QJsonObject{{u"items"_s, two}}) << false << 2;
        QTest::newRow("total as text") << QJsonValue(QJsonObject{{u"items"_s, two}, {u"totalPages"_s, u"3"_s}}) << false << 2;
        QTest::newRow("bare list") << QJsonValue(two) << false << 2;
        QTest::newRow("empty") << QJsonValue(QJsonObject{{u"items"_s, QJsonArray{}}, {u"totalPages"_s, 0}}) << false << 0;
    }

    void pagerFollowsTotalPages()
    {
        QFETCH(QJsonValue, reply);
        QFETCH(bool, next);
        QFETCH(int, rows);
        m_fixture->signIn(deskPermissions);
        server().replyOnce("GET", api(u"Post/GetAll"_s), DevReply::json(reply));
        EditorialPage *page = openPage();
        waitListed(page);
        ListPager *pager = page->list()->current()->findChild<ListPager *>();
        QVERIFY(pager);
        QCOMPARE(pager->nextButton()->isEnabled(), next);
        QCOMPARE(page->list()->current()->findChildren<QWidget *>(u"post-row"_s).size(), rows);
        QCOMPARE(showsText(page->list()->current(), u"مطلبی پیدا نشد"_s), rows == 0);
    }

    void sharesInTelegram()
    {
        m_fixture->signIn({1078, 1024});
        EditorialPage *page = openPage();
        test::await(page->apply(u"share"_s, postRow(1001, 2, u"برد تاروان"_s)));
        QCOMPARE(m_opened.size(), 1);
        const QUrl opened(m_opened.first());
        QCOMPARE(opened.host(), AppConfig::current().telegramShareHost);
        QCOMPARE(opened.path(), u"/share/url"_s);
        QVERIFY2(m_opened.first().endsWith(u"&text=%D8%A8%D8%B1%D8%AF+%D8%AA%D8%A7%D8%B1%D9%88%D8%A7%D9%86"_s),
                 qPrintable(m_opened.first()));
    }

    void deletes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("reloads");
        QTest::addColumn<QString>("notice");

        QTest::newRow("deleted") << u"confirm"_s << true << QString();
        QTest::newRow("cancelled") << u"cancel"_s << false << QString();
        QTest::newRow("refused with false") << u"false"_s << false << u"حذف مطلب انجام نشد؛ دوباره تلاش کنید."_s;
        QTest::newRow("server error") << u"fail"_s << false << u"خطای سرور"_s;
    }

    void deletes()
    {
        QFETCH(QString, kind);
        QFETCH(bool, reloads);
        QFETCH(QString, notice);
        m_fixture->signIn(deskPermissions);
        EditorialPage *page = openPage();
        page->setPageIndex(1);
        waitListed(page);
        const int before = listRequests().size();
        const QString path = api(u"Post/Delete"_s);
        if (kind == u"false"_s)
            server().replyOnce("POST", path, DevReply::json(false));
        if (kind == u"fail"_s)
            server().replyOnce("POST", path, DevReply::failure(u"خطای سرور"_s));
        m_site->dialogs->answer(kind != u"cancel"_s);
        test::await(page->apply(u"delete"_s, postRow(1003, 2, u"بازگشت کاپیتان"_s)));
        QCOMPARE(m_site->dialogs->requests.size(), 1);
        QCOMPARE(m_site->dialogs->requests.first().kind, u"confirm"_s);
        QVERIFY(m_site->dialogs->requests.first().destructive);
        QCOMPARE(server().requestCount(path), kind == u"cancel"_s ? 0 : 1);
        if (kind != u"cancel"_s)
            QCOMPARE(server().requestsTo(path).last().jsonBody(), (QJsonObject{{u"id"_s, 1003}}));
        QCOMPARE(page->lastNotice(), notice);
        QVERIFY(!page->busy());
        QVERIFY(page->newPostButton()->isEnabled());
        if (reloads) {
            KORVATH_TRY_COMPARE(listRequests().size(), before + 1);
            QCOMPARE(page->pageIndex(), 0);
            QCOMPARE(listRequests().last().query.queryItemValue(u"pageIndex"_s), u"0"_s);
            // The stand-in no longer has it: deleting it again is refused.
            waitListed(page);
            m_site->dialogs->answer(true);
            test::await(page->apply(u"delete"_s, postRow(1003, 2, u"بازگشت کاپیتان"_s)));
            QCOMPARE(page->lastNotice(), u"حذف مطلب انجام نشد؛ دوباره تلاش کنید."_s);
        } else {
            QTest::qWait(50);
            QCOMPARE(listRequests().size(), before);
            QCOMPARE(page->pageIndex(), 1);
        }
    }

    void followsTheAccount()
    {
        const QJsonObject staff = m_fixture->signIn(deskPermissions);
        EditorialPage *page = openPage();
        waitListed(page);
        QVERIFY(page->allowed());
        test::await(m_fixture->client->logout());
        QVERIFY(!page->allowed());
        QVERIFY(showsText(page, StaffScreen::noAccessText()));

        // The console's entry shows the menu to staff only, and a new one when access returns.
        m_fixture->signIn(deskPermissions);
        auto *entry = new EditorialEntryPage(m_fixture->client.get());
        m_site->navigator->push(entry, u"/panel"_s);
        QPointer<QWidget> menu = entry->menu();
        QVERIFY(menu);
        QVERIFY(!entry->deniedView());
        test::await(m_fixture->client->logout());
        QVERIFY(!entry->menu());
        QVERIFY(entry->deniedView() && entry->deniedView()->isVisibleTo(entry));
        QVERIFY(showsText(entry, EditorialEntryPage::noAccessText()));
        m_fixture->signIn({1000});
        QVERIFY(entry->menu());
        QVERIFY(!menu);
        QVERIFY(!entry->deniedView());
        m_fixture->signIn({});
        QVERIFY(!entry->menu());
    }

    // The session ends while the console is open (a read and its renewal answered 401): the way
    // back reaches the console's entry, which says it is closed under an app bar whose back
    // arrow, as Escape, leaves it.
    void entryKeepsItsWayBackWhenTheSessionEnds_data()
    {
        QTest::addColumn<bool>("byArrow"); // else Escape
        QTest::newRow("by its back arrow") << true;
        QTest::newRow("by Escape") << false;
    }

    void entryKeepsItsWayBackWhenTheSessionEnds()
    {
        QFETCH(bool, byArrow);
        m_fixture->signIn(deskPermissions);
        QWidget *root = m_site->navigator->top();
        openEditorial(root, m_fixture->client.get());
        auto *entry = qobject_cast<EditorialEntryPage *>(m_site->navigator->top());
        QVERIFY(entry && entry->menu());
        server().replyOnce("GET", api(u"Post/GetAll"_s), DevReply::empty(401));
        server().replyOnce("POST", api(u"Authentication/RefreshToken"_s), DevReply::empty(401));
        EditorialPage *page = openPage();
        KORVATH_TRY_VERIFY(!m_fixture->client->signedIn());
        KORVATH_TRY_VERIFY(showsText(page, StaffScreen::noAccessText()));

        m_site->navigator->goBack();
        KORVATH_TRY_COMPARE(m_site->navigator->top(), entry);
        QVERIFY(!entry->menu());
        QVERIFY(showsText(entry, EditorialEntryPage::noAccessText()));
        PortalPageAppBar *bar = entry->deniedAppBar();
        QVERIFY(bar && bar->isVisibleTo(entry));
        KORVATH_TRY_VERIFY(bar->backButton()->isVisibleTo(entry));
        QVERIFY(bar->backButton()->isEnabled());
        QPointer<EditorialEntryPage> guard(entry);
        if (byArrow) {
            QTest::mouseClick(bar->backButton(), Qt::LeftButton);
        } else {
            m_site->navigator->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_site->navigator.get(), test::waitCapMs));
            QTest::keyClick(m_site->navigator->windowHandle(), Qt::Key_Escape);
        }
        KORVATH_TRY_COMPARE(m_site->navigator->top(), root);
        KORVATH_TRY_VERIFY(!guard);
    }

    void editorIds_data()
    {
        QTest::addColumn<QJsonValue>("rows");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<qint64>>("ids");

        const QJsonArray authors{QJsonObject{{u"authorId"_s, 7}}, QJsonObject{{u"authorId"_s, u"9"_s}},
                                 QJsonObject{{u"authorId"_s, 2.5}}, QJsonObject{{u"name"_s, u"x"_s}}, 5,
                                 QJsonObject{{u"authorId"_s, 3}}};
        QTest::newRow("authors, whole numbers only") << QJsonValue(authors) << u"authorId"_s << QList<qint64>{7, 3};
        QTest::newRow("ids") << QJsonValue(QJsonArray{QJsonObject{{u"id"_s, 4}}, QJsonObject{{u"id"_s, 2}}}) << u"id"_s
                             << QList<qint64>{4, 2};
        QTest::newRow("not a list") << QJsonValue(u"1,2"_s) << u"id"_s << QList<qint64>{};
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << u"id"_s << QList<qint64>{};
    }

    void editorIds()
    {
        QFETCH(QJsonValue, rows);
        QFETCH(QString, key);
        QFETCH(QList<qint64>, ids);
        QCOMPARE(editorialIds(rows, key), ids);
    }

    void writesANewPost()
    {
        m_fixture->signIn(deskPermissions);
        EditorialPage *page = openPage();
        waitListed(page);
        const int listed = listRequests().size();
        PostEditor *editor = openEditor(page, std::nullopt);
        QVERIFY(editor->isNew());
        QCOMPARE(m_site->navigator->topRoute(), u"/panel/content/post/new"_s);
        QCOMPARE(editor->saveButton()->text(), u"ذخیرهٔ مطلب"_s);

        // A new post's body: no id, empty id lists, no dates, every key in the server's order.
        const QByteArray empty = editor->saveBody();
        const QJsonObject blank = QJsonDocument::fromJson(empty).object();
        const QStringList order{u"title"_s, u"lead"_s, u"overTitle"_s, u"subTitle"_s, u"source"_s, u"seoTitle"_s,
                                u"seoKeyword"_s, u"seoDescription"_s, u"content"_s, u"imageUrl"_s, u"status"_s,
                                u"priority"_s, u"commentStatus"_s, u"categoryIds"_s, u"hashtagIds"_s, u"authorIds"_s,
                                u"relatedPostIds"_s, u"fileAttachments"_s, u"surveyIds"_s, u"publishDate"_s,
                                u"expireDate"_s};
        QCOMPARE(blank.keys().size(), order.size());
        QCOMPARE(writtenKeys(empty, order), order);
        QVERIFY(!blank.contains(u"id"_s));
        for (const QString &key : {u"categoryIds"_s, u"hashtagIds"_s, u"authorIds"_s, u"relatedPostIds"_s})
            QCOMPARE(blank.value(key), QJsonValue(QJsonArray{}));
        QVERIFY(blank.value(u"publishDate"_s).isNull());
        QVERIFY(blank.value(u"expireDate"_s).isNull());
        QCOMPARE(blank.value(u"status"_s), QJsonValue(1));
        QCOMPARE(blank.value(u"priority"_s), QJsonValue(1));

        editor->statusBox()->setCurrentIndex(editor->statusBox()->findData(2));
        QCOMPARE(editor->saveButton()->text(), u"ذخیره و انتشار"_s);

        // Required fields first, then a body with text, then the choices.
        test::await(editor->save());
        QVERIFY(!editor->field(u"title"_s)->errorText().isEmpty());
        QCOMPARE(server().requestCount(api(u"Post/Create"_s)), 0);
        editor->field(u"title"_s)->setText(u"  تمدید قرارداد کاپیتان  "_s);
        editor->field(u"lead"_s)->setText(u"کاپیتان تاروان دو فصل دیگر می‌ماند."_s);
        editor->body()->controller()->insertPlainText(u"   "_s);
        test::await(editor->save());
        QVERIFY(editor->field(u"title"_s)->errorText().isEmpty());
        QCOMPARE(editor->error(), PostEditor::bodyEmptyText());
        editor->body()->controller()->insertPlainText(u"قرارداد امروز امضا شد."_s);
        test::await(editor->save());
        QCOMPARE(editor->error(), PostEditor::choicesMissingText());
        QCOMPARE(server().requestCount(api(u"Post/Create"_s)), 0);

        editor->setImagePath(u"files/cms/news/تمرین-صبحگاهی.jpg"_s);
        editor->categoryIds()->setIds({12});
        editor->hashtagIds()->setIds({101, 104});
        // A confirmed save closes the editor: it may be gone when the save returns.
        QPointer<PostEditor> alive(editor);
        test::await(editor->save());
        if (alive)
            QCOMPARE(alive->error(), QString());
        QCOMPARE(server().requestCount(api(u"Post/Create"_s)), 1);
        const QJsonObject sent = server().requestsTo(api(u"Post/Create"_s)).last().jsonBody();
        QCOMPARE(sent.value(u"title"_s), QJsonValue(u"تمدید قرارداد کاپیتان"_s));
        QCOMPARE(sent.value(u"status"_s), QJsonValue(2));
        QCOMPARE(sent.value(u"categoryIds"_s), QJsonValue(QJsonArray{12}));
        QCOMPARE(sent.value(u"hashtagIds"_s), QJsonValue(QJsonArray{101, 104}));
        QVERIFY(sent.value(u"content"_s).toString().contains(u"قرارداد امروز امضا شد."_s));
        // The page closes and the list loads again; the stand-in has the post first.
        KORVATH_TRY_COMPARE(m_site->navigator->top(), page);
        KORVATH_TRY_COMPARE(listRequests().size(), listed + 1);
        waitListed(page);
        QVERIFY(showsText(page->list()->current(), u"تمدید قرارداد کاپیتان"_s));
    }

    // The post saves from its footer: the press sends the form's body as it stands; what is
    // missing takes the keyboard, in the form's order, with its message at the footer.
    void savesFromItsFooter_data()
    {
        QTest::addColumn<int>("filled"); // how many of title, lead, body and choices are there
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing") << 0 << QString();
        QTest::newRow("a title") << 1 << QString();
        QTest::newRow("a title and a lead") << 2 << PostEditor::bodyEmptyText();
        QTest::newRow("no choices") << 3 << PostEditor::choicesMissingText();
        QTest::newRow("everything") << 4 << QString();
    }

    void savesFromItsFooter()
    {
        QFETCH(int, filled);
        QFETCH(QString, error);
        m_fixture->signIn(deskPermissions);
        m_site->navigator->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_site->navigator.get(), test::waitCapMs));
        EditorialPage *page = openPage();
        waitListed(page);
        PostEditor *editor = openEditor(page, std::nullopt);
        if (filled >= 1)
            editor->field(u"title"_s)->setText(u"  تمدید قرارداد کاپیتان  "_s);
        if (filled >= 2)
            editor->field(u"lead"_s)->setText(u"کاپیتان تاروان دو فصل دیگر می‌ماند."_s);
        if (filled >= 3)
            editor->body()->controller()->insertPlainText(u"قرارداد امروز امضا شد."_s);
        if (filled >= 4) {
            editor->setImagePath(u"files/cms/news/تمرین-صبحگاهی.jpg"_s);
            editor->categoryIds()->setIds({12});
            editor->hashtagIds()->setIds({101, 104});
        }
        const QByteArray body = editor->saveBody();
        QWidget *missing = filled == 0 ? static_cast<QWidget *>(editor->field(u"title"_s))
                           : filled == 1 ? static_cast<QWidget *>(editor->field(u"lead"_s))
                           : filled == 2 ? static_cast<QWidget *>(editor->bodyEditor()->area())
                                         : static_cast<QWidget *>(editor->imageButton());
        QPointer<PostEditor> alive(editor);
        QTest::mouseClick(editor->footer()->mainButton(), Qt::LeftButton);
        if (filled == 4) {
            KORVATH_TRY_COMPARE(m_site->navigator->top(), page);
            QCOMPARE(server().requestsTo(api(u"Post/Create"_s)).last().body, body);
            return;
        }
        QVERIFY(alive);
        QCOMPARE(server().requestCount(api(u"Post/Create"_s)), 0);
        QVERIFY2(test::holdsFocus(missing), QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        ErrorFeedback *answer = editor->footer()->answer()->errorFeedback();
        QCOMPARE(answer ? answer->message() : QString(), error);
        QCOMPARE(editor->error(), error);
    }

    void failedSaveStaysOpen()
    {
        m_fixture->signIn(deskPermissions);
        EditorialPage *page = openPage();
        PostEditor *editor = openEditor(page, 1001);
        QCOMPARE(m_site->navigator->topRoute(), u"/panel/content/post/edit"_s);
        QVERIFY(!editor->isNew());
        server().replyOnce("POST", api(u"Post/Update"_s), DevReply::failure(u"مطلب قفل است."_s));
        test::await(editor->save());
        QCOMPARE(editor->error(), u"مطلب قفل است."_s);
        QVERIFY(!editor->saving());
        QVERIFY(editor->saveButton()->isEnabled());
        QCOMPARE(editorOn(m_site->navigator->top()), editor);
        // The stand-in's own check: no title.
        editor->field(u"title"_s)->setText(u"تازه"_s);
        editor->categoryIds()->setIds({999});
        test::await(editor->save());
        QCOMPARE(editor->error(), u"دسته‌بندی انتخاب‌شده وجود ندارد."_s);
        editor->categoryIds()->setIds({11});
        test::await(editor->save());
        KORVATH_TRY_COMPARE(m_site->navigator->top(), page);
        const QJsonObject sent = server().requestsTo(api(u"Post/Update"_s)).last().jsonBody();
        QCOMPARE(sent.value(u"id"_s), QJsonValue(1001));
        QCOMPARE(sent.value(u"title"_s), QJsonValue(u"تازه"_s));
    }

    void keepsWhatItDoesNotShow()
    {
        m_fixture->signIn(deskPermissions);
        const QJsonObject post{{u"id"_s, 77},
                               {u"title"_s, u"عنوان"_s},
                               {u"lead"_s, u"لید"_s},
                               {u"content"_s, u"<p>متن</p>"_s},
                               {u"imageUrl"_s, u"files/cms/a.jpg"_s},
                               {u"status"_s, 3},
                               {u"priority"_s, 9},
                               {u"commentStatus"_s, true},
                               {u"contentAuthors"_s, QJsonArray{QJsonObject{{u"authorId"_s, 7}}, QJsonObject{{u"authorId"_s, u"x"_s}}}},
                               {u"relatedPosts"_s, QJsonArray{QJsonObject{{u"id"_s, 1002}}}},
                               {u"fileAttachments"_s, QJsonArray{u"files/cms/a.pdf"_s}},
                               {u"publishDate"_s, u"2024-03-01T10:00:00"_s}};
        PostEditor editor(m_fixture->client.get(), post);
        const QJsonObject body = QJsonDocument::fromJson(editor.saveBody()).object();
        QCOMPARE(body.value(u"id"_s), QJsonValue(77));
        QVERIFY(editor.saveBody().startsWith("{\"id\":77,"));
        QCOMPARE(body.value(u"status"_s), QJsonValue(3));
        QCOMPARE(body.value(u"priority"_s), QJsonValue(1));
        QCOMPARE(body.value(u"commentStatus"_s), QJsonValue(true));
        QCOMPARE(body.value(u"authorIds"_s), QJsonValue(QJsonArray{7}));
        QCOMPARE(body.value(u"relatedPostIds"_s), QJsonValue(QJsonArray{1002}));
        QCOMPARE(body.value(u"fileAttachments"_s), QJsonValue(QJsonArray{u"files/cms/a.pdf"_s}));
        QCOMPARE(body.value(u"surveyIds"_s), QJsonValue(QJsonArray{}));
        QCOMPARE(body.value(u"publishDate"_s), QJsonValue(u"2024-03-01T10:00:00"_s));
        QVERIFY(body.value(u"expireDate"_s).isNull());
        QCOMPARE(body.value(u"content"_s), QJsonValue(u"<p>متن</p>"_s));
    }

    // A body of only a video, a frame or a table is content: the title of such a post can be
    // changed, and the body goes back as it was.
    void embeddedBodyIsContent_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("a video") << u"<video src=\"https://x.example/v.mp4\" controls></video>"_s;
        QTest::newRow("a frame") << u"<iframe src=\"https://www.aparat.example/video/video/embed/videohash/Tr4v9Kq/vt/frame\"></iframe>"_s;
        QTest::newRow("a table") << u"<table border=\"1\"><tr><td>&nbsp;</td><td>&nbsp;</td></tr></table>"_s;
    }

    void embeddedBodyIsContent()
    {
        QFETCH(QString, content);
        m_fixture->signIn(deskPermissions);
        const QJsonObject post{{u"id"_s, 1001},
                               {u"title"_s, u"عنوان"_s},
                               {u"lead"_s, u"لید"_s},
                               {u"content"_s, content},
                               {u"imageUrl"_s, u"files/cms/news/1001.jpg"_s},
                               {u"postCategories"_s, QJsonArray{QJsonObject{{u"id"_s, 11}, {u"title"_s, u"اخبار"_s}}}},
                               {u"postHashtags"_s, QJsonArray{QJsonObject{{u"id"_s, 101}, {u"title"_s, u"تاروان"_s}}}}};
        PostEditor editor(m_fixture->client.get(), post);
        editor.field(u"title"_s)->setText(u"عنوان تازه"_s);
        test::await(editor.save());
        QVERIFY2(editor.error().isEmpty(), qPrintable(editor.error()));
        QCOMPARE(server().requestCount(api(u"Post/Update"_s)), 1);
        const QJsonObject sent = server().requestsTo(api(u"Post/Update"_s)).last().jsonBody();
        QCOMPARE(sent.value(u"title"_s), QJsonValue(u"عنوان تازه"_s));
        QCOMPARE(sent.value(u"content"_s), QJsonValue(content));
    }

    void complexBody_data()
    {
        QTest::addColumn<bool>("touched");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("sent");

        QTest::newRow("untouched: no question") << false << QVariant() << true;
        QTest::newRow("touched, saved anyway") << true << QVariant(1) << true;
        QTest::newRow("touched, back to editing") << true << QVariant(0) << false;
        QTest::newRow("touched, dismissed") << true << QVariant() << false;
    }

    void complexBody()
    {
        QFETCH(bool, touched);
        QFETCH(QVariant, answer);
        QFETCH(bool, sent);
        m_fixture->signIn(deskPermissions);
        EditorialPage *page = openPage();
        // The stand-in's post with a table and a picture.
        PostEditor *editor = openEditor(page, 5000);
        const QString original = editor->body()->initialHtml();
        QVERIFY(original.contains(u"<table>"_s));
        QVERIFY(editor->body()->hasComplexHtml());
        if (touched) {
            editor->body()->controller()->setSelection(0, 0);
            editor->body()->controller()->insertPlainText(u"به‌روز: "_s);
        }
        if (answer.isValid())
            m_site->dialogs->answer(answer);
        test::await(editor->save());
        const QList<test::DialogRequest> asked = m_site->dialogs->requests;
        QCOMPARE(asked.size(), touched ? 1 : 0);
        if (touched)
            QCOMPARE(asked.first().kind, u"show"_s);
        QCOMPARE(server().requestCount(api(u"Post/Update"_s)), sent ? 1 : 0);
        if (!sent) {
            QVERIFY(!editor->saving());
            QCOMPARE(editorOn(m_site->navigator->top()), editor);
            return;
        }
        const QString content = server().requestsTo(api(u"Post/Update"_s)).last().jsonBody().value(u"content"_s).toString();
        if (touched)
            QVERIFY(content.contains(u"به‌روز: "_s));
        else
            QCOMPARE(content, original);
        KORVATH_TRY_COMPARE(m_site->navigator->top(), page);
    }

    void imageToolsNeedTheLibrary_data()
    {
        QTest::addColumn<QList<qint64>>("permissions");
        QTest::addColumn<bool>("tools");

        QTest::newRow("no library") << QList<qint64>{1078, 1024, 1025} << false;
        QTest::newRow("library listing") << QList<qint64>{1078, 1024, 1025, 1011} << true;
        QTest::newRow("library upload") << QList<qint64>{1078, 1024, 1025, 1012} << true;
    }

    void imageToolsNeedTheLibrary()
    {
        QFETCH(QList<qint64>, permissions);
        QFETCH(bool, tools);
        m_fixture->signIn(QSet<qint64>(permissions.begin(), permissions.end()));
        PostEditor editor(m_fixture->client.get(), QJsonObject{});
        QCOMPARE(editor.imageButton() != nullptr, tools);
        QCOMPARE(!editor.bodyEditor()->imageButton()->isHidden(), tools);
    }

    void lookups()
    {
        m_fixture->signIn(deskPermissions);
        const QJsonObject post{{u"id"_s, 1001},
                               {u"postCategories"_s, QJsonArray{QJsonObject{{u"id"_s, 12}, {u"title"_s, u"نقل و انتقالات"_s}}}},
                               {u"postHashtags"_s, QJsonArray{QJsonObject{{u"id"_s, 101}, {u"title"_s, u"تاروان"_s}},
                                                              QJsonObject{{u"id"_s, 555}}}}};
        auto *editor = new PostEditor(m_fixture->client.get(), post);
        m_site->navigator->push(editor);
        EditorialLookup *categories = editor->categoryLookup();
        QCOMPARE(categories->chipTexts(), QStringList{u"نقل و انتقالات"_s});
        // An id whose name never came shows a stand-in name.
        QCOMPARE(editor->hashtagLookup()->chipTexts(), (QStringList{u"تاروان"_s, EditorialLookup::chosenWithoutName()}));

        // The sheet lists the tree with the path to each category; additions go after the ids
        // already chosen.
        LookupOptions *options = openSheet(categories);
        SelectionOption *talent = option(options, u"تیم‌های پایه / آکادمی تاروان / استعدادیابی"_s);
        QVERIFY(talent);
        QVERIFY(option(options, u"نقل و انتقالات"_s) == nullptr);
        SelectionOption *transfers = option(options, u"تیم اول / نقل و انتقالات"_s);
        QVERIFY(transfers && transfers->isSelected());
        QTest::mouseClick(talent, Qt::LeftButton);
        QVERIFY(talent->isSelected());
        // Nothing changes before the confirmation.
        QCOMPARE(editor->categoryIds()->ids(), QList<qint64>{12});
        m_site->dialogs->answer(1);
        KORVATH_TRY_COMPARE(editor->categoryIds()->ids(), (QList<qint64>{12, 221}));
        QCOMPARE(categories->chipTexts(), (QStringList{u"نقل و انتقالات"_s, u"تیم‌های پایه / آکادمی تاروان / استعدادیابی"_s}));

        // A sheet closed without confirming leaves the selection as it was.
        options = openSheet(categories);
        QTest::mouseClick(option(options, u"تیم اول / نقل و انتقالات"_s), Qt::LeftButton);
        QTest::mouseClick(option(options, u"باشگاه"_s), Qt::LeftButton);
        m_site->dialogs->answer(QVariant());
        KORVATH_TRY_COMPARE(m_site->dialogs->waiting(), 0);
        QTest::qWait(20);
        QCOMPARE(editor->categoryIds()->ids(), (QList<qint64>{12, 221}));

        // Hashtags search the server, twenty a page.
        options = openSheet(editor->hashtagLookup());
        const devserver::RecordedRequest first = server().requestsTo(api(u"Hashtag/GetAllLookUp"_s)).last();
        QCOMPARE(first.query.queryItemValue(u"pageCount"_s), u"20"_s);
        QCOMPARE(first.query.queryItemValue(u"pageIndex"_s), u"0"_s);
        QVERIFY(option(options, u"تاروان"_s)->isSelected());
        ListPager *pager = options->section()->current()->findChild<ListPager *>();
        QVERIFY(pager && pager->nextButton()->isEnabled());
        options->submitSearch(u"دربی"_s);
        KORVATH_TRY_COMPARE(server().requestCount(api(u"Hashtag/GetAllLookUp"_s)), 2);
        KORVATH_TRY_VERIFY(options->section()->phase() == DataSection::Phase::Loaded);
        const QList<SelectionOption *> found = options->section()->current()->findChildren<SelectionOption *>();
        QVERIFY(!found.isEmpty());
        QTest::mouseClick(found.first(), Qt::LeftButton);
        const QString foundTitle = found.first()->title();
        m_site->dialogs->answer(1);
        KORVATH_TRY_COMPARE(editor->hashtagIds()->ids().size(), 3);
        QCOMPARE(editor->hashtagLookup()->chipTexts().last(), foundTitle);

        // A chip's delete control takes the id out; while saving nothing can change.
        auto *remove = editor->hashtagLookup()->findChild<IconButton *>();
        QVERIFY(remove);
        remove->click();
        QCOMPARE(editor->hashtagIds()->ids().size(), 2);
        editor->hashtagLookup()->setEnabledChoice(false);
        QVERIFY(!editor->hashtagLookup()->findChild<IconButton *>());
        m_site->dialogs->holdUnanswered = false;
        test::await(editor->hashtagLookup()->choose());
        QCOMPARE(m_site->dialogs->requests.size(), 3);
    }

    void flattensTheTree()
    {
        // A deep chain reads without recursion, each with the path above it.
        SiteCategory root;
        root.id = 1;
        root.title = u"a"_s;
        SiteCategory *at = &root;
        for (int depth = 2; depth <= 3000; ++depth) {
            SiteCategory child;
            child.id = depth;
            child.title = u"x"_s;
            at->children.append(child);
            at = &at->children.last();
        }
        SiteCategory second;
        second.id = 9000;
        second.title = u"b"_s;
        const QJsonArray rows = flattenedCategories({root, second});
        QCOMPARE(rows.size(), 3001);
        QCOMPARE(rows.at(0).toObject().value(u"title"_s).toString(), u"a"_s);
        QCOMPARE(rows.at(2).toObject().value(u"title"_s).toString(), u"a / x / x"_s);
        QCOMPARE(rows.at(2999).toObject().value(u"id"_s).toInteger(), 3000);
        QCOMPARE(rows.at(3000).toObject(), (QJsonObject{{u"id"_s, 9000}, {u"title"_s, u"b"_s}}));
    }
};

KORVATH_TEST_MAIN(EditorialDeskTest)
#include "editorial_desk_test.moc"
