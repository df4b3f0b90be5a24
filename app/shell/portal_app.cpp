/*
 * Builds the client's frame and keeps it in step with the session. PortalApp makes a PortalShell
 * the root page of the application navigator; the shell stacks app bar and body, floats the bottom
 * area, drawer and snack bars over them, and holds a second navigator for the current tab's pages.
 * Client, drawer, update and navigation signals lead to rebuild(), which hands the state in m_tab,
 * m_restoring and m_contentPushed to the widgets, while renewRootPage() replaces the tab's page.
 * The session calls are coroutines that test a QPointer to the shell after waiting, because the
 * shell may be gone by then.
 */
#include "shell/portal_app.h"

#include "account/app_settings_page.h"
#include "account/app_update_page.h"
#include "account/app_updates.h"
#include "account/update_presentation.h"
#include "channel_sync/hourly_sync.h"
#include "core/kit/request_state.h"
#include "core/state/app_lifecycle.h"
#include "core/kit/app_loading_host.h"
#include "core/state/app_settings.h"
#include "core/kit/brand_logo.h"
#include "core/kit/dialog_memory_release.h"
#include "core/kit/focus_in_view.h"
#include "core/kit/focus_keeper.h"
#include "core/state/heap_release.h"
#include "core/state/clock.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/loading_signal.h"
#include "core/kit/page_navigator.h"
#include "shell/portal_bottom_bar.h"
#include "core/net/portal_client.h"
#include "shell/portal_drawer.h"
#include "core/net/portal_failure.h"
#include "core/kit/portal_page_chrome.h"
#include "shell/shell_pages.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/theme_color.h"
#include "core/state/time_limit.h"
#include "core/kit/transient_session_banner.h"
#include "core/kit/vesk_surface.h"
#include "editorial/open_editorial.h"
#include "news/entry_announcements.h"
#include "news/notification_presentation.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

constexpr int contentMaxWidth = 760;
constexpr qreal textScale = 1.0; // desktop text is not scaled by a system setting

// Every page that leaves a navigator (popped, replaced, or a tab's root changed) leaves freed
// memory behind, which goes back to the system once it has been deleted.
void releaseMemoryOfClosedPages(PageNavigator *navigator)
{
    // A page is watched from the moment it is announced as the top one, so this has to be set up
    // before the navigator gets its first root. A page can come to the top again when the one
    // above it leaves; without the unique connection each return would add another release for the
    // same page. Qt can check uniqueness only for member functions, so the slot must not become a
    // lambda.
    QObject::connect(navigator, &PageNavigator::topChanged, navigator, [](QWidget *top) {
        if (top)
            QObject::connect(top, &QObject::destroyed, &HeapRelease::instance(), &HeapRelease::releaseSoon,
                             Qt::UniqueConnection);
    });
}

// The shell's app bar: the brand surface, the logo tile, the product name and the menu button.
QWidget *makeAppBar(std::function<void()> openMenu)
{
    auto *content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto *bar = new VeskSurface(content, false);
    bar->setObjectName(u"portal-app-bar"_s);
    // The height is the logo's 48 plus the row's margins of 9 above and 9 below, 66 in all; a
    // change to one of them needs the others adjusted.
    bar->setFixedHeight(66);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(12, 9, 8, 9);
    row->setSpacing(10);
    row->addWidget(new BrandLogo(QSize(46, 48), QColor(0xFF0755AD), 14));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *name = new TextBlock(u"کوروات"_s);
    name->setTextStyle(TextStyle{20, QFont::Bold, 1.3});
    name->setColor(QColor(Qt::white));
    name->setMaxLines(1);
    titles->addWidget(name);
    // With the subtitle the two lines nominally take 20 × 1.3 + 10 × 1.4 = 40, which fits beside
    // the 48 of the logo. Larger text drops the subtitle instead of growing the fixed-height bar.
    if (textScale <= 1.2) {
        auto *subtitle = new TextBlock(u"همراه هواداران تاروان"_s);
        subtitle->setTextStyle(TextStyle{10, QFont::Normal, 1.4});
        subtitle->setColor(QColor(Qt::white));
        subtitle->setMaxLines(1);
        titles->addWidget(subtitle);
    }
    row->addLayout(titles, 1);
    auto *menu = new IconButton(u"round/menu"_s, u"منوی اصلی"_s);
    menu->setObjectName(u"portal-menu"_s);
    menu->setIconColor(fixedColor(QColor(Qt::white)));
    // The handler keeps its own copy of openMenu, since the parameter is gone once this function
    // returns. The bar is the context object, so the connection ends with it.
    QObject::connect(menu, &QAbstractButton::clicked, bar, [openMenu] { openMenu(); });
    row->addWidget(menu);
    return bar;
}

// Holds the content navigator: within the given width, centred, and ending where the floating
// bottom bar begins (its chrome's bottom inset), so that no page's content, last line or
// bottom control lies under the bar, whatever the page does or does not know of it.
class CentredColumn : public QWidget
{
public:
    CentredColumn(QWidget *child, int maxWidth) : m_child(child), m_maxWidth(maxWidth) { child->setParent(this); }

    // Reads the inset once at the end as well as on each change, because the signal reports only
    // later changes. The chrome also may signal when its inset is the same; the comparison then
    // spares the pages a new layout.
    void followChrome(PortalPageChrome *chrome)
    {
        connect(chrome, &PortalPageChrome::changed, this, [this, chrome] {
            if (m_bottomInset == chrome->bottomInset())
                return;
            m_bottomInset = chrome->bottomInset();
            place();
        });
        m_bottomInset = chrome->bottomInset();
        place();
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    void place()
    {
        // A column 1000 wide and 800 high with an inset of 74 gives the child 760 by 726, starting
        // 120 from the left. A window narrower than the limit gives it the full width, and an
        // inset larger than the height gives a height of 0, not a negative one.
        const int width = qMin(this->width(), m_maxWidth);
        m_child->setGeometry((this->width() - width) / 2, 0, width, qMax(0, height() - m_bottomInset));
    }

    QWidget *m_child;
    int m_maxWidth;
    int m_bottomInset = 0;
};

} // namespace

// The order matters: the content navigator and its chrome come first, then the floating widgets on
// m_frame, then the presentation layers, and only then the signals and the first root page.
// rebuild() uses nearly all of these without a null test, so it must not run before they exist.
// restore() comes last because it ends in rebuild() too.
PortalShell::PortalShell(PortalClient *client, AppSettings *settings, QWidget *parent)
    : QWidget(parent), m_client(client), m_settings(settings)
{
    setObjectName(u"portal-shell"_s);
    // It takes the focus to hear Escape when a click lands outside any control, but is no Tab
    // stop: it shows no mark.
    setFocusPolicy(Qt::ClickFocus);

    // The page frame: app bar over the body; the bottom area, the drawer and the snack bars float.
    m_frame = new QWidget;
    auto *frameColumn = new QVBoxLayout(m_frame);
    frameColumn->setContentsMargins(0, 0, 0, 0);
    frameColumn->setSpacing(0);
    m_appBar = makeAppBar([this] { openDrawer(); });
    frameColumn->addWidget(m_appBar);

    auto *bodyContent = new QWidget;
    bodyContent->setAttribute(Qt::WA_TranslucentBackground);
    m_bodyColumn = new QVBoxLayout(bodyContent);
    m_bodyColumn->setContentsMargins(0, 0, 0, 0);
    m_bodyColumn->setSpacing(0);
    m_restoreSignal = new LoadingSignal(true, u"بررسی حساب"_s);
    m_bodyColumn->addWidget(m_restoreSignal);

    m_content = new PageNavigator;
    m_content->setObjectName(u"portal-content-navigator"_s);
    releaseMemoryOfClosedPages(m_content);
    auto *contentArea = new CentredColumn(m_content, contentMaxWidth);
    m_contentArea = contentArea;
    m_chrome = new PortalPageChrome(m_contentArea, [this] { openDrawer(); }, 0);
    contentArea->followChrome(m_chrome);
    m_bodyColumn->addWidget(m_contentArea, 1);
    m_body = new VeskSurface(bodyContent, true);
    frameColumn->addWidget(m_body, 1);

    m_frame->installEventFilter(this);
    // The bottom area is a child of the frame but in none of its layouts, so that it can lie over
    // the body; placeBottomArea() gives it its geometry.
    m_bottomArea = new QWidget(m_frame);
    m_bottomArea->setAttribute(Qt::WA_TranslucentBackground);
    // The bar floats over the foot of every page (with a notice above it, over more): the
    // keyboard's control is kept clear of it, and of the app bar.
    markFloatingOverPages(m_bottomArea);
    markFloatingOverPages(m_appBar);
    auto *bottomColumn = new QVBoxLayout(m_bottomArea);
    // The 6 above and 8 below the bar make up the 14 that rebuild() adds to the bar's height for
    // the pages' bottom inset. Change them together.
    bottomColumn->setContentsMargins(12, 6, 12, 8);
    bottomColumn->setSpacing(0);
    m_bottomBar = new PortalBottomBar(tabs(), m_tab, [this](PortalTab tab) { changeTab(tab); }, accountLabel(), client);
    m_drawer = new PortalDrawer(m_frame);
    m_snackBars = new SnackBarHost(m_frame);

    // Presentation layers, outside in: update notices, entry announcements, notifications.
    m_updates = new UpdatePresentation([this, client, bottomColumn](QWidget *slot) {
        m_noticeSlot = slot;
        bottomColumn->addWidget(slot);
        bottomColumn->addWidget(m_bottomBar);
        QPointer<PageNavigator> content(m_content);
        m_notifications = new NotificationPresentation(client, m_frame, [content] { return content.data(); });
        m_entries = new EntryAnnouncementPresentation(client, m_notifications);
        return static_cast<QWidget *>(m_entries);
    });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_updates);
    connect(m_updates, &UpdatePresentation::noticeChanged, this, &PortalShell::placeBottomArea);

    connect(m_content, &PageNavigator::topChanged, this, [this] {
        // Applied after the current round of events, like the end of a frame.
        QTimer::singleShot(0, this, [this] {
            // Several changes within one round of events queue several of these checks, but once
            // the first has updated m_contentPushed the others find nothing new, so the frame is
            // rebuilt once. Going from one pushed page to two changes nothing either, as the depth
            // stays above 1.
            const bool pushed = m_content->depth() > 1;
            if (pushed != m_contentPushed) {
                m_contentPushed = pushed;
                rebuild();
            }
        });
    });
    connect(m_drawer, &PortalDrawer::openChanged, this, [this] { rebuild(); });
    connect(client, &PortalClient::changed, this, &PortalShell::changed);
    connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, &PortalShell::setLifecycle);
    connect(&AppUpdates::instance(), &AppUpdates::changed, this, &PortalShell::rebuild);

    QPointer<PortalShell> self(this);
    // The condition is read when the sync asks, not now: it holds only while the shell exists, the
    // session restore has ended and the application is in the foreground. The QPointer makes it
    // false, not a dangling access, if it is asked after the shell is gone.
    m_hourly = new HourlySync(
        client, [self] { return self && !self->m_restoring && AppLifecycle::instance().resumed(); },
        &HourlySync::telegramReachable, [](std::chrono::milliseconds interval) { return delay(interval); }, this);
    m_hourly->start();

    m_content->setRoot(buildTabPage(m_tab, client, settings), portalTabName(m_tab));
    m_content->setProperty("korvathRootKey", tabPageKey(m_tab, client));
    rebuild();
    restore();
}

PortalShell::~PortalShell()
{
    // This body runs before QWidget's destructor deletes the child objects, so the sync is stopped
    // while the shell's members still exist.
    if (m_hourly)
        m_hourly->dispose();
}

QList<PortalTab> PortalShell::tabs() const
{
    // The order here is the order on the bar, from its start edge. Home, Sports and Account are in
    // the list whatever the session; the bar rebuilds its entries when the list differs from the
    // last one.
    QList<PortalTab> result{PortalTab::Home, PortalTab::Sports};
    if (shareholder())
        result.append(PortalTab::Shareholding);
    if (m_client && m_client->canSync())
        result.append(PortalTab::Sync);
    result.append(PortalTab::Account);
    return result;
}

bool PortalShell::shareholder() const
{
    // Only a JSON true counts. A missing field, a null, the number 1 or the text "true" compares
    // unequal, and so does having no profile yet.
    return m_client && m_client->profile() && m_client->profile()->value(u"isShareholder"_s) == QJsonValue(true);
}

std::optional<QString> PortalShell::accountLabel() const
{
    if (!m_client || !m_client->signedIn())
        return std::nullopt;
    QString name;
    if (m_client->profile()) {
        const QJsonValue display = m_client->profile()->value(u"displayName"_s);
        const QJsonValue user = m_client->profile()->value(u"userName"_s);
        // The user name stands in only when the display name is absent or null. An empty or blank
        // display name is still chosen, trims to nothing and ends as the general label. A number
        // is turned into text, and other JSON types count as no name.
        const QJsonValue chosen = (!display.isUndefined() && !display.isNull()) ? display : user;
        name = chosen.isString() ? chosen.toString().trimmed()
                                 : (chosen.isDouble() ? QString::number(chosen.toDouble()) : QString());
    }
    return name.isEmpty() ? u"حساب من"_s : name;
}

QWidget *PortalShell::rootPage() const
{
    const QList<QWidget *> pages = m_content->pages();
    return pages.isEmpty() ? nullptr : pages.first();
}

void PortalShell::applyTabRule()
{
    // Rights can vanish under the current tab, for instance when the session ends while Sync is
    // open; the shell then falls back to Account. Only these two tabs depend on rights, so the
    // others are left alone.
    if ((m_tab == PortalTab::Sync && !(m_client && m_client->canSync())) || (m_tab == PortalTab::Shareholding && !shareholder()))
        m_tab = PortalTab::Account;
}

void PortalShell::renewRootPage()
{
    // The navigator carries the tab and key its root page was built for. When both still match,
    // the page stays with whatever the user has entered in it; otherwise it is replaced and the
    // new values are stored for the next comparison. Clearing korvathRootKey beforehand is how
    // callers force a new page.
    const QVariant key = tabPageKey(m_tab, m_client);
    if (m_content->property("korvathTab").toInt() == int(m_tab) && m_content->property("korvathRootKey") == key
        && rootPage())
        return;
    m_content->replaceRoot(buildTabPage(m_tab, m_client, m_settings), portalTabName(m_tab));
    m_content->setProperty("korvathTab", int(m_tab));
    m_content->setProperty("korvathRootKey", key);
}

void PortalShell::changeTab(PortalTab tab, bool startFocus)
{
    // The returned task is dropped: the switch goes on by itself, and currentTab() may still give
    // the old tab when this returns.
    switchTab(tab, startFocus);
}

QCoro::Task<> PortalShell::switchTab(PortalTab tab, bool startFocus)
{
    QPointer<PortalShell> self(this);
    // The tab's root page is built afresh: it is asked about too.
    const bool left = co_await m_content->leaveToRoot(true);
    // A page that refuses to leave ends the switch before m_tab is touched, so the bar and drawer
    // keep showing the tab the user is still on.
    if (!self || !left)
        co_return;
    m_tab = tab;
    // Rights may have changed while the pages were asking, so the chosen tab is checked again
    // before its page is built.
    applyTabRule();
    // Choosing a tab always builds its root page afresh.
    m_content->setProperty("korvathRootKey", QVariant());
    renewRootPage();
    rebuild();
    // Opened by a press away from the bottom bar's tabs (the drawer): the page starts at its
    // first field, as a page pushed does.
    if (startFocus)
        FocusKeeper::instance()->startPage(rootPage());
}

void PortalShell::changed()
{
    if (!m_client)
        return;
    // The rule comes before the page, since renewRootPage() builds for whatever m_tab holds; the
    // other way round a page for a lost right could be built first.
    applyTabRule();
    renewRootPage();
    rebuild();
}

void PortalShell::rebuild()
{
    // Brings the frame's widgets in line with the current state and may be called at any time
    // after construction. It is reached from signals that do not pass through changed(), so it
    // applies the tab rule itself before telling the bar and drawer which tab is selected.
    applyTabRule();
    m_appBar->setVisible(!m_contentPushed);
    if (!m_restoring && m_restoreSignal) {
        // Leaving the tree unregisters its label from the loading host.
        delete m_restoreSignal;
        m_restoreSignal = nullptr;
    }
    m_bottomBar->configure(tabs(), m_tab, accountLabel());
    m_drawer->setHeaderName([this] {
        if (m_client && m_client->profile()) {
            const QString name = m_client->profile()->value(u"displayName"_s).toString();
            if (!name.isEmpty())
                return name;
        }
        return u"کوروات"_s;
    }());
    m_drawer->setItems(drawerItems());
    const int barHeight = qMax(60, PortalBottomBar::heightFor(textScale));
    // Without a system safe area this gives 60 + 14 = 74, the height of the bottom area when it
    // shows no notice, so pages end where the area begins. A notice makes the area taller but not
    // this inset, and then lies over the foot of the page.
    m_chrome->setBottomInset(barHeight + 14 + PortalPageChrome::safeAreaBottom(this));
    // All three presentation layers stay inactive until the session restore has ended, whether it
    // succeeded, failed or ran out of time.
    m_updates->setActive(!m_restoring);
    m_entries->setActive(!m_restoring);
    m_notifications->setActive(!m_restoring);
    placeBottomArea();
}

QList<DrawerItem> PortalShell::drawerItems()
{
    // The list is made anew on each rebuild(), so selection, rights, badge and sign-in state are
    // those of that moment. The actions run later, which is why each holds a QPointer and does
    // nothing once the shell is gone.
    QList<DrawerItem> items;
    auto tabEntry = [this](const QString &title, const QString &icon, PortalTab tab) {
        DrawerItem item;
        item.title = title;
        item.icon = icon;
        item.selected = m_tab == tab;
        item.key = u"drawer-"_s + portalTabName(tab);
        QPointer<PortalShell> self(this);
        item.action = [self, tab] {
            if (!self)
                return;
            self->m_drawer->close();
            self->changeTab(tab, true);
        };
        return item;
    };
    items.append(tabEntry(u"خانه"_s, u"round/home"_s, PortalTab::Home));
    items.append(tabEntry(u"مسابقات و جدول‌ها"_s, u"round/sports_soccer"_s, PortalTab::Sports));
    items.append(tabEntry(u"دسته‌بندی مطالب"_s, u"round/grid_view"_s, PortalTab::Categories));
    items.append(tabEntry(u"ویدئوها"_s, u"round/play_circle"_s, PortalTab::Videos));
    items.append(tabEntry(u"نظرسنجی‌ها"_s, u"round/poll"_s, PortalTab::Surveys));
    items.append(tabEntry(u"آمار بازیکنان"_s, u"round/bar_chart"_s, PortalTab::Statistics));
    items.append(tabEntry(u"دربارهٔ کوروات"_s, u"round/info"_s, PortalTab::About));
    if (shareholder())
        items.append(tabEntry(u"پروندهٔ سهامداری"_s, u"round/account_balance"_s, PortalTab::Shareholding));
    if (m_client && m_client->canSync())
        items.append(tabEntry(u"مرکز پیام‌رسان‌ها"_s, u"round/sync"_s, PortalTab::Sync));

    DrawerItem heading;
    heading.title = u"حساب و مدیریت"_s;
    heading.heading = true;
    items.append(heading);

    QPointer<PortalShell> self(this);
    DrawerItem settingsEntry;
    settingsEntry.title = u"تنظیمات اپلیکیشن"_s;
    settingsEntry.icon = u"round/tune"_s;
    settingsEntry.key = u"drawer-settings"_s;
    settingsEntry.action = [self] {
        if (!self)
            return;
        self->m_drawer->close();
        // Settings and updates are pushed over the current tab's page and leave m_tab as it is, so
        // going back returns to that page.
        self->m_content->push(new AppSettingsPage(self->m_settings, self->m_client), u"/settings"_s);
    };
    items.append(settingsEntry);

    DrawerItem update;
    const bool badge = AppUpdates::instance().badge();
    update.title = badge ? u"به‌روزرسانی برنامه • جدید"_s : u"به‌روزرسانی برنامه"_s;
    update.icon = u"round/system_update"_s;
    update.badge = badge ? u"!"_s : QString();
    update.key = u"drawer-update"_s;
    update.action = [self] {
        if (!self)
            return;
        self->m_drawer->close();
        self->m_content->push(new AppUpdatePage, u"/update"_s);
    };
    items.append(update);

    if (m_client && m_client->canAdmin()) {
        DrawerItem admin;
        admin.title = u"مدیریت سایت"_s;
        admin.icon = u"round/edit_note"_s;
        admin.key = u"drawer-admin"_s;
        admin.action = [self] {
            if (!self)
                return;
            self->m_drawer->close();
            // From the shell's own place: the console opens over the whole shell.
            openEditorial(self, self->m_client);
        };
        items.append(admin);
    }

    const bool signedIn = m_client && m_client->signedIn();
    // Both titles lead to the same Account tab and share its key; only the wording follows the
    // session.
    items.append(tabEntry(signedIn ? u"حساب کاربری"_s : u"ورود به حساب"_s, u"round/person"_s, PortalTab::Account));
    if (signedIn) {
        DrawerItem out;
        out.title = u"خروج از حساب"_s;
        out.icon = u"round/logout"_s;
        out.key = u"drawer-sign-out"_s;
        out.action = [self] {
            if (self)
                self->signOut();
        };
        items.append(out);
    }
    return items;
}

QCoro::Task<> PortalShell::signOut()
{
    m_drawer->close();
    QPointer<PortalShell> self(this);
    std::exception_ptr error;
    try {
        co_await m_client->logout();
    } catch (...) {
        // The failure is kept and handled after the check of self, because showing it needs a
        // shell that still exists. On failure the tab and its pages stay as they were.
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        m_snackBars->showMessage(RequestState::failureMessage(error));
        co_return;
    }
    m_tab = PortalTab::Account;
    // The predicate matches no page, so none of the pushed pages stops the popping. The key is
    // cleared next, so that Account gets a new root page even if it was already the current tab.
    m_content->popUntil([](QWidget *, const QString &) { return false; });
    m_content->setProperty("korvathRootKey", QVariant());
    renewRootPage();
    rebuild();
    // The sign-in page the drawer's entry led to starts at its first field.
    FocusKeeper::instance()->startPage(rootPage());
}

QCoro::Task<> PortalShell::restore()
{
    QPointer<PortalShell> self(this);
    std::exception_ptr error;
    bool inTime = true;
    try {
        // The wait is limited to 35 seconds, so that a slow server cannot keep the shell in its
        // restoring state. In time, late or failed, the steps below end that state; the last two
        // also leave a notice.
        inTime = co_await finishesWithin(m_client->restore(), std::chrono::milliseconds(restoreLimitMs));
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error)
        showNotice(RequestState::failureMessage(error));
    else if (!inTime)
        showNotice(RequestState::generalFailureText());
    m_restoring = false;
    rebuild();
}

QCoro::Task<> PortalShell::recheck()
{
    QPointer<PortalShell> self(this);
    std::exception_ptr error;
    try {
        co_await m_client->refreshProfile();
    } catch (...) {
        // A failed check only shows a notice; the tab and the session state are not touched here.
        error = std::current_exception();
    }
    if (self && error)
        showNotice(RequestState::failureMessage(error));
}

void PortalShell::showNotice(const QString &message)
{
    m_notice = message;
    // One banner serves all notices: a second message replaces the text of the first. Its callback
    // clears m_notice and m_banner together, so the next notice makes a new banner, and uses
    // deleteLater() because the banner itself is the caller.
    if (!m_banner) {
        QPointer<PortalShell> self(this);
        m_banner = new TransientSessionBanner(message, [self] {
            if (!self || !self->m_banner)
                return;
            self->m_notice.reset();
            self->m_banner->deleteLater();
            self->m_banner = nullptr;
        });
        m_banner->setContentsMargins(0, 8, 0, 0);
        // The position is looked up because the loading signal may still stand first in the
        // column. During the restore the content area is at index 1, so the banner goes between
        // the signal and the pages; later the same call puts it at index 0.
        m_bodyColumn->insertWidget(m_bodyColumn->indexOf(m_contentArea), m_banner);
    } else {
        m_banner->setMessage(message);
    }
}

void PortalShell::setLifecycle()
{
    const LifecycleState state = AppLifecycle::instance().state();
    // Any state but Resumed pauses the hourly sync. Coming back checks the profile again, since
    // rights may have changed in the meantime; nobody signed in means nothing to check.
    if (state != LifecycleState::Resumed) {
        m_hourly->pause();
        return;
    }
    if (m_client && m_client->signedIn())
        recheck();
}

bool PortalShell::drawerOpen() const
{
    return m_drawer->isOpen();
}

void PortalShell::openDrawer()
{
    // The drawer is in no layout, and placeBottomArea() sizes it only while it is open, so it
    // needs the frame's current size before opening.
    m_drawer->setGeometry(m_frame->rect());
    m_drawer->open();
}

bool PortalShell::handleBack()
{
    // The drawer lies over the pages and so closes first, one step for each press. The result
    // tells the event handlers whether the press was used; false at a tab's root page lets it
    // travel on.
    if (m_drawer->isOpen()) {
        m_drawer->close();
        return true;
    }
    if (m_contentPushed)
        return m_content->goBack();
    return false;
}

void PortalShell::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back || event->matches(QKeySequence::Back)) {
        if (handleBack())
            return;
    }
    // The base class ignores a key it does not use, so an Escape with nothing to close reaches the
    // parent widgets.
    QWidget::keyPressEvent(event);
}

void PortalShell::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton && handleBack())
        return;
    QWidget::mousePressEvent(event);
}

bool PortalShell::eventFilter(QObject *watched, QEvent *event)
{
    // The frame's events are only observed: returning the base result lets the frame handle them
    // as well.
    if (watched == m_frame && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        placeBottomArea();
    return QWidget::eventFilter(watched, event);
}

void PortalShell::placeBottomArea()
{
    if (!m_frame)
        return;
    // In a frame 800 high with a hint of 74 the area starts at 726. The snack bars get the same
    // height as their margin and so move up with a notice. The drawer is raised after the bottom
    // area, because an open drawer has to cover the bar.
    const int height = m_bottomArea->sizeHint().height();
    m_bottomArea->setGeometry(0, m_frame->height() - height, m_frame->width(), height);
    m_bottomArea->raise();
    m_snackBars->setBottomMargin(height);
    if (m_drawer->isOpen()) {
        m_drawer->setGeometry(m_frame->rect());
        m_drawer->raise();
    }
}

// The shell is created in the initialiser list, so its session restore has already begun when this
// body runs. Widgets below this one inherit the right-to-left direction unless they set their own.
PortalApp::PortalApp(PortalClient *client, AppSettings *settings, QWidget *parent)
    : QWidget(parent), m_navigator(new PageNavigator), m_shell(new PortalShell(client, settings))
{
    setObjectName(u"portal-app"_s);
    setLayoutDirection(Qt::RightToLeft);
    ThemeController::instance().follow(settings);
    m_navigator->setObjectName(u"application-navigator"_s);
    releaseMemoryOfClosedPages(m_navigator);
    DialogMemoryRelease::install();
    m_navigator->setRoot(m_shell, u"/"_s);
    // Entry announcements wait while anything covers the shell on this navigator.
    m_shell->entryAnnouncements()->setApplicationNavigator(m_navigator);
    m_host = new AppLoadingHost(m_navigator, true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_host);
}

} // namespace korvath
