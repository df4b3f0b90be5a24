// The editing pages' footers answer below the pressed button: on a page that fits the window,
// the button stays where it was pressed while the answer comes, is busy and fails, and the
// answer shows beside it.
#include "admin_console/action_answer.h"
#include "admin_console/admin_notifications_page.h"
#include "admin_console/editor_footer.h"
#include "admin_console/entry_announcement_editor.h"
#include "admin_console/survey_questions_page.h"
#include "core/kit/error_feedback.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/page_navigator.h"
#include "dev_vantra.h"
#include "editorial/editorial_page.h"
#include "editorial/post_editor.h"
#include "sample_api.h"
#include "sample_releases.h"
#include "system_admin/admin_app_releases.h"
#include "test_paths.h"
#include "vantra/vantra_editor_page.h"
#include "vantra/vantra_settings_page.h"

#include "portal_fixture.h"
#include "sample_fixture.h"
#include "scripted_dialogs.h"
#include "shown_widgets.h"
#include "test_main.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::test::PortalFixture;

namespace {

// A page made ready to be saved: its footer, the button to press and the write it sends.
struct ReadyPage
{
    EditorFooter *footer = nullptr;
    QAbstractButton *button = nullptr;
    QString write;
};

} // namespace

class FooterAnswerTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::SampleFixture> m_site;
    PortalFixture *m_fixture = nullptr;
    std::unique_ptr<devserver::DevVantra> m_vantra;

    template<typename Page>
    Page *push(Page *page, const std::function<bool(Page *)> &ready)
    {
        m_site->navigator->push(page, u"/test"_s);
        if (!test::waitUntil([&] { return ready(page); }))
            qWarning("the page did not get ready in time");
        return page;
    }

    // Opens the page of the kind, filled so that its save passes the page's own checks.
    ReadyPage open(const QString &kind)
    {
        PortalClient *client = m_fixture->client.get();
        if (kind == u"post"_s) {
            m_fixture->signIn({1078, 1024, 1025, 1026, 1027, 1050, 1011});
            auto *desk = new EditorialPage(client);
            m_site->navigator->push(desk, u"/panel/content/post"_s);
            desk->openEditor(1001);
            PostEditor *editor = nullptr;
            if (!test::waitUntil([&] { return (editor = m_site->navigator->top()->findChild<PostEditor *>()) != nullptr; }))
                return {};
            return {editor->footer(), editor->footer()->mainButton(), u"Post/Update"_s};
        }
        m_fixture->signIn({1000});
        if (kind == u"web push"_s) {
            auto *page = push<AdminNotificationsPage>(new AdminNotificationsPage(client), [](auto *p) { return !p->isLoading(); });
            page->titleField()->setText(u"سلام"_s);
            page->textField()->setText(u"متن"_s);
            m_site->dialogs->answer(true);
            return {page->footer(), page->footer()->mainButton(), u"WebPushAdmin/QueueManualWebPush"_s};
        }
        if (kind == u"entry announcement"_s || kind == u"entry announcement, preview"_s) {
            auto *editor = push<EntryAnnouncementEditor>(new EntryAnnouncementEditor(client, std::nullopt),
                                                         [](auto *p) { return p->footer()->isVisible(); });
            editor->titleField()->setText(u"خوش آمدید"_s);
            if (kind == u"entry announcement"_s)
                return {editor->footer(), editor->footer()->mainButton(), u"EntryAnnouncement/Create"_s};
            for (QAbstractButton *button : editor->footer()->findChildren<QAbstractButton *>()) {
                if (button->text() == u"پیش‌نمایش"_s)
                    return {editor->footer(), button, u"EntryAnnouncement/Preview"_s};
            }
            return {};
        }
        if (kind == u"console page"_s) {
            auto *page = push<SurveyQuestionsPage>(new SurveyQuestionsPage(client, 41), [](auto *p) {
                return !p->isLoading() && p->footer() && p->footer()->isVisible();
            });
            return {page->footer(), page->footer()->mainButton(), u"Survey/SaveQuestions"_s};
        }
        if (kind == u"short news"_s) {
            auto *editor = push<VantraEditorPage>(new VantraEditorPage(client, std::nullopt),
                                                  [](auto *p) { return p->settingsLoaded() && p->footer()->isVisible(); });
            editor->textField()->setText(u"متن تازه"_s);
            return {editor->footer(), editor->footer()->mainButton(), u"VantraVesk/Create"_s};
        }
        if (kind == u"short news settings"_s) {
            auto *page = push<VantraSettingsPage>(new VantraSettingsPage(client),
                                                  [](auto *p) { return p->isLoaded() && p->footer()->isVisible(); });
            page->maximumField()->setText(u"120"_s);
            page->recentField()->setText(u"5"_s);
            return {page->footer(), page->footer()->mainButton(), u"VantraVesk/UpdateSettings"_s};
        }
        if (kind == u"app releases"_s) {
            auto *page = push<AdminAppReleasesPage>(new AdminAppReleasesPage(client), [](auto *p) { return !p->isBusy(); });
            page->draftField()->setText(
                u"{\"platform\": \"windows\", \"build\": 61, \"version\": \"1.0.60\", \"bytes\": 1835008, \"sha256\": \"%1\", \"notes\": \"بهبود\"}"_s
                    .arg(devserver::sampleInstallerDigest(61, 1835008)));
            return {page->footer(), page->footer()->mainButton(), u"AppReleases/Create"_s};
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }

    void init()
    {
        m_site = std::make_unique<test::SampleFixture>();
        m_fixture = m_site->portal.get();
        m_vantra = std::make_unique<devserver::DevVantra>(m_fixture->server, m_site->samples->tokens());
    }

    void cleanup()
    {
        m_vantra.reset();
        m_site.reset();
    }

    // Each page whose footer answers a save, in a window it fits with room to spare: the stand-in
    // holds the write (busy), then fails it with a 500.
    void pressedButtonStaysOnAPageThatFits_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("height"); // the window's
        QTest::newRow("post editor") << u"post"_s << 2400;
        QTest::newRow("web-push centre") << u"web push"_s << 1800;
        QTest::newRow("entry announcement, save") << u"entry announcement"_s << 1800;
        QTest::newRow("entry announcement, preview") << u"entry announcement, preview"_s << 1800;
        QTest::newRow("console page") << u"console page"_s << 1000;
        QTest::newRow("short news editor") << u"short news"_s << 1000;
        QTest::newRow("short news settings") << u"short news settings"_s << 1000;
        QTest::newRow("app releases") << u"app releases"_s << 1800;
    }

    void pressedButtonStaysOnAPageThatFits()
    {
        QFETCH(QString, kind);
        QFETCH(int, height);
        m_site->navigator->resize(460, height);
        const ReadyPage page = open(kind);
        QVERIFY(page.button);
        KORVATH_TRY_VERIFY(page.button->isVisible() && page.button->isEnabled());
        test::settleLayouts();
        QScrollArea *scroll = test::scrollAround(page.button);
        QVERIFY(scroll);
        // The page fits: nothing can scroll it to keep the button still.
        QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
        const auto where = [this, &page] { return page.button->mapTo(m_site->navigator.get(), QPoint(0, 0)); };
        const QPoint pressedAt = where();
        const QString write = PortalFixture::api(page.write);
        m_fixture->server.replyOnce("POST", write, DevReply::empty(500).withGate(u"write"_s));
        QTest::mouseClick(page.button, Qt::LeftButton);

        ActionAnswer *answer = page.footer->answer();
        KORVATH_TRY_VERIFY(answer->isBusy());
        test::settleLayouts();
        QCOMPARE(where(), pressedAt);
        QVERIFY(test::inView(scroll, answer->busyFeedback()));

        // Released once held: a gate opened before the request reaches it holds nothing.
        KORVATH_TRY_COMPARE(m_fixture->server.requestCount(write), 1);
        m_fixture->server.releaseGate(u"write"_s);
        KORVATH_TRY_VERIFY(!answer->isBusy() && answer->errorFeedback());
        test::settleLayouts();
        QCOMPARE(where(), pressedAt);
        QVERIFY(test::inView(scroll, answer->errorFeedback()));
        // Beside the button: right below the footer's buttons.
        QVERIFY(test::viewTop(scroll, answer) >= test::viewTop(scroll, page.button) + page.button->height());
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    }
};

KORVATH_TEST_MAIN(FooterAnswerTest)
#include "footer_answer_test.moc"
