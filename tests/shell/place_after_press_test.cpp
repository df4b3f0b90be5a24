// The keyboard keeps its place in the shell as the client runs, over the stand-in's sample
// content. A click on a part of a page that takes no focus (a slide's caption, a short news
// card's text, the about page's text) keeps the place there: Tab goes on from it in reading order,
// not from the top of the window. A press that makes its control anew or swaps it for another
// (a theme chosen, a competition shown, a prediction sent, a page of a list opened) leaves the
// focus on the pressed control or its counterpart, marked, in view and clear of the floating
// bottom bar.
#include "account/account_history_page.h"
#include "account/app_settings_page.h"
#include "account/registration_page.h"
#include "admin_console/admin_routes.h"
#include "admin_console/list_pager.h"
#include "channel_sync/sync_client.h"
#include "channel_sync/sync_queue_page.h"
#include "corporate/admin_corporate_reports.h"
#include "corporate/members/holdings_page.h"
#include "core/kit/error_feedback.h"
#include "core/kit/focus_in_view.h"
#include "core/kit/focus_mark.h"
#include "core/kit/page_navigator.h"
#include "core/kit/reading_order.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/state/motion.h"
#include "news/article_page.h"
#include "shell/portal_app.h"
#include "shell/portal_bottom_bar.h"
#include "shell/portal_tab.h"
#include "sports/match_preview_page.h"

#include "out_of_view.h"
#include "press_sweep.h"
#include "pressed_shell.h"
#include "scripted_dialogs.h"
#include "shown_widgets.h"
#include "test_main.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <functional>
#include <optional>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

// The shown widgets inside `root` of a class, or of a name, in reading order.
QList<QWidget *> shownPartsOf(QWidget *root, const QString &kind)
{
    QList<QWidget *> found;
    for (QWidget *widget : widgetsInReadingOrder(root->window())) {
        if ((widget->inherits(kind.toLatin1().constData()) || widget->objectName() == kind) && widget->isVisible()
            && root->isAncestorOf(widget))
            found.append(widget);
    }
    return found;
}

// The first Tab stop of a part: itself, or the first inside it.
QWidget *firstStopOf(QWidget *part)
{
    for (QWidget *widget : widgetsInReadingOrder(part->window())) {
        if ((widget == part || part->isAncestorOf(widget)) && widget->isVisible() && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus))
            return widget;
    }
    return nullptr;
}

QAbstractButton *shownButtonWhere(QWidget *root, const std::function<bool(QAbstractButton *)> &is)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && is(button))
            return button;
    }
    return nullptr;
}

} // namespace

class PlaceAfterPressTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup() { m_shell->close(); }

    void tabGoesOnFromTheTextClicked_data();
    void tabGoesOnFromTheTextClicked();
    void theFocusStaysWithThePress_data();
    void theFocusStaysWithThePress();
    void aListsPagerKeepsTheFocus_data();
    void aListsPagerKeepsTheFocus();
    void aControlPressedKeepsTheFocus_data();
    void aControlPressedKeepsTheFocus();
    void aFailedExportKeepsTheFocusAndItsAnswerInView_data();
    void aFailedExportKeepsTheFocusAndItsAnswerInView();

private:
    // The page on the shell, once it has everything it asked for.
    QWidget *open(const QString &where);
    bool show(PortalShell *shell, PortalFixture &fixture, const QString &where);
    bool calm() { return m_shell->calm(); }
    static void press(QWidget *control, Qt::Key key) { PressedShell::press(control, key); }
    QString placeFault(const std::function<QWidget *()> &expected) { return m_shell->landingFault(expected); }

    std::optional<PressedShell> m_shell;
};

void PlaceAfterPressTest::initTestCase()
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    // Animations run on the fixture's clock, which stands still.
    Motion::instance().setReduced(true);
    m_shell.emplace();
}

void PlaceAfterPressTest::cleanupTestCase()
{
    m_shell.reset();
    Motion::instance().setReduced(false);
}

QWidget *PlaceAfterPressTest::open(const QString &where)
{
    PortalFixture &fixture = m_shell->fixture();
    const bool pushed = !where.startsWith(u"tab:"_s);
    return m_shell->open([&](PortalShell *shell) { return show(shell, fixture, where); }, pushed);
}

bool PlaceAfterPressTest::show(PortalShell *shell, PortalFixture &fixture, const QString &where)
{
    PortalClient *client = fixture.client.get();
    if (where.startsWith(u"tab:"_s)) {
        for (PortalTab tab : {PortalTab::Home, PortalTab::Sports, PortalTab::About, PortalTab::Categories,
                              PortalTab::Statistics}) {
            if (u"tab:"_s + portalTabName(tab) == where)
                shell->changeTab(tab);
        }
    } else if (where == u"settings"_s) {
        shell->contentNavigator()->push(new AppSettingsPage(fixture.settings.get(), client), u"/settings"_s);
    } else if (where == u"match preview"_s) {
        shell->contentNavigator()->push(new MatchPreviewPage(client), u"/match-preview"_s);
    } else if (where == u"article"_s) {
        shell->contentNavigator()->push(new ArticlePage(client, 1005), u"/article/1005"_s);
    } else if (where == u"asset editor"_s) {
        // A new asset, from the list's own button.
        shell->contentNavigator()->push(adminPageMaker(u"/panel/corporate/assets"_s)(client, u"/panel/corporate/assets"_s),
                                        u"/panel/corporate/assets"_s);
        QWidget *list = shell->contentNavigator()->top();
        QAbstractButton *add = nullptr;
        if (!waitUntil([&] {
                add = shownButtonWhere(list, [](QAbstractButton *button) { return button->text() == u"ثبت اموال"_s; });
                return add && add->isEnabled();
            }))
            return false;
        add->click();
        if (!waitUntil([&] { return shell->contentNavigator()->top() != list; }))
            return false;
    } else if (where == u"account history"_s) {
        shell->contentNavigator()->push(new AccountHistoryPage(client), u"/history"_s);
    } else if (where == u"registration"_s) {
        shell->contentNavigator()->push(new RegistrationPage(client), u"/register"_s);
    } else if (where == u"holdings"_s) {
        // The first read fails, the retry's read comes.
        fixture.server.replyOnce("GET", PortalFixture::api(u"Shareholder/Mine"_s), devserver::DevReply::empty(503));
        shell->contentNavigator()->push(new HoldingsPage(client), u"/holdings"_s);
    } else if (where == u"sync queue"_s) {
        shell->contentNavigator()->push(new SyncQueuePage(SyncClient::of(client->channelSync())), u"sync/queue"_s);
    } else if (where.startsWith(u"route:"_s)) {
        const AdminPageMaker maker = adminPageMaker(where.mid(6));
        if (!maker)
            return false;
        shell->contentNavigator()->push(maker(client, where.mid(6)), where.mid(6));
    }
    return true;
}

void PlaceAfterPressTest::tabGoesOnFromTheTextClicked_data()
{
    QTest::addColumn<QString>("where");
    // The class of the part that holds the text, and the text when it names one.
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("forward");
    for (const bool forward : {true, false}) {
        const char *way = forward ? "Tab" : "Shift+Tab";
        QTest::addRow("home, a slide's caption, %s", way) << u"tab:home"_s << u"slide-0"_s << QString() << forward;
        QTest::addRow("home, a short news card's text, %s", way)
            << u"tab:home"_s << u"korvath::VantraNewsCard"_s << QString() << forward;
    }
    // Its first line: Shift+Tab from it goes to the app bar, as it should.
    QTest::newRow("about, its text, Tab") << u"tab:about"_s << u"korvath::AboutPage"_s << u"خبر، تحلیل و صدای هواداران"_s << true;
}

void PlaceAfterPressTest::tabGoesOnFromTheTextClicked()
{
    QFETCH(QString, where);
    QFETCH(QString, holder);
    QFETCH(QString, text);
    QFETCH(bool, forward);
    ScriptedDialogs dialogs;
    QWidget *page = open(where);
    QVERIFY(page);
    TextBlock *clicked = nullptr;
    QVERIFY2(waitUntil([&] {
                 const QList<QWidget *> holders = shownPartsOf(page, holder);
                 for (QWidget *each : holders) {
                     for (QWidget *block : shownPartsOf(each, u"korvath::TextBlock"_s)) {
                         auto *candidate = static_cast<TextBlock *>(block);
                         if (text.isEmpty() || candidate->text() == text) {
                             clicked = candidate;
                             return true;
                         }
                     }
                 }
                 return false;
             }),
             qPrintable(u"no text shown in "_s + holder));
    bringIntoView(clicked);
    settleLayouts();
    QWidget *wanted = nextInReadingOrder(clicked, forward);
    QVERIFY(wanted);
    QVERIFY2(page->isAncestorOf(wanted), qPrintable(PressSweep::named(wanted)));

    QTest::mouseClick(clicked, Qt::LeftButton, {}, clicked->rect().center());
    QWidget *receiver = QApplication::focusWidget() ? QApplication::focusWidget() : m_shell->window();
    QTest::keyClick(receiver, forward ? Qt::Key_Tab : Qt::Key_Backtab);
    // What comes next from the text once the page has settled: a part that was still coming
    // when the text was clicked (a picture's room, a section's rows) stands where it stands.
    QPointer<TextBlock> place(clicked);
    const QString fault = placeFault([place, forward]() -> QWidget * { return place ? nextInReadingOrder(place, forward) : nullptr; });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void PlaceAfterPressTest::theFocusStaysWithThePress_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<int>("key");
    QTest::newRow("settings, dark by Enter") << u"settings"_s << u"تاریک"_s << int(Qt::Key_Return);
    QTest::newRow("settings, light by Space") << u"settings"_s << u"روشن"_s << int(Qt::Key_Space);
    QTest::newRow("sports, a competition by Enter") << u"tab:sports"_s << u"لیگ قهرمانان آسیا ۲"_s << int(Qt::Key_Return);
    QTest::newRow("prediction, an option by Space") << u"match preview"_s << u"prediction-option-2"_s << int(Qt::Key_Space);
    QTest::newRow("prediction, sent by Enter") << u"match preview"_s << u"prediction-send"_s << int(Qt::Key_Return);
}

void PlaceAfterPressTest::theFocusStaysWithThePress()
{
    QFETCH(QString, where);
    QFETCH(QString, pressed);
    QFETCH(int, key);
    ScriptedDialogs dialogs;
    QWidget *page = open(where);
    QVERIFY(page);
    std::function<QWidget *()> counterpart;
    QAbstractButton *control = nullptr;
    if (where == u"settings"_s) {
        auto *settings = qobject_cast<AppSettingsPage *>(page) ? qobject_cast<AppSettingsPage *>(page)
                                                               : page->findChild<AppSettingsPage *>();
        QVERIFY(settings);
        const auto find = [settings, pressed]() -> QWidget * {
            for (QAbstractButton *choice : settings->themeChoices()) {
                if (choice->text() == pressed || choice->accessibleName() == pressed)
                    return choice;
            }
            return nullptr;
        };
        control = qobject_cast<QAbstractButton *>(find());
        counterpart = find;
    } else if (where == u"tab:sports"_s) {
        const auto find = [page, pressed]() -> QWidget * {
            return shownButtonWhere(page, [pressed](QAbstractButton *card) {
                return card->objectName() == u"competition-card"_s && card->accessibleName().contains(pressed);
            });
        };
        QVERIFY(waitUntil([&] { return find() != nullptr; }));
        control = qobject_cast<QAbstractButton *>(find());
        QVERIFY(!control->isChecked());
        counterpart = find;
    } else if (where == u"match preview"_s) {
        const auto named = [page](const QString &name) -> QWidget * {
            return shownButtonWhere(page, [name](QAbstractButton *button) { return button->objectName() == name; });
        };
        QVERIFY2(waitUntil([&] { return named(u"prediction-option-2"_s) != nullptr; }), "no prediction to make");
        if (pressed == u"prediction-send"_s) {
            named(u"prediction-option-2"_s)->setFocus(Qt::TabFocusReason);
            QTest::keyClick(named(u"prediction-option-2"_s), Qt::Key_Space);
            QVERIFY(waitUntil([&] { return named(u"prediction-send"_s) && named(u"prediction-send"_s)->isEnabled(); }));
            // The confirmation, with what it says in view.
            counterpart = [page]() -> QWidget * {
                QWidget *voted = page->findChild<QWidget *>(u"prediction-voted"_s);
                auto *title = voted ? voted->findChild<TextBlock *>(u"status-title"_s) : nullptr;
                return title && title->text() == u"پیش‌بینی شما ثبت شد."_s && outOfView(title).isEmpty() ? voted : nullptr;
            };
        } else {
            counterpart = [named, pressed] { return named(pressed); };
        }
        control = qobject_cast<QAbstractButton *>(named(pressed));
    }
    QVERIFY2(control, qPrintable(u"no "_s + pressed));
    press(control, Qt::Key(key));
    const QString fault = placeFault(counterpart);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void PlaceAfterPressTest::aListsPagerKeepsTheFocus_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("next");
    // The lists whose sample content runs past one page.
    const QStringList lists{u"/panel/security/user"_s, u"/panel/security/role"_s, u"/panel/security/logging/all-logs"_s};
    for (const QString &route : lists) {
        QTest::addRow("%s, the next page", qPrintable(route)) << route << true;
        QTest::addRow("%s, back", qPrintable(route)) << route << false;
    }
}

void PlaceAfterPressTest::aListsPagerKeepsTheFocus()
{
    QFETCH(QString, route);
    QFETCH(bool, next);
    ScriptedDialogs dialogs;
    QWidget *page = open(u"route:"_s + route);
    QVERIFY2(page, qPrintable(u"no page at "_s + route));
    const auto pager = [page]() -> ListPager * {
        for (ListPager *each : page->findChildren<ListPager *>()) {
            if (each->isVisible())
                return each;
        }
        return nullptr;
    };
    QVERIFY2(waitUntil([&] { return pager() && pager()->nextButton()->isEnabled(); }), "no second page to open");
    if (!next) {
        press(pager()->nextButton(), Qt::Key_Space);
        QVERIFY(waitUntil([&] { return calm() && pager() && pager()->page() == 2 && pager()->previousButton()->isEnabled(); }));
    }
    const int from = pager()->page();
    QAbstractButton *pressed = next ? pager()->nextButton() : pager()->previousButton();
    press(pressed, Qt::Key_Space);
    // The same button, or the other one where its own stands disabled at the list's end.
    const QString fault = placeFault([&]() -> QWidget * {
        ListPager *shown = pager();
        if (!shown || shown->page() != from + (next ? 1 : -1))
            return nullptr;
        QAbstractButton *same = next ? shown->nextButton() : shown->previousButton();
        return same->isEnabled() ? same : next ? shown->previousButton() : shown->nextButton();
    });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void PlaceAfterPressTest::aControlPressedKeepsTheFocus_data()
{
    QTest::addColumn<QString>("where");
    // The control's object name, else what it says.
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<int>("key");
    // A control the press disables, hides or makes anew while what it asked for loads: the same
    // control once it stands again.
    QTest::newRow("categories, search by Enter") << u"route:/panel/base-info/category"_s << u"جست‌وجو"_s << int(Qt::Key_Return);
    QTest::newRow("hashtags, search by Space") << u"route:/panel/base-info/hashtag"_s << u"جست‌وجو"_s << int(Qt::Key_Space);
    QTest::newRow("short news console, search and refresh by Enter") << u"route:/panel/content/vantra-vesk"_s << u"جستجو و تازه‌سازی"_s << int(Qt::Key_Return);
    QTest::newRow("short news console, search and refresh by Space") << u"route:/panel/content/vantra-vesk"_s << u"جستجو و تازه‌سازی"_s << int(Qt::Key_Space);
    QTest::newRow("statistics, a category by Enter") << u"tab:statistics"_s << u"squad-category-1"_s << int(Qt::Key_Return);
    QTest::newRow("statistics, a category by Space") << u"tab:statistics"_s << u"squad-category-3"_s << int(Qt::Key_Space);
    QTest::newRow("categories, a row by Enter") << u"tab:categories"_s << u"category-row-1"_s << int(Qt::Key_Return);
    QTest::newRow("categories, a row by Space") << u"tab:categories"_s << u"category-row-2"_s << int(Qt::Key_Space);
    // A retry that goes once read again: the retry shown again, or what the read shows.
    QTest::newRow("account history, retry by Enter") << u"account history"_s << u"تلاش دوباره"_s << int(Qt::Key_Return);
    QTest::newRow("holdings, retry by Space, the holdings come") << u"holdings"_s << u"تلاش دوباره"_s << int(Qt::Key_Space);
    // A header or a form made anew once what was asked for came: the same control in it.
    QTest::newRow("sync queue, to review by Enter") << u"sync queue"_s << u"نیازمند بررسی"_s << int(Qt::Key_Return);
    QTest::newRow("sync queue, refresh by Space") << u"sync queue"_s << u"دریافت پیام‌های جدید با VPN"_s << int(Qt::Key_Space);
    QTest::newRow("registration, by email by Enter") << u"registration"_s << u"ایمیل"_s << int(Qt::Key_Return);
    QTest::newRow("registration, by mobile by Space") << u"registration"_s << u"موبایل"_s << int(Qt::Key_Space);
    // A like recorded leaves its button disabled for good: the control after it.
    QTest::newRow("article, liked by Enter") << u"article"_s << u"article-like"_s << int(Qt::Key_Return);
    // A control that grows or moves what stands around it: it stays in view.
    QTest::newRow("article, more of a list by Enter") << u"article"_s << u"نمایش بیشتر"_s << int(Qt::Key_Return);
    QTest::newRow("asset editor, a registered custodian by Enter") << u"asset editor"_s << u"شخص ثبت‌شده"_s << int(Qt::Key_Return);
    QTest::newRow("asset editor, an outside custodian by Space") << u"asset editor"_s << u"شخص خارج از فهرست"_s << int(Qt::Key_Space);
    QTest::newRow("notifications, the audience by Enter")
        << u"route:/panel/settings/notifications"_s << u"به‌روزرسانی مخاطبان"_s << int(Qt::Key_Return);
    QTest::newRow("home, more of a list by Space") << u"tab:home"_s << u"نمایش بیشتر"_s << int(Qt::Key_Space);
}

void PlaceAfterPressTest::aControlPressedKeepsTheFocus()
{
    QFETCH(QString, where);
    QFETCH(QString, pressed);
    QFETCH(int, key);
    ScriptedDialogs dialogs;
    QWidget *page = open(where);
    QVERIFY2(page, qPrintable(u"nothing opens at "_s + where));
    // Its text once shown may change (more, then less): the first found is kept by its name.
    const auto find = [page, pressed](const QString &said) -> QWidget * {
        return shownButtonWhere(page, [pressed, said](QAbstractButton *button) {
            return button->isEnabled()
                && (button->objectName() == pressed
                    || (button->objectName().isEmpty() && (button->text() == said || button->accessibleName() == said)));
        });
    };
    QVERIFY2(waitUntil([&] { return find(pressed) != nullptr; }), qPrintable(u"no "_s + pressed));
    QPointer<QWidget> control = find(pressed);
    const QString said = qobject_cast<QAbstractButton *>(control)->text();
    bringIntoView(control);
    settleLayouts();
    press(control, Qt::Key(key));
    const QString fault = placeFault([&]() -> QWidget * {
        if (control && control->isVisible() && control->isEnabled())
            return control;
        if (QWidget *again = find(pressed) ? find(pressed) : find(said))
            return again;
        // Disabled for good (a like recorded), itself or made anew: the control after it.
        QWidget *same = control ? control.data()
                                : shownButtonWhere(page, [pressed](QAbstractButton *button) { return button->objectName() == pressed; });
        if (same && same->isVisible() && !same->isEnabled())
            return nextInReadingOrder(same, true);
        // Gone with what it waited for (a retry once read): the first control of what came.
        auto *holdings = qobject_cast<HoldingsPage *>(page);
        return holdings && !holdings->requestState() ? firstStopOf(holdings) : nullptr;
    });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void PlaceAfterPressTest::aFailedExportKeepsTheFocusAndItsAnswerInView_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("by Enter") << int(Qt::Key_Return);
    QTest::newRow("by Space") << int(Qt::Key_Space);
}

// The export lies far down the reports page and is disabled while it runs. Once it failed, the
// focus is on it again (or on its answer's retry), and its answer stands whole in view by it,
// clear of the bottom bar: the page did not go back to its top while the export ran.
void PlaceAfterPressTest::aFailedExportKeepsTheFocusAndItsAnswerInView()
{
    QFETCH(int, key);
    auto *page = qobject_cast<AdminCorporateReportsPage *>(open(u"route:/panel/corporate/reports"_s));
    QVERIFY(page);
    QVERIFY(waitUntil([page] { return page->exportButton() && page->exportButton()->isEnabled(); }));
    QPointer<QAbstractButton> exportButton = page->exportButton();
    bringIntoView(exportButton);
    settleLayouts();
    QVERIFY2(page->scrollArea()->verticalScrollBar()->value() > 0, "the export does not lie low on the page");
    m_shell->fixture().server.replyOnce("GET", PortalFixture::api(u"Corporate/FinancialExport"_s), devserver::DevReply::empty(503));
    press(exportButton, Qt::Key(key));
    // Only once the export has failed and said so: the button stands enabled before it starts
    // too.
    const auto answer = [page]() -> ErrorFeedback * {
        ErrorFeedback *shown = page->error() ? page->errorFeedback() : nullptr;
        return shown && shown->isVisible() ? shown : nullptr;
    };
    const QString fault = placeFault([&]() -> QWidget * {
        if (!answer())
            return nullptr;
        if (QWidget *focused = QApplication::focusWidget(); focused && focused == page->retryButton())
            return focused;
        return exportButton && exportButton->isEnabled() ? exportButton.data() : nullptr;
    });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // The answer comes into view once the layouts it changed have settled.
    QWidget *bottomArea = m_shell->shell()->bottomBar()->parentWidget();
    const auto answerFault = [&]() -> QString {
        if (!answer())
            return u"no answer shown"_s;
        if (const QString out = outOfView(answer()); !out.isEmpty())
            return u"the answer "_s + out;
        if (PressedShell::rectInWindow(answer()).intersects(PressedShell::rectInWindow(bottomArea)))
            return u"the answer lies under the bottom bar"_s;
        return {};
    };
    QVERIFY2(waitUntil([&] { return calm() && answerFault().isEmpty(); }), qPrintable(answerFault()));
}

KORVATH_TEST_MAIN(PlaceAfterPressTest)
#include "place_after_press_test.moc"
