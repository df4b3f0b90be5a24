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
#include "core/kit/news_pagination.h"
#include "core/kit/page_navigator.h"
#include "core/kit/reading_order.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/state/motion.h"
#include "news/article_page.h"
#include "news/news_page.h"
#include "shell/area_hooks.h"
#include "shell/portal_app.h"
#include "shell/portal_bottom_bar.h"
#include "shell/portal_tab.h"
#include "sports/match_preview_page.h"

#include "demo_stand_in.h"
#include "nothing_under_way.h"
#include "out_of_view.h"
#include "press_sweep.h"
#include "scripted_dialogs.h"
#include "shown_widgets.h"
#include "started_portal_app.h"
#include "test_main.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

QRect rectInWindow(const QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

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
    void cleanup() { m_window.reset(); }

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
    bool calm();
    // Presses the control as a keyboard user does, from the control itself.
    void press(QWidget *control, Qt::Key key);
    // Waits for the focus to land on what `expected` finds, and says what is wrong with it.
    QString placeFault(const std::function<QWidget *()> &expected);

    std::optional<DemoStandIn> m_standIn;
    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<QWidget> m_window;
    PortalApp *m_app = nullptr;
};

void PlaceAfterPressTest::initTestCase()
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    // Animations run on the fixture's clock, which stands still.
    Motion::instance().setReduced(true);
    installAreaHooks();
    m_fixture = std::make_unique<PortalFixture>();
    m_standIn.emplace(*m_fixture);
    m_fixture->signIn({1000});
}

void PlaceAfterPressTest::cleanupTestCase()
{
    m_window.reset();
    m_standIn->vantra.reset();
    m_fixture.reset();
    m_standIn.reset();
    Motion::instance().setReduced(false);
}

bool PlaceAfterPressTest::calm()
{
    const bool quiet = waitUntilCalm({QCoreApplication::instance(), m_fixture->client.get(), m_window.get()});
    settleLayouts();
    return quiet;
}

QWidget *PlaceAfterPressTest::open(const QString &where)
{
    m_app = startedPortalApp(*m_fixture, m_window);
    PortalShell *shell = m_app->shell();
    PortalClient *client = m_fixture->client.get();
    bool pushed = true;
    if (where.startsWith(u"tab:"_s)) {
        pushed = false;
        for (PortalTab tab : {PortalTab::Home, PortalTab::Sports, PortalTab::About, PortalTab::Categories,
                              PortalTab::Statistics}) {
            if (u"tab:"_s + portalTabName(tab) == where)
                shell->changeTab(tab);
        }
    } else if (where == u"settings"_s) {
        shell->contentNavigator()->push(new AppSettingsPage(m_fixture->settings.get(), client), u"/settings"_s);
    } else if (where == u"news archive"_s) {
        shell->contentNavigator()->push(new NewsPage(client, std::nullopt, true), u"/news"_s);
    } else if (where == u"match preview"_s) {
        shell->contentNavigator()->push(new MatchPreviewPage(client), u"/match-preview"_s);
    } else if (where == u"article"_s) {
        // One the press sweep, running beside it with the same likes kept, leaves alone.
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
            return nullptr;
        add->click();
        if (!waitUntil([&] { return shell->contentNavigator()->top() != list; }))
            return nullptr;
    } else if (where == u"account history"_s) {
        shell->contentNavigator()->push(new AccountHistoryPage(client), u"/history"_s);
    } else if (where == u"registration"_s) {
        shell->contentNavigator()->push(new RegistrationPage(client), u"/register"_s);
    } else if (where == u"holdings"_s) {
        // The first read fails, the retry's read comes.
        m_fixture->server.replyOnce("GET", PortalFixture::api(u"Shareholder/Mine"_s), devserver::DevReply::empty(503));
        shell->contentNavigator()->push(new HoldingsPage(client), u"/holdings"_s);
    } else if (where == u"sync queue"_s) {
        shell->contentNavigator()->push(new SyncQueuePage(SyncClient::of(client->channelSync())), u"sync/queue"_s);
    } else if (where.startsWith(u"route:"_s)) {
        const AdminPageMaker maker = adminPageMaker(where.mid(6));
        if (!maker)
            return nullptr;
        shell->contentNavigator()->push(maker(client, where.mid(6)), where.mid(6));
    }
    if (!waitUntil([&] { return shell->contentPushed() == pushed && shell->contentNavigator()->top(); }) || !calm())
        return nullptr;
    QWidget *top = shell->contentNavigator()->top();
    if (!waitUntil([top] { return top->isEnabled(); }))
        return nullptr;
    return top;
}

void PlaceAfterPressTest::press(QWidget *control, Qt::Key key)
{
    control->setFocus(Qt::TabFocusReason);
    QTest::keyClick(control, key);
}

QString PlaceAfterPressTest::placeFault(const std::function<QWidget *()> &expected)
{
    QWidget *bottomArea = m_app->shell()->bottomBar()->parentWidget();
    const auto fault = [&]() -> QString {
        QWidget *focused = QApplication::focusWidget();
        QWidget *wanted = expected();
        if (!focused)
            return u"the focus went nowhere"_s;
        if (!wanted)
            return u"nothing to find where the focus should be; it is on "_s + PressSweep::named(focused);
        if (focused != wanted)
            return u"the focus is on %1, not on %2"_s.arg(PressSweep::named(focused), PressSweep::named(wanted));
        if (!focused->isVisible() || !focused->isEnabled())
            return u"the focused control is hidden or disabled"_s;
        if (FocusMarks::markedControl() != focused)
            return u"the focused control shows no ring"_s;
        if (const QString out = outOfView(focused); !out.isEmpty())
            return out;
        if (rectInWindow(focused).intersects(rectInWindow(bottomArea)))
            return u"the focused control lies under the bottom bar"_s;
        return {};
    };
    if (waitUntil([&] { return calm() && fault().isEmpty(); }))
        return {};
    return fault();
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
    QWidget *receiver = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get();
    QTest::keyClick(receiver, forward ? Qt::Key_Tab : Qt::Key_Backtab);
    const QString fault = placeFault([wanted] { return wanted; });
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
    QTest::newRow("news archive, page 2 by Enter") << u"news archive"_s << u"۲"_s << int(Qt::Key_Return);
    QTest::newRow("news archive, the next page by Space") << u"news archive"_s << u"صفحهٔ بعد"_s << int(Qt::Key_Space);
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
    } else if (where == u"news archive"_s) {
        auto *news = qobject_cast<NewsPage *>(page);
        QVERIFY(news);
        QVERIFY(waitUntil([news] { return news->pagination() != nullptr; }));
        NewsPagination *pager = news->pagination();
        control = pressed == u"۲"_s ? pager->pageButton(2) : pager->nextButton();
        if (pressed == u"۲"_s) {
            // Page 2's first card.
            counterpart = [news]() -> QWidget * {
                if (!news->pagination() || news->pagination()->currentPage() != 2)
                    return nullptr;
                const QList<QWidget *> cards = shownPartsOf(news->content(), u"korvath::NewsStoryCard"_s);
                return cards.isEmpty() ? nullptr : firstStopOf(cards.first());
            };
        } else {
            counterpart = [news]() -> QWidget * {
                return news->pagination() && news->pagination()->currentPage() == 2 ? news->pagination()->nextButton() : nullptr;
            };
        }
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
    m_fixture->server.replyOnce("GET", PortalFixture::api(u"Corporate/FinancialExport"_s), devserver::DevReply::empty(503));
    press(exportButton, Qt::Key(key));
    const QString fault = placeFault([&]() -> QWidget * {
        if (QWidget *focused = QApplication::focusWidget(); focused && focused == page->retryButton())
            return focused;
        return exportButton && exportButton->isEnabled() ? exportButton.data() : nullptr;
    });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(page->error());
    ErrorFeedback *answer = page->errorFeedback();
    QVERIFY(answer && answer->isVisible());
    const QString out = outOfView(answer);
    QVERIFY2(out.isEmpty(), qPrintable(u"the answer "_s + out));
    QVERIFY2(!rectInWindow(answer).intersects(rectInWindow(m_app->shell()->bottomBar()->parentWidget())),
             "the answer lies under the bottom bar");
}

KORVATH_TEST_MAIN(PlaceAfterPressTest)
#include "place_after_press_test.moc"
