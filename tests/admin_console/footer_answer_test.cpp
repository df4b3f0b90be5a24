// An action answers at the control pressed: an editing page's footer, an answer spot of a page's
// body or a row of a list. The pressed control keeps its place while the action runs, once it
// is done and once it failed, and the answer stands in view right beside it; in a page that
// fits the window as in the 460 × 740 window the user has.
#include "admin_console/action_answer.h"
#include "admin_console/admin_console_endpoints.h"
#include "admin_console/admin_fact.h"
#include "admin_console/admin_entry_announcements_page.h"
#include "admin_console/admin_notifications_page.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/content_report_page.h"
#include "admin_console/editor_footer.h"
#include "admin_console/entry_announcement_editor.h"
#include "admin_console/scroll_hold.h"
#include "admin_console/survey_questions_page.h"
#include "core/channel/method_channel.h"
#include "core/kit/error_feedback.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/page_navigator.h"
#include "core/kit/selection_option.h"
#include "core/kit/status_feedback.h"
#include "core/kit/tone_card.h"
#include "corporate/admin_corporate_documents.h"
#include "corporate/admin_corporate_reports.h"
#include "corporate/admin_governance.h"
#include "corporate/corporate_asset_editor.h"
#include "corporate/governance_editor.h"
#include "dev_vantra.h"
#include "editorial/editorial_page.h"
#include "editorial/post_editor.h"
#include "sample_api.h"
#include "sample_corporate.h"
#include "sample_releases.h"
#include "system_admin/admin_app_releases.h"
#include "system_admin/admin_bot_webhook.h"
#include "system_admin/admin_setting.h"
#include "system_admin/admin_settings.h"
#include "system_admin/security_logging_tools.h"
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
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWheelEvent>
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
    // Belongs to the page, not to this struct. When open() does not know the kind, or the page
    // never came, it stays null together with the button, and the test stops at its check of the
    // button.
    EditorFooter *footer = nullptr;
    QAbstractButton *button = nullptr;
    QString write;
};

// A control of a page made ready to be pressed: asked for anew each time (a list makes its
// rows anew), as is the place the page answers at now; the write it sends, held busy; and when
// the page is done with it, failed or not (a reload after a success included).
struct Pressing
{
    // May give null, for instance when the row is not in the list at that moment, so callers check
    // the result before using it. A button kept from before a reload may have been deleted with
    // its row.
    std::function<QAbstractButton *()> button;
    // Asked for again at each check instead of being kept, since the place may differ once the
    // page has made its rows anew. It may give null too.
    std::function<ActionAnswer *()> answer;
    // The verb the reply or the hold is registered for. The downloads, the exports and the import
    // of candidates are "GET", the others "POST"; a wrong verb would leave the request unheld.
    QByteArray method;
    QString action;
    // Told whether the write failed because the two ends differ: after a success some pages read
    // their data again and are done only then, while after a failure no such reading comes and
    // waiting for one would run into the time limit.
    std::function<bool(bool failed)> done;
    // What the stand-in answers the write with when it fails it.
    DevReply refusal = DevReply::json(false);
};

// The console's clerk: the console with the corporate back office.
QSet<qint64> clerk()
{
    // Three single permissions and the 28 from 1106 to 1133, both ends included: 31 in all.
    QSet<qint64> permissions{1078, 1084, 1085};
    for (qint64 permission = 1106; permission <= 1133; ++permission)
        permissions.insert(permission);
    return permissions;
}

} // namespace

class FooterAnswerTest : public QObject
{
    Q_OBJECT

private:
    // Owns the portal, the navigator, the scripted dialogs and the sample records. It is made anew
    // for every test and data row, so request counts begin at zero and a test may compare them
    // with 1 or 2.
    std::unique_ptr<test::SampleFixture> m_site;
    // Borrowed from m_site: set in init() and not to be used once cleanup() has let the site go.
    PortalFixture *m_fixture = nullptr;
    // Built on the fixture's server, so it has to go before the site does; see cleanup().
    std::unique_ptr<devserver::DevVantra> m_vantra;
    // Lives as long as the test object, not for one test: photo.png and minutes.pdf are written
    // over each time a test needs them.
    QTemporaryDir m_folder;

    // The conditions passed in often ask whether a control is visible, which holds only for a page
    // already shown, so the page is pushed first and asked afterwards. A timeout only warns,
    // because QVERIFY cannot be used in a function that returns a value; the caller's own checks
    // then fail.
    template<typename Page>
    Page *push(Page *page, const std::function<bool(Page *)> &ready)
    {
        m_site->navigator->push(page, u"/test"_s);
        if (!test::waitUntil([&] { return ready(page); }))
            qWarning("the page did not get ready in time");
        // Being ready says nothing about geometry: pending layout work is finished here, so that a
        // place measured next is the final one.
        test::settleLayouts();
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
            // The editor is opened by the desk itself, as a page of its own, so there is no
            // pointer to it here.
            desk->openEditor(1001);
            PostEditor *editor = nullptr;
            // Until the editor has been pushed, the top page is still the desk and the search
            // finds nothing; the condition assigns and tests in one step, so the pointer is set as
            // soon as the wait ends.
            if (!test::waitUntil([&] { return (editor = m_site->navigator->top()->findChild<PostEditor *>()) != nullptr; }))
                return {};
            return {editor->footer(), editor->footer()->mainButton(), u"Post/Update"_s};
        }
        m_fixture->signIn({1000});
        if (kind == u"web push"_s) {
            auto *page = push<AdminNotificationsPage>(new AdminNotificationsPage(client), [](auto *p) { return !p->isLoading(); });
            page->titleField()->setText(u"سلام"_s);
            page->textField()->setText(u"متن"_s);
            // The answer is laid ready before the caller presses the button, so that a
            // confirmation opened by the press does not hold up the test.
            m_site->dialogs->answer(true);
            return {page->footer(), page->footer()->mainButton(), u"WebPushAdmin/QueueManualWebPush"_s};
        }
        if (kind == u"entry announcement"_s || kind == u"entry announcement, preview"_s) {
            auto *editor = push<EntryAnnouncementEditor>(new EntryAnnouncementEditor(client, std::nullopt),
                                                         [](auto *p) { return p->footer()->isVisible(); });
            editor->titleField()->setText(u"خوش آمدید"_s);
            if (kind == u"entry announcement"_s)
                return {editor->footer(), editor->footer()->mainButton(), u"EntryAnnouncement/Create"_s};
            // The footer gives out its main button only, so the preview's button is found by its
            // text. A changed label ends in the empty ReadyPage below and fails the row at its
            // first check.
            for (QAbstractButton *button : editor->footer()->findChildren<QAbstractButton *>()) {
                if (button->text() == u"پیش‌نمایش"_s)
                    return {editor->footer(), button, u"EntryAnnouncement/Preview"_s};
            }
            return {};
        }
        if (kind == u"console page"_s) {
            // Here the footer itself may be missing while the questions load, hence the null check
            // before its visibility is asked.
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
            // The digest is computed from the same build and size that stand in the text, 61 and
            // 1835008. Change one of them in the text and the arguments below have to change with
            // it.
            page->draftField()->setText(
                u"{\"platform\": \"windows\", \"build\": 61, \"version\": \"1.0.60\", \"bytes\": 1835008, \"sha256\": \"%1\", \"notes\": \"بهبود\"}"_s
                    .arg(devserver::sampleInstallerDigest(61, 1835008)));
            return {page->footer(), page->footer()->mainButton(), u"AppReleases/Create"_s};
        }
        // An unknown kind gives a null button, which the caller's QVERIFY reports, and not a
        // crash.
        return {};
    }

    // A control out of view is scrolled to as a user would: to the middle of the window.
    static bool scrollTo(QWidget *control)
    {
        QScrollArea *list = test::scrollAround(control);
        // A control outside any scroll area cannot be brought into view this way, and the caller
        // is told so.
        if (!list)
            return false;
        // A control already in view is left where it is. Otherwise the margin of half the viewport
        // brings it near the middle: with a viewport 600 px high, 300 px are wanted both above and
        // below it.
        if (!test::inView(list, control)) {
            list->ensureWidgetVisible(control, 0, list->viewport()->height() / 2);
            test::settleLayouts();
        }
        // Asked again after scrolling, since near the ends of the list the scroll bar may not
        // reach far enough.
        return test::inView(list, control);
    }

    // Counts every request for the action since the test began, those made while the page opened
    // included. Where a page reads by itself, tests therefore compare with a count taken earlier
    // and not with a fixed number.
    int reads(const QString &action) const { return m_fixture->server.requestCount(PortalFixture::api(action)); }

    // The answers a page shows now, each as "<title>: <message>".
    static QStringList shownAnswers(QWidget *page)
    {
        test::settleLayouts();
        QStringList shown;
        // Every visible tone card of the page counts, whoever made it, so an unrelated card would
        // show up in the comparison too. Cards that still exist but are hidden are passed over.
        for (ToneCard *card : page->findChildren<ToneCard *>()) {
            if (card->isVisible())
                shown.append(card->title() + u": "_s + card->message());
        }
        return shown;
    }

    // Opens the page of the kind as its user would find it, ready to press the control.
    Pressing openPressing(const QString &kind)
    {
        // The window the user has.
        m_site->navigator->resize(460, 740);
        PortalClient *client = m_fixture->client.get();
        m_fixture->hostMethods.insert(u"saveFile"_s, [](const MethodCall &, const MethodResult &result) { result.success(true); });
        if (kind == u"document download"_s) {
            m_fixture->signIn(clerk());
            auto *page = new AdminCorporateDocumentsPage(client);
            m_site->navigator->push(page, u"/test"_s);
            QJsonObject term;
            {
                QMutexLocker lock(&m_site->samples->corporate()->mutex());
                term = *m_site->samples->corporate()->record(u"terms"_s, u"terms-3"_s);
            }
            // The owner is handed over before the page is pushed, so that the wait below is for
            // the documents of this very owner.
            page->takeOwner(term);
            push<AdminCorporateDocumentsPage>(page, [](auto *p) { return !p->isLoading() && !p->downloadButtons().isEmpty(); });
            // value(0) gives null for an empty list, where at(0) would be an error, so asking
            // while the list is being made anew does no harm.
            return {[page] { return page->downloadButtons().value(0); }, [page] { return page->answer(); }, "GET",
                    u"CorporateDocument/Download"_s, [page](bool) { return !page->isBusy(); }};
        }
        if (kind == u"financial export"_s) {
            m_fixture->signIn(clerk());
            auto *page = push<AdminCorporateReportsPage>(new AdminCorporateReportsPage(client), [](auto *p) {
                return !p->isLoading() && p->exportButton()->isVisible() && p->exportButton()->isEnabled();
            });
            return {[page] { return page->exportButton(); }, [page] { return page->answer(); }, "GET",
                    u"Corporate/FinancialExport"_s, [page](bool) { return !page->isBusy(); }};
        }
        if (kind == u"bot webhook"_s) {
            m_fixture->signIn({1000});
            auto *page = push<AdminBotWebhookPage>(new AdminBotWebhookPage(client, u"telegram-main"_s),
                                                   [](auto *p) { return !p->isLoading() && p->registerButton(); });
            m_site->dialogs->answer(true);
            // Taken before the press, since opening the page may have read the same information
            // already. If the count is 1 here, a successful press is done only when it reaches 2.
            const int before = reads(u"Bot/GetWebhookInfo"_s);
            return {[page] { return page->registerButton(); }, [page] { return page->answer(); }, "POST", u"Bot/SetWebhook"_s,
                    [this, page, before](bool failed) {
                        // A failed registration is not followed by another reading, so only a
                        // success waits for the count to grow; without that, the place could be
                        // measured before the page was rebuilt.
                        return !page->isBusy() && !page->isLoading() && (failed || reads(u"Bot/GetWebhookInfo"_s) > before);
                    }};
        }
        if (kind == u"survey report, PDF"_s || kind == u"survey report, spreadsheet"_s) {
            m_fixture->signIn({1000});
            auto *page = push<ContentReportPage>(new ContentReportPage(client, u"گزارش"_s, admin_console::reports::surveyReport, 1057,
                                                                       {{u"surveyId"_s, u"41"_s}}),
                                                 [](auto *p) { return !p->isLoading() && p->pdfButton()->isVisible(); });
            // Both kinds share the page, the dialog's answer and the action sent; only the button
            // pressed differs.
            m_site->dialogs->answer(1);
            const bool pdf = kind.endsWith(u"PDF"_s);
            return {[page, pdf] { return pdf ? page->pdfButton() : page->spreadsheetButton(); }, [page] { return page->answer(); },
                    "GET", u"Survey/ExportReport"_s, [page](bool) { return !page->isBusy(); }};
        }
        if (kind == u"app release activation"_s) {
            m_fixture->signIn({1000});
            auto *page = push<AdminAppReleasesPage>(new AdminAppReleasesPage(client), [](auto *p) { return !p->isBusy() && p->cards().size() > 1; });
            // A draft registered without notes: the warning that the update check passes it over
            // stands under its footer, above the list.
            page->draftField()->setText(
                u"{\"platform\": \"windows\", \"build\": 61, \"version\": \"1.0.60\", \"bytes\": 1835008, \"sha256\": \"%1\", \"notes\": \"\"}"_s
                    .arg(devserver::sampleInstallerDigest(61, 1835008)));
            // Copied as a number before the click, because the list itself changes: the draft
            // counts as registered once the list is longer than this.
            const int releases = int(page->releases().size());
            // This press only sets the scene and is not measured. It leaves an answer under the
            // footer above the list, which the activation pressed later has to cope with without
            // moving its own button.
            page->saveButton()->click();
            if (!test::waitUntil([page, releases] { return !page->isBusy() && page->releases().size() > releases; }))
                qWarning("the draft was not registered");
            test::settleLayouts();
            // Laid ready only after the draft is registered, so it is there for the press of the
            // row.
            m_site->dialogs->answer(QDialog::Accepted);
            // The first release, wherever the list shows it after the change.
            const QJsonValue build = page->releases().value(0).value(u"build"_s);
            // Releases and cards run in parallel: the card at an index belongs to the release at
            // the same index. The release is found by its build and not by its old index, because
            // the change may put it elsewhere in the list.
            const auto card = [page, build] {
                for (qsizetype at = 0; at < page->releases().size(); ++at) {
                    if (page->releases().at(at).value(u"build"_s) == build)
                        return page->cards().value(at);
                }
                return static_cast<QWidget *>(nullptr);
            };
            return {[card] { return AdminAppReleasesPage::cardButton(card()); }, [page] { return page->answer(); },
                    "POST", u"AppReleases/Activate"_s, [page](bool) { return !page->isBusy(); }};
        }
        if (kind == u"entry announcement publication"_s) {
            m_fixture->signIn({1000});
            auto *page = push<AdminEntryAnnouncementsPage>(new AdminEntryAnnouncementsPage(client),
                                                           [](auto *p) { return !p->isLoading() && p->cards().size() > 2; });
            m_site->dialogs->answer(true);
            // The third row, a draft, wherever the list read again shows it.
            const QJsonValue id = page->rows().value(2).value(u"id"_s);
            // Rows and cards run in parallel here as well, and the row is followed by its id
            // through every reading of the list.
            const auto button = [page, id]() -> QAbstractButton * {
                for (qsizetype at = 0; at < page->rows().size(); ++at) {
                    if (page->rows().at(at).value(u"id"_s) != id)
                        continue;
                    for (QAbstractButton *button : page->cards().value(at)->findChildren<QAbstractButton *>()) {
                        // The label may turn from publishing to stopping once the press succeeded.
                        // Matching either text finds the same button before and after; matching
                        // only the first would lose it.
                        if (button->text() == u"انتشار"_s || button->text() == u"توقف انتشار"_s)
                            return button;
                    }
                }
                return nullptr;
            };
            // This kind refuses with a failure that carries a message of its own, in place of the
            // plain false the others use.
            return {button, [page] { return page->answer(); }, "POST", u"EntryAnnouncement/Publish"_s,
                    [page](bool) { return !page->isBusy() && !page->isLoading(); }, DevReply::failure(u"نه"_s)};
        }
        if (kind == u"election candidates import"_s) {
            m_fixture->signIn(clerk());
            // As with the document's owner, the record is copied under the lock and the page made
            // after it is dropped.
            QJsonObject election;
            {
                QMutexLocker lock(&m_site->samples->corporate()->mutex());
                election = *m_site->samples->corporate()->record(u"elections"_s, u"elections-4"_s);
            }
            auto *page = push<GovernanceEditor>(new GovernanceEditor(client, *governanceSectionOfKey(u"elections"_s), election),
                                                [](auto *p) { return !p->isLoading() && p->importButton()->isEnabled(); });
            return {[page] { return page->importButton(); }, [page] { return page->answer(); }, "GET",
                    u"Corporate/ElectionSource"_s, [page](bool) { return !page->isBusy(); }};
        }
        if (kind == u"password change for all"_s) {
            m_fixture->signIn({1000});
            auto *page = push<AdminSettingsPage>(new AdminSettingsPage(client, *adminSettingOf(u"passwordPolicy"_s)),
                                                 [](auto *p) { return !p->isLoading() && p->commandButton()->isVisible(); });
            m_site->dialogs->answer(true);
            return {[page] { return page->commandButton(); }, [page] { return page->answer(); }, "POST",
                    u"PasswordSecurity/RequireAllChanges"_s, [page](bool) { return !page->isBusy(); }};
        }
        if (kind == u"asset photo"_s) {
            const QString path = m_folder.filePath(u"photo.png"_s);
            // A real picture is written, since the editor has to decode it: a file that is no
            // image would never raise the count waited for below.
            QImage picture(300, 200, QImage::Format_RGB32);
            picture.fill(Qt::darkBlue);
            if (!picture.save(path, "PNG"))
                qWarning("the photo to pick was not written");
            // The image chooser answers at once with the path written above, so a press goes
            // straight on to the upload.
            m_fixture->hostMethods.insert(u"pickImage"_s, [path](const MethodCall &, const MethodResult &result) { result.success(path); });
            m_fixture->signIn(clerk());
            QJsonObject asset;
            {
                QMutexLocker lock(&m_site->samples->corporate()->mutex());
                asset = *m_site->samples->corporate()->record(u"assets"_s, u"asset-2"_s);
            }
            auto *page = new CorporateAssetEditor(client, asset);
            // Shared and not a local number: the connection and the conditions handed back go on
            // using it after this function has returned.
            auto decoded = std::make_shared<int>(0);
            // Connected before the page is pushed; a decoding that ended earlier would not be
            // counted and the wait for the first one would run out.
            connect(page, &CorporateAssetEditor::photosDecoded, page, [decoded] { ++*decoded; });
            push<CorporateAssetEditor>(page, [decoded](auto *) { return *decoded > 0; });
            // The first decoding belongs to the photos the asset already has, the second to those
            // shown after the upload. So a success needs a count above 1, while a failed upload
            // brings no new decoding and is done when the page is no longer busy.
            return {[page] { return page->addPhotoButton(); }, [page] { return page->answer(); }, "POST",
                    u"CorporateAssets/UploadPhoto"_s, [page, decoded](bool failed) { return !page->isBusy() && (failed || *decoded > 1); }};
        }
        // For an unknown kind the functions stay empty. Callers check pressing.button itself
        // before calling it, because calling an empty std::function throws.
        return {};
    }

private Q_SLOTS:
    // Set once for the whole run, before any page is made, so that all of them are laid out from
    // right to left.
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
        // The heights are chosen so that the page needs no scrolling at a width of 460; the test
        // checks this and fails if a page outgrows its window. A page that gets longer needs a
        // larger number here.
        QTest::newRow("post editor") << u"post"_s << 2400;
        QTest::newRow("web-push centre") << u"web push"_s << 1800;
        QTest::newRow("entry announcement, save") << u"entry announcement"_s << 1800;
        QTest::newRow("entry announcement, preview") << u"entry announcement, preview"_s << 1800;
        QTest::newRow("console page") << u"console page"_s << 1000;
        QTest::newRow("short news editor") << u"short news"_s << 1000;
        QTest::newRow("short news settings") << u"short news settings"_s << 1000;
        QTest::newRow("app releases") << u"app releases"_s << 1800;
    }

    // With no scrolling to make up for a shift, the button can only stay still if the layout
    // itself leaves it alone. Its place is measured three times: before the press, while the write
    // is held, and after the failure.
    void pressedButtonStaysOnAPageThatFits()
    {
        QFETCH(QString, kind);
        QFETCH(int, height);
        // Sized before the page is opened, so the page is laid out for this window from the start.
        m_site->navigator->resize(460, height);
        const ReadyPage page = open(kind);
        QVERIFY(page.button);
        KORVATH_TRY_VERIFY(page.button->isVisible() && page.button->isEnabled());
        test::settleLayouts();
        QScrollArea *scroll = test::scrollAround(page.button);
        QVERIFY(scroll);
        // The page fits: nothing can scroll it to keep the button still.
        QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
        // Measured against the navigator and not the scrolled content, so a shift of the layout
        // and a movement of the scroll bar both show. Unlike the test below, this one compares x
        // as well as y.
        const auto where = [this, &page] { return page.button->mapTo(m_site->navigator.get(), QPoint(0, 0)); };
        const QPoint pressedAt = where();
        const QString write = PortalFixture::api(page.write);
        // Registered before the click, or the request could get the usual reply. The gate keeps
        // the reply back, so the busy state lasts as long as the checks need it.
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
        // Both are waited for, since being idle alone would also hold before the failure has been
        // shown.
        KORVATH_TRY_VERIFY(!answer->isBusy() && answer->errorFeedback());
        test::settleLayouts();
        QCOMPARE(where(), pressedAt);
        QVERIFY(test::inView(scroll, answer->errorFeedback()));
        // Beside the button: right below the footer's buttons.
        QVERIFY(test::viewTop(scroll, answer) >= test::viewTop(scroll, page.button) + page.button->height());
        // The still button is not owed to a scroll that made up for a moved layout: the list has
        // not been scrolled at all.
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    }

    void pressedControlStaysAndAnswersBesideIt_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("fails");
        // Nine kinds, each once done and once failed: 18 rows. The financial export is not among
        // them; it is opened by the test of reading again further down.
        for (const QString &kind : {u"document download"_s, u"bot webhook"_s, u"survey report, PDF"_s, u"survey report, spreadsheet"_s,
                                    u"app release activation"_s, u"asset photo"_s, u"entry announcement publication"_s,
                                    u"password change for all"_s, u"election candidates import"_s}) {
            QTest::addRow("%s, done", qPrintable(kind)) << kind << false;
            QTest::addRow("%s, failed", qPrintable(kind)) << kind << true;
        }
    }

    // In the window of 460 × 740 the layout may change around the control, as long as the control
    // ends up at the same height in the window. The press is held by a gate, so the busy state can
    // be measured before the reply is let through.
    void pressedControlStaysAndAnswersBesideIt()
    {
        QFETCH(QString, kind);
        QFETCH(bool, fails);
        const Pressing pressing = openPressing(kind);
        QVERIFY(pressing.button);
        QAbstractButton *button = pressing.button();
        QVERIFY(button && button->isVisible() && button->isEnabled());
        // A click goes to the middle of the button, so the button has to be in view, and its place
        // is measured only after this scroll.
        QVERIFY(scrollTo(button));
        const auto where = [this, &pressing] {
            test::settleLayouts();
            QAbstractButton *now = pressing.button();
            // -1 stands for a button that is gone or hidden. With 412 before the press it makes a
            // difference of 413, so a vanished button fails the comparison below in place of
            // crashing the test.
            return now && now->isVisible() ? now->mapTo(m_site->navigator.get(), QPoint(0, 0)).y() : -1;
        };
        const int before = where();
        const QString write = PortalFixture::api(pressing.action);
        if (fails)
            m_fixture->server.replyOnce(pressing.method, write, DevReply(pressing.refusal).withGate(u"write"_s));
        else
            m_fixture->server.holdOnce(pressing.method, write, u"write"_s);
        QTest::mouseClick(button, Qt::LeftButton);

        // The place is checked for null first: a page that is rebuilding may have none for a
        // moment.
        KORVATH_TRY_VERIFY(pressing.answer() && pressing.answer()->isBusy());
        const int busy = where();
        KORVATH_TRY_COMPARE(m_fixture->server.requestCount(write), 1);
        m_fixture->server.releaseGate(u"write"_s);
        // What done means is the kind's own matter: after a success it may include the list or the
        // details being read again.
        KORVATH_TRY_VERIFY(pressing.done(fails));
        const int after = where();
        qInfo("%s: %d / %d / %d", qPrintable(kind), before, busy, after);
        // One pixel either way is allowed for rounding in the layouts. Pressed at 412, a button at
        // 413 while busy and at 411 afterwards passes; at 410 it fails.
        QVERIFY2(qAbs(busy - before) <= 1 && qAbs(after - before) <= 1,
                 qPrintable(u"pressed at %1, busy at %2, answered at %3"_s.arg(before).arg(busy).arg(after)));
        QVERIFY(pressing.answer());
        // A failure has to stand as an error and a success as a notice; the other of the two would
        // leave this null and count as nothing said.
        QWidget *shown = fails ? static_cast<QWidget *>(pressing.answer()->errorFeedback()) : pressing.answer()->noticeFeedback();
        QVERIFY2(shown, "nothing is said");
        QScrollArea *scroll = test::scrollAround(shown);
        QVERIFY(scroll);
        QVERIFY2(test::inView(scroll, shown), "the answer is out of view");
        // Beside the control the button is pressed in (the button, or the line of buttons it
        // stands in), right above or right below it.
        ActionAnswer *answer = pressing.answer();
        QWidget *control = pressing.button();
        // Climbs from the button to the ancestor that shares the answer's parent, which is the
        // button itself or the line it stands in. Reaching the top without finding one gives null:
        // the answer is not laid out beside this control.
        while (control && control->parentWidget() != answer->parentWidget())
            control = control->parentWidget();
        QVERIFY2(control, "the answer stands elsewhere");
        const int controlTop = test::viewTop(scroll, control);
        const int answerTop = test::viewTop(scroll, answer);
        // A control at 300 with a height of 40 ends at 340: an answer at 348 below it leaves 8 px.
        // An answer at 240 with a height of 52 above it ends at 292 and leaves 8 px too. An answer
        // at 330 would overlap and give -10, which fails.
        const int gap = answerTop >= controlTop ? answerTop - (controlTop + control->height())
                                                : controlTop - (answerTop + answer->height());
        QVERIFY2(gap >= 0 && gap <= 24, qPrintable(u"%1 px between the button and its answer"_s.arg(gap)));
    }

    // A private document's file is picked by its button, which stays where it was pressed while
    // the desktop's chooser is open and once it answered: the picked file shows below it, and a
    // pick that failed says so beside it.
    void aFilePickAnswersByItsButton_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("a PDF picked") << false;
        QTest::newRow("the pick failed") << true;
    }

    // The chooser is a call to the desktop and not a request to the server, so it is held by
    // keeping its result back, where the other tests use a gate.
    void aFilePickAnswersByItsButton()
    {
        QFETCH(bool, fails);
        m_site->navigator->resize(460, 740);
        m_fixture->signIn(clerk());
        const QString path = m_folder.filePath(u"minutes.pdf"_s);
        {
            // The inner block closes the file before the page can be given its path, so the whole
            // content is on disk by then.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.7\nbody\n%%EOF\n");
        }
        // The chooser stays open until the test answers for it.
        std::optional<MethodResult> chooser;
        // Keeping the result without answering it leaves the page waiting, which is the busy state
        // to be measured. The handler refers to a local variable and serves this test only; the
        // next one gets a new fixture.
        m_fixture->hostMethods.insert(u"pickDocument"_s, [&chooser](const MethodCall &, const MethodResult &result) { chooser = result; });
        auto *page = push<CorporateDocumentUploadPage>(new CorporateDocumentUploadPage(m_fixture->client.get(), 1, u"terms-3"_s),
                                                       [](auto *p) { return !p->isLoading() && p->pickButton()->isVisible(); });
        QAbstractButton *pick = page->pickButton();
        QVERIFY(scrollTo(pick));
        QScrollArea *list = test::scrollAround(pick);
        const int before = test::viewTop(list, pick);
        QTest::mouseClick(pick, Qt::LeftButton);
        // A filled chooser proves that the press has reached the desktop call; only then is there
        // a result to answer below.
        KORVATH_TRY_VERIFY(chooser && page->answer() && page->answer()->isBusy());
        test::settleLayouts();
        QCOMPARE(test::viewTop(list, pick), before);
        if (fails)
            chooser->error(u"failed"_s, u"the chooser failed"_s);
        else
            chooser->success(path);
        KORVATH_TRY_VERIFY(!page->isBusy());
        test::settleLayouts();
        QCOMPARE(test::viewTop(list, pick), before);
        if (fails) {
            QWidget *error = page->errorFeedback();
            // The error has to be inside the answer spot, and the check below has the spot's
            // parent hold the button too, so an error shown elsewhere on the page does not pass.
            QVERIFY(error && page->answer()->isAncestorOf(error));
            QVERIFY(test::inView(list, error));
            QVERIFY(page->answer()->parentWidget()->isAncestorOf(pick));
            return;
        }
        QVERIFY(page->file());
        // The file's facts, below the button.
        bool below = false;
        for (AdminFact *fact : page->findChildren<AdminFact *>()) {
            // The picked file is recognised by its name among the facts shown, and has to start
            // lower than the button did.
            if (fact->isVisible() && fact->value() == u"minutes.pdf"_s)
                below = test::viewTop(list, fact) > before;
        }
        QVERIFY(below);
    }

    // The release list is made anew for every change: read to its end, the last release pressed
    // stays where it was while the change runs and once the list is read again.
    void theReleaseListKeepsItsPlaceWhenMadeAnew()
    {
        m_site->navigator->resize(460, 740);
        m_fixture->signIn({1000});
        auto *page = push<AdminAppReleasesPage>(new AdminAppReleasesPage(m_fixture->client.get()),
                                                [](auto *p) { return !p->isBusy() && p->cards().size() > 1; });
        QScrollBar *bar = page->findChild<QScrollArea *>()->verticalScrollBar();
        // At the very end of the list a shift cannot be made up for by scrolling further down,
        // which makes this the hardest place to keep.
        bar->setValue(bar->maximum());
        test::settleLayouts();
        // The build identifies the release through the new lists, whatever its index is then.
        const QJsonValue build = page->releases().constLast().value(u"build"_s);
        const auto button = [page, build]() -> QAbstractButton * {
            for (qsizetype at = 0; at < page->releases().size(); ++at) {
                if (page->releases().at(at).value(u"build"_s) == build)
                    return AdminAppReleasesPage::cardButton(page->cards().value(at));
            }
            return nullptr;
        };
        const auto where = [this, &button] {
            test::settleLayouts();
            return button()->mapTo(m_site->navigator.get(), QPoint(0, 0)).y();
        };
        const int before = where();
        // The local variable hides the method of the same name, so the method has to be called
        // through this, here and below.
        const int reads = this->reads(u"AppReleases/List"_s);
        m_site->dialogs->answer(QDialog::Accepted);
        QTest::mouseClick(button(), Qt::LeftButton);
        // The press is over only when the list has been read once more than before; without the
        // count the condition could hold before the press had any effect.
        KORVATH_TRY_VERIFY(this->reads(u"AppReleases/List"_s) > reads && !page->isBusy());
        QCOMPARE(where(), before);
    }

    // An answer spot answers below its button when the button stands high in the view, above it
    // lower down: pressed again after the list was scrolled, the answer of the last press goes
    // to the other side, and the button stays where it was pressed all the same.
    void theAnswerChangesSidesUnderAStillButton()
    {
        // Opened as in the table above, but pressed twice: first without a hold, to leave a notice
        // standing, then held, to see the answer change sides.
        const Pressing pressing = openPressing(u"asset photo"_s);
        QVERIFY(pressing.button);
        QAbstractButton *button = pressing.button();
        QVERIFY(scrollTo(button));
        QScrollArea *list = test::scrollAround(button);
        QTest::mouseClick(button, Qt::LeftButton);
        KORVATH_TRY_VERIFY(pressing.done(false) && pressing.answer() && pressing.answer()->noticeFeedback());
        test::settleLayouts();
        // Low in the view: the notice above the button.
        QVERIFY(test::viewTop(list, pressing.answer()) < test::viewTop(list, button));

        // Scrolled by the user until the button stands high in the view.
        QScrollBar *bar = list->verticalScrollBar();
        // setValue() alone does not raise actionTriggered, the signal that goes with a person
        // moving the bar. Raising it first makes the scroll below look like the user's and not
        // like one of the program's own.
        bar->triggerAction(QAbstractSlider::SliderMove);
        // Puts the top of the button a fifth of the way down the view. With a viewport of 600, a
        // value of 400 and the button at 350, the new value is 400 + 350 - 120 = 630 and the
        // button stands at 120.
        bar->setValue(bar->value() + test::viewTop(list, button) - list->viewport()->height() / 5);
        test::settleLayouts();
        const int before = test::viewTop(list, button);
        // The case under test needs the whole button in the upper half. If the list ended too soon
        // to scroll that far, this fails here and not as a puzzling wrong side later.
        QVERIFY(before + button->height() <= list->viewport()->height() / 2);
        const QString write = PortalFixture::api(pressing.action);
        m_fixture->server.holdOnce(pressing.method, write, u"write"_s);
        QTest::mouseClick(button, Qt::LeftButton);
        KORVATH_TRY_VERIFY(pressing.answer()->isBusy());
        test::settleLayouts();
        QCOMPARE(test::viewTop(list, button), before);
        // The side changes as soon as the press is taken up, while the write is still held, and
        // not only when the reply comes.
        QVERIFY(test::viewTop(list, pressing.answer()) > test::viewTop(list, button));
        // Two by now: the upload of the first press and this one. The gate is opened only after
        // the second has arrived.
        KORVATH_TRY_COMPARE(m_fixture->server.requestCount(write), 2);
        m_fixture->server.releaseGate(u"write"_s);
        KORVATH_TRY_VERIFY(pressing.done(false) && pressing.answer()->noticeFeedback());
        QCOMPARE(test::viewTop(list, button), before);
        QVERIFY(test::inView(list, pressing.answer()->noticeFeedback()));
    }

    // A download or an export that failed wrote nothing: its answer offers to read again, and
    // that reads again.
    void aFailedDownloadOffersToReadAgain_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("document download") << u"document download"_s;
        QTest::newRow("survey report export") << u"survey report, PDF"_s;
        QTest::newRow("financial export") << u"financial export"_s;
    }

    void aFailedDownloadOffersToReadAgain()
    {
        QFETCH(QString, kind);
        const Pressing pressing = openPressing(kind);
        QVERIFY(pressing.button);
        QAbstractButton *button = pressing.button();
        QVERIFY(button && button->isEnabled());
        const QString read = PortalFixture::api(pressing.action);
        m_fixture->server.replyOnce(pressing.method, read, DevReply::empty(500));
        QTest::mouseClick(button, Qt::LeftButton);
        KORVATH_TRY_VERIFY(m_fixture->server.requestCount(read) == 1 && pressing.done(true) && pressing.answer()->errorFeedback());
        test::settleLayouts();
        QAbstractButton *again = pressing.answer()->retryButton();
        QVERIFY(again && again->isVisible());
        QCOMPARE(again->text(), u"دریافت دوباره"_s);
        // openPressing() prepared the dialog's answer for the survey report's first press; the
        // second reading is given one of its own.
        m_site->dialogs->answer(1);
        QTest::mouseClick(again, Qt::LeftButton);
        // Exactly two requests: the failed one and one more, so reading again sends a single new
        // request.
        KORVATH_TRY_VERIFY(m_fixture->server.requestCount(read) == 2 && pressing.done(false));
        QVERIFY(pressing.answer()->noticeFeedback());
    }

    // A place says one answer at a time: a failure or a refusal takes the place of the notice of
    // an earlier success, and a refusal goes once its cause is changed.
    void oneAnswerAtAPlace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("survey report export failed after a saved one") << u"survey report"_s;
        QTest::newRow("release description refused after a saved draft") << u"release draft"_s;
        QTest::newRow("resolution refused, then its date changed") << u"resolution"_s;
    }

    // Each branch brings its page to the last state it should show and leaves in expected the one
    // card that may be visible then. An empty text means that no card may be left at all.
    void oneAnswerAtAPlace()
    {
        QFETCH(QString, kind);
        m_site->navigator->resize(460, 740);
        PortalClient *client = m_fixture->client.get();
        QWidget *page = nullptr;
        QString expected;
        if (kind == u"survey report"_s) {
            m_fixture->signIn({1000});
            m_fixture->hostMethods.insert(u"saveFile"_s, [](const MethodCall &, const MethodResult &result) { result.success(true); });
            auto *report = push<ContentReportPage>(
                new ContentReportPage(client, u"گزارش"_s, admin_console::reports::surveyReport, 1057, {{u"surveyId"_s, u"41"_s}}),
                [](auto *p) { return !p->isLoading() && p->pdfButton()->isVisible(); });
            page = report;
            m_site->dialogs->answer(1);
            QTest::mouseClick(report->pdfButton(), Qt::LeftButton);
            KORVATH_TRY_VERIFY(!report->isBusy() && report->notice());
            QCOMPARE(shownAnswers(page), QStringList{u"عملیات انجام شد: فایل گزارش ذخیره شد."_s});
            m_fixture->server.replyOnce("GET", PortalFixture::api(u"Survey/ExportReport"_s), DevReply::empty(500));
            m_site->dialogs->answer(1);
            // The first export has been counted already, so the wait below needs a number to
            // exceed; otherwise the old notice's idle page could end it at once.
            const int sent = reads(u"Survey/ExportReport"_s);
            QTest::mouseClick(report->pdfButton(), Qt::LeftButton);
            KORVATH_TRY_VERIFY(reads(u"Survey/ExportReport"_s) > sent && !report->isBusy() && report->error());
            expected = u"عملیات انجام نشد: فایل گزارش دریافت یا ذخیره نشد."_s;
        } else if (kind == u"release draft"_s) {
            const ReadyPage ready = open(u"app releases"_s);
            QVERIFY(ready.button);
            // open() gives back only the footer and the button, so the page is taken from the top
            // of the navigator; the cast gives null if another page stands there.
            auto *releases = qobject_cast<AdminAppReleasesPage *>(m_site->navigator->top());
            QVERIFY(releases);
            page = releases;
            QTest::mouseClick(ready.button, Qt::LeftButton);
            // The emptied field is the sign that the draft was accepted; being idle alone would
            // hold before the press was taken up as well.
            KORVATH_TRY_VERIFY(!releases->isBusy() && releases->draftField()->text().isEmpty());
            QCOMPARE(shownAnswers(page).size(), 1);
            QVERIFY(shownAnswers(page).constFirst().startsWith(u"عملیات انجام شد: "_s));
            // Everything but the platform is missing, so the page refuses the description. That
            // refusal stands at the field as its error text and not in a card, which is why
            // expected stays empty: the notice of the saved draft has to be gone.
            releases->draftField()->setText(u"{\"platform\": \"windows\"}"_s);
            QTest::mouseClick(ready.button, Qt::LeftButton);
            KORVATH_TRY_VERIFY(!releases->draftField()->errorText().isEmpty());
        } else {
            m_fixture->signIn(clerk());
            QJsonObject resolution;
            {
                QMutexLocker lock(&m_site->samples->corporate()->mutex());
                resolution = *m_site->samples->corporate()->record(u"resolutions"_s, u"resolutions-4"_s);
            }
            // The nested object is a copy, so changing it does not change the record; it has to be
            // put back under "data" afterwards.
            QJsonObject data = resolution.value(u"data"_s).toObject();
            // The due day, 4 May, lies one day before the adoption, 5 May, which the editor
            // refuses. Changed to 6 May below, it comes after the adoption.
            data.insert(u"adoptedOn"_s, u"2024-05-05"_s);
            data.insert(u"dueOn"_s, u"2024-05-04"_s);
            resolution.insert(u"data"_s, data);
            auto *editor = push<GovernanceEditor>(new GovernanceEditor(client, *governanceSectionOfKey(u"resolutions"_s), resolution),
                                                  [](auto *p) { return !p->isLoading() && p->footer()->isVisible(); });
            page = editor;
            QTest::mouseClick(editor->footer()->mainButton(), Qt::LeftButton);
            KORVATH_TRY_COMPARE(editor->error().value_or(QString()), u"تاریخ پایان باید پس از تاریخ آغاز باشد."_s);
            QVERIFY(shownAnswers(page).contains(u"عملیات انجام نشد: تاریخ پایان باید پس از تاریخ آغاز باشد."_s));
            ContentInput *due = editor->form()->input(u"dueOn"_s);
            QVERIFY(due);
            due->change(ContentValue(QJsonValue(u"2024-05-06"_s)));
            QCOMPARE(editor->error(), std::nullopt);
            // The refusal came before anything was sent, and changing the date only takes the
            // refusal away: it does not save by itself.
            QCOMPARE(reads(u"Corporate/SaveResolution"_s), 0);
        }
        const QStringList shown = shownAnswers(page);
        QCOMPARE(shown, expected.isEmpty() ? QStringList() : QStringList{expected});
    }

    // A row's press is held while its list is read again; meanwhile the user presses a field of
    // the page. The field stays where it was pressed: the row made anew, with what stood above it
    // grown shorter, does not take the hold back to the row's place.
    void aLaterPressOutlastsTheRowMadeAnew()
    {
        // The page is built by hand from plain widgets, so that the order of events is exactly
        // known: press the row, press the field, shorten what stands above, replace the row, hand
        // the new row to the hold.
        m_site->navigator->resize(460, 740);
        auto *page = new QWidget;
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        auto *above = new QWidget;
        above->setFixedHeight(300);
        column->addWidget(above);
        auto *field = new QLineEdit;
        column->addWidget(field);
        auto *between = new QWidget;
        between->setFixedHeight(200);
        column->addWidget(between);
        auto *row = new QPushButton(u"انتشار"_s);
        column->addWidget(row);
        auto *below = new QWidget;
        // Only there to make the content taller than the window; without it the list could not be
        // scrolled to 250.
        below->setFixedHeight(900);
        column->addWidget(below);
        scroll->setWidget(list);
        (new QVBoxLayout(page))->addWidget(scroll);
        m_site->navigator->push(page, u"/test"_s);
        KORVATH_TRY_VERIFY(row->isVisible());
        test::settleLayouts();
        // The field begins a little below 300 in the content, so it now stands some 50 px below
        // the top of the view, with the row a little over 200 px below it: both can be clicked.
        scroll->verticalScrollBar()->setValue(250);
        QVERIFY(test::inView(scroll, field) && test::inView(scroll, row));
        ScrollHold *hold = ScrollHold::around(row);
        QVERIFY(hold);
        // Does what a page's list does when one of its rows is pressed. The hold is the
        // connection's context, so the connection ends with whichever of the two goes first.
        connect(row, &QAbstractButton::clicked, hold, [hold, row] { hold->pin(row); });
        QTest::mouseClick(row, Qt::LeftButton);
        QVERIFY(hold->isPinned());

        QTest::mouseClick(field, Qt::LeftButton);
        const auto where = [this, field] {
            test::settleLayouts();
            return field->mapTo(m_site->navigator.get(), QPoint(0, 0)).y();
        };
        // Measured after the second press: this is the place the field has to keep, whatever the
        // earlier press of the row had pinned.
        const int stood = where();
        // The list read again: what stood above is shorter, and the row is made anew.
        above->setFixedHeight(100);
        // Deleted outright, so the pointer pinned at the first click is no longer valid and the
        // hold has to be given the new row through repin().
        delete row;
        auto *again = new QPushButton(u"انتشار"_s);
        // Goes where the old row stood. With the row deleted the column holds above, field,
        // between and below at 0 to 3, so the new row is inserted at 3, before the last.
        column->insertWidget(column->indexOf(between) + 1, again);
        again->show();
        hold->repin(again);
        // 200 px have gone from above the field, so the list has to scroll from 250 to about 50 to
        // keep it still. Had the new row taken the hold back, the field could have moved with it.
        QCOMPARE(where(), stood);
        QVERIFY(test::inView(scroll, field));
    }

    // A clean-up refused for its period says so by the button pressed, and stops saying so once
    // the period or the choice to clear everything changes. The refusal takes the focus to the
    // period, in view already: nothing moves. What the user acts on last stays where it stood
    // while the refusal's words go: the button pressed, while the period changes by itself; the
    // control the pointer pressed next; the period typed into, the caret's line where it was after
    // every key. The user's wheel lets go of it all: the list stays where the wheel left it, but
    // for what its shorter end takes away.
    void aRefusedPeriodGoesOnceChanged_data()
    {
        QTest::addColumn<QString>("refusedBy"); // "click" or "Enter" on the button
        QTest::addColumn<QString>("then");      // "set", "type" or "wheel, set" the text; "click" the option
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("held");      // what stays where it stood: "button", "option", "period"; "" for nothing
        QTest::newRow("a period in range") << u"click"_s << u"set"_s << u"90"_s << u"button"_s;
        QTest::newRow("another period out of range") << u"click"_s << u"set"_s << u"4000"_s << u"button"_s;
        QTest::newRow("clearing everything, clicked") << u"click"_s << u"click"_s << QString() << u"option"_s;
        QTest::newRow("refused by Enter, then typed into") << u"Enter"_s << u"type"_s << u"90"_s << u"period"_s;
        QTest::newRow("refused by a click, then typed into") << u"click"_s << u"type"_s << u"4000"_s << u"period"_s;
        QTest::newRow("the wheel lets go") << u"click"_s << u"wheel, set"_s << u"90"_s << QString();
    }

    void aRefusedPeriodGoesOnceChanged()
    {
        QFETCH(QString, refusedBy);
        QFETCH(QString, then);
        QFETCH(QString, text);
        QFETCH(QString, held);
        m_site->navigator->resize(460, 740);
        m_fixture->signIn({1000});
        auto *tools = push<SecurityLoggingTools>(new SecurityLoggingTools(m_fixture->client.get()), [](auto *p) { return !p->isLoading(); });
        // 0 lies just below the accepted range of 1 to 3650, so the press is refused by the page
        // itself.
        tools->retentionField()->setText(u"0"_s);
        test::settleLayouts();
        QAbstractButton *button = tools->clearButton();
        QVERIFY(scrollTo(button));
        QScrollArea *list = tools->scrollArea();
        QLineEdit *period = tools->retentionField()->lineEdit();
        const auto where = [this](const QWidget *widget) {
            test::settleLayouts();
            return widget->mapTo(m_site->navigator.get(), QPoint(0, 0)).y();
        };
        const int before = where(button);
        if (refusedBy == u"Enter"_s) {
            // Focused as the Tab key would and pressed by the keyboard: no pointer press tells the
            // hold which control was used.
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key_Return);
        } else {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        KORVATH_TRY_COMPARE(tools->error().value_or(QString()), u"مدت نگهداری باید بین ۱ و ۳۶۵۰ روز باشد."_s);
        QVERIFY(tools->errorFeedback() && tools->footer()->isAncestorOf(tools->errorFeedback()));
        QVERIFY(test::inView(list, tools->errorFeedback()));
        // Focus has just gone to the period, which often makes a scroll area move to the focused
        // field; the button must not have moved for it.
        QCOMPARE(where(button), before);
        QCOMPARE(QApplication::focusWidget(), period);
        QVERIFY(test::inView(list, tools->retentionField()));

        // An empty held falls to the button as well, but in that row its place is not compared.
        QWidget *still = held == u"option"_s ? static_cast<QWidget *>(tools->clearAllOption())
                         : held == u"period"_s ? static_cast<QWidget *>(period)
                                               : button;
        const int stood = where(still);
        QScrollBar *bar = list->verticalScrollBar();
        int scrolled = bar->value();
        if (then == u"click"_s) {
            QTest::mouseClick(tools->clearAllOption(), Qt::LeftButton);
        } else if (then == u"type"_s) {
            // Typed over the refused period, one key at a time, as the keyboard sends them.
            QList<QChar> keys{QChar(u'\b')};
            // Backspace takes the refused "0" away first, then the digits follow: for "90" the
            // field reads "", "9" and "90" in turn. The refusal's words may go at any of these
            // keys, so the place is checked after each one.
            for (QChar key : std::as_const(text))
                keys.append(key);
            for (QChar key : std::as_const(keys)) {
                // The keys go to whatever has the focus and not straight to the period, so this
                // also proves that the refusal left the focus there and that nothing takes it away
                // between two keys.
                QWidget *focused = QApplication::focusWidget();
                QVERIFY(focused);
                if (key == u'\b')
                    QTest::keyClick(focused, Qt::Key_Backspace);
                else
                    QTest::keyClick(focused, key.toLatin1());
                QVERIFY2(where(period) == stood, qPrintable(u"after %1 the period moved from %2 to %3"_s
                                                               .arg(key == u'\b' ? u"Backspace"_s : QString(key))
                                                               .arg(stood)
                                                               .arg(where(period))));
                QVERIFY(test::inView(list, period));
            }
            // Shows that the keys replaced the old text: had the 0 stayed, the field would read
            // "090" or "900" and not "90".
            QCOMPARE(tools->retentionField()->text(), text);
        } else if (then == u"wheel, set"_s) {
            // A notch up over the list.
            const QPointF middle(list->viewport()->width() / 2.0, list->viewport()->height() / 2.0);
            // 120 is one notch of a common wheel and a positive value scrolls up. There is no
            // pixel distance, as with a mouse, and the event goes to the viewport, where wheel
            // events over the list arrive.
            QWheelEvent wheel(middle, list->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(list->viewport(), &wheel);
            // The notch has to have had an effect, which needs a list scrolled down beforehand;
            // the value left by the wheel is then the one to keep.
            QVERIFY(bar->value() < scrolled);
            scrolled = bar->value();
            tools->retentionField()->setText(text);
        } else {
            tools->retentionField()->setText(text);
        }
        // Expected for 4000 too, which is also out of range: the refusal belonged to the old text,
        // and the new one is judged only at the next press.
        QCOMPARE(tools->error(), std::nullopt);
        test::settleLayouts();
        // The card may be deleted or merely hidden; either way its words are gone from the page.
        QVERIFY(!tools->errorFeedback() || !tools->errorFeedback()->isVisible());
        if (held.isEmpty()) {
            // Nothing held: no room kept below the list.
            QVERIFY(!ScrollHold::around(button)->room()->isVisible());
            // Without the refusal's words the list is shorter, so its end may cut the value down:
            // left at 500 with a new maximum of 480 it stands at 480, with a maximum of 620 it
            // stays at 500.
            QCOMPARE(bar->value(), qMin(scrolled, bar->maximum()));
        } else {
            QCOMPARE(where(still), stood);
            QVERIFY(test::inView(list, still));
        }
        // The clean-up was pressed once and refused; none of the later changes may send it after
        // all.
        QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(u"Logging/ClearOldLogs"_s)), 0);
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the code moc
// makes for it has to be included below it.
KORVATH_TEST_MAIN(FooterAnswerTest)
#include "footer_answer_test.moc"
