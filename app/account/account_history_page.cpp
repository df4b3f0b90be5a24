/*
 * Reads the signed-in member's recent account events once and draws them as a scrolling list of
 * cards, with a loading line or an error card in its place until there are events to list.
 * buildBody() supplies the holder and, on its first run for the owning account, starts run().
 * run() awaits load(), stores either the events or a failure text in the members, and has
 * showState() redraw the holder from them. Those members outlive the holder, so a rebuilt body
 * shows the earlier result without a second request.
 */
#include "account/account_history_page.h"

#include "account/account_endpoints.h"
#include "account/account_replies.h"
#include "core/kit/account_boundary.h"
#include "core/kit/focus_hints.h"
#include "core/kit/focus_mark.h"
#include "core/kit/icon_view.h"
#include "core/kit/icons.h"
#include "core/kit/layout_emptying.h"
#include "core/kit/load_state_view.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/account_binding.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The event's icon on a square tinted with a tenth of its colour.
class HistoryIconTile : public QWidget
{
public:
    HistoryIconTile(const QString &icon, bool ended) : m_icon(icon), m_ended(ended)
    {
        setFixedSize(44, 44);
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme &theme = currentTheme();
        // Chosen at paint time, so the connected update() is enough to recolour both the tint and
        // the icon after a theme change. An ended event takes the error colour.
        const QColor colour = m_ended ? theme.colors.error : theme.colors.primary;
        QColor tint = colour;
        tint.setAlphaF(0.10);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        // An 11-pixel margin on each side centres the 22-pixel icon in the 44-pixel tile: 11 + 22
        // + 11 = 44. The screen's pixel ratio goes along so that the icon stays sharp on a scaled
        // display.
        painter.drawPixmap(QRect(11, 11, 22, 22), iconPixmap(m_icon, colour, 22, devicePixelRatioF()));
    }

private:
    QString m_icon;
    bool m_ended;
};

} // namespace

// The owner is the account shown first; the list is loaded once for it.
AccountHistoryPage::AccountHistoryPage(PortalClient *client, QWidget *parent)
    : QWidget(parent), m_client(client),
      m_account(new AccountBinding(client, this, AccountBinding::OnAnotherAccount::Stop,
                                   AccountBinding::SignedOut::NeverHolds, AccountBinding::Binds::WhenFirstAskedSignedIn))
{
    m_hints = new FocusHints(this);
    setObjectName(u"account-history-page"_s);
    m_boundary = new AccountBoundary(client, [this] { return buildBody(); });
    PortalPageChrome::pageFrame(this, u"ورود و خروج‌های من"_s, m_boundary);
}

bool AccountHistoryPage::owns() const
{
    return m_account->holds();
}

QWidget *AccountHistoryPage::buildBody()
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    // Set before run() is called, because run() reaches showState() before its first wait and that
    // fills this holder's layout.
    m_body = holder;
    if (!owns()) {
        auto *other = new TextBlock(u"برای مشاهدهٔ این تاریخچه به حساب قبلی برگردید."_s);
        other->setAlignment(Qt::AlignCenter);
        column->addWidget(other);
        return holder;
    }
    // Only the first build for the owner reads. A later one redraws from the members, whether the
    // read is still running, has failed or is done; without the flag each rebuild would send
    // another request.
    if (!m_started) {
        m_started = true;
        run();
    } else {
        showState();
    }
    return holder;
}

QCoro::Task<QList<QJsonObject>> AccountHistoryPage::load()
{
    // Ownership is checked on both sides of the wait: before it, so that no request goes out for
    // another account, and after it, so that a reply arriving once the account has changed is
    // dropped instead of listed.
    if (!owns())
        throw PortalFailure(u"برای دیدن فعالیت حساب دوباره وارد شوید."_s);
    QPointer<AccountHistoryPage> self(this);
    const QJsonValue reply = co_await m_client->read(account::endpoints::signInHistory);
    if (!self || !owns())
        throw PortalFailure(u"حساب تغییر کرده است."_s);
    const QString unreadable = u"تاریخچه دریافت نشد."_s;
    if (!reply.isArray())
        throw PortalFailure(unreadable);
    QList<QJsonObject> events;
    const QJsonArray list = reply.toArray();
    // Takes at most shownEvents items: a reply of 35 gives the first 20, and the other 15 are not
    // looked at. One item among those taken that is not an object fails the whole list, so a
    // partial history is never returned.
    for (qsizetype i = 0; i < list.size() && i < shownEvents; ++i) {
        if (!list.at(i).isObject())
            throw PortalFailure(unreadable);
        events.append(list.at(i).toObject());
    }
    co_return events;
}

QCoro::Task<> AccountHistoryPage::run()
{
    QPointer<AccountHistoryPage> self(this);
    // The state is reset before the redraw, so showState() takes its loading branch and the
    // earlier failure is gone while the new read runs.
    m_loading = true;
    m_failure.reset();
    m_events.reset();
    // The retry goes with the failure: its focus waits for what the read shows.
    m_hints->awaitContent();
    showState();
    // The outcome is gathered in locals, since the page may be destroyed during the wait; the
    // members are written only after self has been checked.
    std::optional<QList<QJsonObject>> events;
    std::optional<QString> failure;
    try {
        events = co_await load();
    } catch (const PortalFailure &error) {
        failure = error.userMessage();
    } catch (...) {
        failure = u"تاریخچه دریافت نشد."_s;
    }
    if (!self)
        co_return;
    m_loading = false;
    // Exactly one of the two is set here: the events when load() returned, the failure when it
    // threw.
    m_events = events;
    m_failure = failure;
    m_entries.clear();
    if (m_events) {
        for (const QJsonObject &event : std::as_const(*m_events))
            m_entries.append(AccountHistoryEntry::of(event));
    }
    showState();
    m_hints->settle();
}

void AccountHistoryPage::showState()
{
    // Without a holder there is nothing to draw on; the result stays in the members until
    // buildBody() makes a new one.
    if (!m_body)
        return;
    QLayout *column = m_body->layout();
    // Each call starts from an empty layout, because one run draws twice: the loading line first,
    // then the outcome.
    emptyLayout(column);
    if (m_loading || m_failure) {
        auto *state = new LoadStateView({.loading = LoadStateLook::Loading::Line,
                                         .loadingLabel = u"در حال دریافت فعالیت حساب…"_s,
                                         .failure = LoadStateLook::Failure::ErrorCard,
                                         .failureMark = u"عملیات انجام نشد"_s,
                                         .retryVariant = ButtonVariant::Filled,
                                         .retryIcon = u"round/refresh"_s,
                                         .failureMargin = 18});
        if (m_loading)
            state->showLoading();
        else
            state->showFailure(*m_failure);
        // The task is not awaited: a QCoro task starts at once and carries on by itself, and run()
        // turns failures of the read into text.
        connect(state, &LoadStateView::retryRequested, this, [this] { run(); });
        column->addWidget(state);
        return;
    }
    auto *scroll = PortalPageChrome::pageScroll();
    // Its rows take no focus: the list itself does, so that the page starts there and the keys
    // that scroll it reach it, its ring round the whole list.
    scroll->setFocusPolicy(Qt::StrongFocus);
    scroll->setAccessibleName(u"فعالیت اخیر حساب"_s);
    setFocusMarkShape(scroll, 16, 2);
    auto *list = new QWidget;
    list->setAttribute(Qt::WA_TranslucentBackground);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(18, 18, 18, PortalPageChrome::bottomPadding(this));
    rows->setSpacing(10);
    auto *title = new TextBlock(u"فعالیت اخیر حساب"_s);
    title->setTextStyle(currentTheme().titleLarge);
    rows->addWidget(title);
    auto *line = new TextBlock(u"۲۰ رخداد اخیر ورود و خروج تأییدشدهٔ شما."_s);
    line->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    rows->addWidget(line);
    if (m_entries.isEmpty()) {
        auto *empty = new RoundedSurface(outlinedLook(16, [](const Theme &t) { return t.colors.surfaceContainerLow; }));
        auto *emptyRow = new QHBoxLayout(empty);
        emptyRow->setContentsMargins(16, 16, 16, 16);
        emptyRow->addWidget(new IconView(u"round/history"_s, 24, [](const Theme &theme) { return theme.colors.onSurfaceVariant; }));
        emptyRow->addWidget(new TextBlock(u"هنوز فعالیتی ثبت نشده است."_s), 1);
        rows->addWidget(empty);
    }
    for (const AccountHistoryEntry &entry : std::as_const(m_entries)) {
        auto *card = new RoundedSurface(outlinedLook(16, [](const Theme &t) { return t.colors.surfaceContainerLow; }));
        auto *cardRow = new QHBoxLayout(card);
        cardRow->setContentsMargins(14, 12, 14, 12);
        cardRow->setSpacing(12);
        cardRow->addWidget(new HistoryIconTile(entry.iconName, entry.ended), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new TextBlock(entry.title);
        name->setTextStyle(currentTheme().titleSmall);
        texts->addWidget(name);
        auto *where = new TextBlock(entry.application);
        where->setTextStyle(currentTheme().bodySmall);
        where->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
        texts->addWidget(where);
        texts->addWidget(new TextBlock(entry.date));
        // Left out when empty, so that the card does not end in a blank line.
        if (!entry.time.isEmpty()) {
            auto *time = new TextBlock(entry.time);
            time->setTextDirection(Qt::LeftToRight);
            time->setAlignment(Qt::AlignTrailing);
            texts->addWidget(time);
        }
        cardRow->addLayout(texts, 1);
        rows->addWidget(card);
    }
    // Takes the spare height, so a short list keeps its cards together at the top.
    rows->addStretch();
    scroll->setWidget(list);
    column->addWidget(scroll);
}

} // namespace korvath
