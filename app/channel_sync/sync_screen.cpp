/*
 * Draws a scrollable tab with a manual transfer card, a Telegram member count card and the last
 * activity, all from one JSON status object fetched through the sync client. refresh() replaces
 * that status and works out the offset to the server's clock; refreshView() then derives the
 * widgets' texts, visibility and enabled state from the members. User actions, timers and
 * lifecycle changes alter members first and call refreshView() afterwards, so drawing stays in one
 * place. The coroutines hold a QPointer to the screen and check it after a co_await before
 * touching members, since the tab may be destroyed while they wait.
 */
#include "channel_sync/sync_screen.h"

#include "channel_sync/sync_activity_card.h"
#include "channel_sync/sync_client.h"
#include "channel_sync/sync_queue_page.h"
#include "channel_sync/sync_route_picker.h"
#include "core/channel/next_signal.h"
#include "core/kit/brand_busy_indicator.h"
#include "core/kit/error_feedback.h"
#include "core/kit/focus_in_view.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/layout_emptying.h"
#include "core/kit/page_loading_gate.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/segmented_button.h"
#include "core/kit/status_feedback.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/sync_error.h"
#include "core/state/app_lifecycle.h"
#include "core/state/clock.h"
#include "core/text/persian_format.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

constexpr int syncColumnWidth = 480;

QString syncDigits(qint64 value)
{
    return persianDigits(QString::number(value));
}

// Parses an ISO 8601 string, with milliseconds first and in the plain form as a second try. A
// value that is absent, null or not a string gives an invalid QDateTime, so callers test isValid()
// instead of catching an error.
QDateTime syncInstant(const QJsonValue &value)
{
    if (!value.isString())
        return {};
    QDateTime instant = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!instant.isValid())
        instant = QDateTime::fromString(value.toString(), Qt::ISODate);
    return instant;
}

// Puts a card made anew into its slot, shown at once rather than by the layout's later call,
// so that the next layout counts it: an answer brought into view then stands where it is drawn.
void showNow(QLayout *slot, QWidget *card)
{
    slot->addWidget(card);
    card->show();
}

// An empty color leaves the block with its own default; the block has no parent until a layout
// takes it.
TextBlock *syncText(const QString &text, const TextStyle &style, ThemeColor color = {})
{
    auto *block = new TextBlock(text);
    block->setTextStyle(style);
    if (color)
        block->setColor(std::move(color));
    return block;
}

// The cards' and the last activity's titles.
TextStyle syncCardTitle()
{
    TextStyle title = currentTheme().titleMedium;
    title.weight = QFont::Bold;
    return title;
}

} // namespace

// The order matters: refreshView() dereferences the widgets that the add functions create, so it
// runs only after all of them. The clients of the members' initial values agree with each other
// here: m_loading is true, the gate starts as loading and the picker starts disabled, until
// loadSiteStatus() ends that state.
SyncScreen::SyncScreen(SyncClient *client, const QString &userLabel, bool, QWidget *parent)
    : QWidget(parent), m_client(client), m_userLabel(userLabel), m_clockTimer(Clock::current().createTimer(this)),
      m_pollTimer(Clock::current().createTimer(this)), m_clock(Clock::current().now())
{
    setLayoutDirection(Qt::RightToLeft);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);

    auto *body = new QWidget;
    auto *centre = new QHBoxLayout(body);
    centre->setContentsMargins(16, 16, 16, PortalPageChrome::bottomPadding(this));
    auto *columnHost = new QWidget;
    columnHost->setMaximumWidth(syncColumnWidth);
    centre->addWidget(columnHost);
    auto *column = new QVBoxLayout(columnHost);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // A widget rather than a bare layout, so that refreshView() can hide it whole; a hidden widget
    // also takes none of the column's 14 px spacing.
    m_errorSlot = new QWidget;
    new QVBoxLayout(m_errorSlot);
    m_errorSlot->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_errorSlot);
    addWelcome(column);

    m_segments = new SegmentedButton;
    m_segments->addSegment(u"انتقال پیام‌ها"_s, u"round/sync"_s);
    m_segments->addSegment(u"آمار تلگرام"_s, u"round/bar_chart"_s);
    m_segments->setButtonHeight(52);
    m_segments->setShowSelectedIcon(false);
    // Connected after the segments are added: the handler ends in refreshView(), which needs cards
    // that do not exist yet at this point.
    connect(m_segments, &SegmentedButton::selectionChanged, this, [this](int index) { setMetricsMode(index == 1); });
    column->addWidget(m_segments);

    addTransferCard(column, client);
    addMetricsCard(column);
    addActivity(column);
    column->addStretch(1);

    auto *scroll = PortalPageChrome::pageScroll();
    scroll->setWidget(body);
    m_gate = new PageLoadingGate(true, scroll, u"در حال آماده‌سازی صفحه"_s);
    page->addWidget(m_gate);

    connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, &SyncScreen::onLifecycle);
    m_clockTimer->setSingleShot(false);
    connect(m_clockTimer, &ClockTimer::timeout, this, &SyncScreen::tick);
    m_pollTimer->setSingleShot(false);
    // Fires every two seconds while sync() captures metrics. A tick that finds the previous poll
    // still waiting for its answer is skipped, so slow answers do not pile up requests.
    connect(m_pollTimer, &ClockTimer::timeout, this, [this] {
        if (!m_polling)
            pollWhileCounting();
    });
    refreshView();
    // The task is not awaited: it runs to its first suspension here and goes on from the event
    // loop, after the constructor has returned.
    loadSiteStatus();
    m_clockTimer->start(std::chrono::seconds(1));
}

// The greeting, the tab's title and what it is for.
void SyncScreen::addWelcome(QVBoxLayout *column)
{
    column->addWidget(syncText(u"سلام، "_s + m_userLabel, currentTheme().titleMedium,
                               [](const Theme &theme) { return theme.colors.onSurfaceVariant; }));
    TextStyle headline = currentTheme().headlineSmall;
    headline.weight = QFont::Bold;
    column->addWidget(syncText(u"مرکز پیام‌رسان‌ها"_s, headline));
    column->addWidget(syncText(u"انتقال پیام‌ها و ثبت آمار کانال را از اینجا مدیریت کنید."_s, currentTheme().bodyMedium,
                               [](const Theme &theme) { return theme.colors.onSurfaceVariant; }));
}

// The route, the way into the transfer queue and when the next run may go.
void SyncScreen::addTransferCard(QVBoxLayout *column, SyncClient *client)
{
    m_transferCard = new RoundedSurface(outlinedLook(16, [](const Theme &theme) { return theme.colors.surfaceContainerLow; }));
    m_transferCard->setObjectName(u"sync-transfer-card"_s);
    auto *transfer = new QVBoxLayout(m_transferCard);
    transfer->setContentsMargins(16, 16, 16, 16);
    transfer->setSpacing(12);
    // Starts disabled because no status has been read yet; refreshView() sets the flag again from
    // the loading, syncing and active states.
    m_picker = new SyncRoutePicker(client, true);
    connect(m_picker, &SyncRoutePicker::routeChanged, this, &SyncScreen::refreshView);
    transfer->addWidget(m_picker);
    auto *separator = dividerRule();
    separator->setObjectName(u"sync-transfer-separator"_s);
    transfer->addWidget(separator);
    m_transferButton = new FilledButton(u"انتخاب پیام‌ها برای انتقال"_s);
    m_transferButton->setIconName(u"round/sync"_s);
    // Both main buttons call sync(), which picks the queue or the capture by m_metricsMode and not
    // by the button pressed.
    connect(m_transferButton, &QAbstractButton::clicked, this, [this] { sync(); });
    transfer->addWidget(m_transferButton);
    auto *guidanceRow = new QHBoxLayout;
    guidanceRow->addWidget(new IconView(u"round/info"_s, 18, [](const Theme &theme) { return theme.colors.onSurfaceVariant; }), 0,
                           Qt::AlignTop);
    // Created empty; refreshView() fills it, and each clock tick renews the countdown in it.
    m_guidance = syncText({}, currentTheme().bodySmall, [](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    m_guidance->setObjectName(u"sync-transfer-guidance"_s);
    guidanceRow->addWidget(m_guidance, 1);
    transfer->addLayout(guidanceRow);
    column->addWidget(m_transferCard);
}

// The Telegram member count, read and recorded on request.
void SyncScreen::addMetricsCard(QVBoxLayout *column)
{
    m_metricsCard = new RoundedSurface(outlinedLook(16, [](const Theme &theme) { return theme.colors.surfaceContainerLow; }));
    auto *metrics = new QVBoxLayout(m_metricsCard);
    metrics->setContentsMargins(16, 16, 16, 16);
    metrics->setSpacing(10);
    metrics->addWidget(new IconView(u"round/groups"_s, 30, [](const Theme &theme) { return theme.colors.primary; }), 0,
                       Qt::AlignLeading);
    metrics->addWidget(syncText(u"آمار اعضای تلگرام"_s, syncCardTitle()));
    metrics->addWidget(syncText(u"با VPN متصل و برنامهٔ باز، تعداد اعضای فعلی کانال خوانده و در گزارش عملکرد رسانه ثبت می‌شود. نخستین مشاهدهٔ هر روز نگهداری می‌شود."_s,
                                currentTheme().bodyMedium, [](const Theme &theme) { return theme.colors.onSurfaceVariant; }));
    m_metricsButton = new FilledButton(u"دریافت و ثبت آمار تلگرام"_s);
    m_metricsButton->setIconName(u"round/download"_s);
    connect(m_metricsButton, &QAbstractButton::clicked, this, [this] { sync(); });
    metrics->addWidget(m_metricsButton);
    m_metricsNote = syncText({}, currentTheme().bodySmall, [](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    metrics->addWidget(m_metricsNote);
    column->addWidget(m_metricsCard);
}

// The last activity's heading with its refresh, the activity itself and the last success.
void SyncScreen::addActivity(QVBoxLayout *column)
{
    auto *heading = new QHBoxLayout;
    heading->addWidget(syncText(u"آخرین فعالیت"_s, syncCardTitle()), 1);
    m_refreshButton = new TonalButton(u"تازه‌سازی"_s);
    m_refreshButton->setObjectName(u"sync-refresh"_s);
    m_refreshButton->setIconName(u"round/refresh"_s);
    connect(m_refreshButton, &QAbstractButton::clicked, this, [this] { refreshStatus(); });
    heading->addWidget(m_refreshButton);
    column->addLayout(heading);
    // Holds one widget at a time, which refreshView() swaps when the latest operation changes.
    m_activitySlot = new QVBoxLayout;
    column->addLayout(m_activitySlot);
    m_lastSuccess = syncText({}, currentTheme().bodySmall, [](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    column->addWidget(m_lastSuccess);
}

// The client is held by QPointer and not owned, so it may already be gone here.
SyncScreen::~SyncScreen()
{
    m_clockTimer->stop();
    m_pollTimer->stop();
    if (m_client)
        m_client->disconnect();
}

// An absent, null or otherwise non-object "latest" counts as no operation at all.
std::optional<QJsonObject> SyncScreen::latest() const
{
    const QJsonValue value = m_status.value(u"latest"_s);
    return value.isObject() ? std::optional<QJsonObject>(value.toObject()) : std::nullopt;
}

// Only a JSON true grants it: a missing key, the number 1 or the string "true" all give false, so
// the metrics side stays hidden before the first status arrives.
bool SyncScreen::canMetrics() const
{
    return m_status.value(u"canCaptureTelegramMetrics"_s) == QJsonValue(true);
}

// Whether the latest operation is still under way. A finished, unknown or missing state counts as
// not active and so does not lock the controls.
bool SyncScreen::active() const
{
    const auto record = latest();
    if (!record)
        return false;
    const QString state = record->value(u"state"_s).toString();
    return state == u"AwaitingDevice"_s || state == u"Running"_s;
}

// Cool-down left on the corrected clock, as whole seconds plus one, so that it does not reach 0
// early. With 2500 ms to go the division gives 2 and the result is 3; at the exact instant it is
// 1; from 1000 ms past it, -1 + 1 gives 0 and the next run may go. A missing or unreadable
// nextAllowedAt means no cool-down.
int SyncScreen::remaining() const
{
    const QDateTime next = syncInstant(m_status.value(u"nextAllowedAt"_s));
    if (!next.isValid())
        return 0;
    const qint64 seconds = m_clock.msecsTo(next) / 1000; // truncated toward zero
    if (seconds + 1 <= 0)
        return 0;
    // Clamped before the cast, as a date far ahead could exceed what an int holds.
    return int(qMin<qint64>(seconds + 1, std::numeric_limits<int>::max()));
}

QString SyncScreen::guidanceText() const
{
    const int left = remaining();
    if (left == 0)
        return u"خودکار ساعتی: تلگرام به بله، فقط با برنامهٔ باز؛ انتخاب بالا برای انتقال دستی است."_s;
    return u"اجرای بعدی تا "_s + syncDigits(left) + u" ثانیهٔ دیگر"_s;
}

// The cool-down is read from m_clock, so the button comes alive on a clock tick without another
// request.
bool SyncScreen::mainButtonEnabled() const
{
    return !m_loading && !m_syncing && !active() && remaining() == 0;
}

// Units are cut down, not rounded: 59 s is still "just now", 3599 s is 59 minutes, 7200 s is 2
// hours and 90000 s (25 hours) is 1 day. An unreadable timestamp, or one ahead of the clock, which
// gives negative seconds, also reads "just now".
QString SyncScreen::relativeTime(const QJsonValue &timestamp, const QDateTime &clock)
{
    const QDateTime instant = syncInstant(timestamp);
    if (!instant.isValid())
        return u"همین حالا"_s;
    const qint64 seconds = instant.secsTo(clock);
    if (seconds < 60)
        return u"همین حالا"_s;
    const qint64 minutes = seconds / 60;
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    if (hours < 1)
        return syncDigits(minutes) + u" دقیقه پیش"_s;
    if (days >= 1)
        return syncDigits(days) + u" روز پیش"_s;
    return syncDigits(hours) + u" ساعت پیش"_s;
}

// Stores the wish without checking the permission; refreshView() shows the metrics card only if
// canMetrics() agrees, and refresh() drops the mode when the status does not allow it.
void SyncScreen::setMetricsMode(bool metrics)
{
    m_metricsMode = metrics;
    refreshView();
}

// Ends the loading state after the first answer, good or bad: refresh() turns a failure into
// m_error itself, so the gate opens on the error card instead of staying shut. The second
// refreshView() is needed because the one inside refresh() still saw m_loading as true.
QCoro::Task<> SyncScreen::loadSiteStatus()
{
    QPointer<SyncScreen> self(this);
    co_await refresh();
    if (!self)
        co_return;
    m_loading = false;
    m_gate->setLoading(false);
    refreshView();
}

// Reads the status once and redraws. Failures are kept in m_error and do not reach the caller; the
// previous status and offset then stay in use. An earlier error survives a successful read unless
// clearError is set, so background polls do not wipe a message the user has not dealt with.
QCoro::Task<> SyncScreen::refresh(bool clearError)
{
    QPointer<SyncScreen> self(this);
    QPointer<SyncClient> client = m_client;
    if (!client)
        co_return;
    try {
        const QJsonObject status = co_await client->status();
        if (!self)
            co_return;
        // The offset is server time minus local time: server 12:00:05 against local 12:00:00 gives
        // 5000 ms, which is added to every later reading of the local clock. Without a valid
        // serverTime the last known offset remains.
        const QDateTime server = syncInstant(status.value(u"serverTime"_s));
        if (server.isValid())
            m_offset = std::chrono::milliseconds(Clock::current().now().msecsTo(server));
        m_status = status;
        // Must follow the assignment of m_status, which canMetrics() reads.
        if (!canMetrics())
            m_metricsMode = false;
        m_clock = Clock::current().now().addMSecs(m_offset.count());
        if (clearError)
            m_error.reset();
        refreshView();
    } catch (...) {
        if (!self)
            co_return;
        handleError(std::current_exception());
    }
}

void SyncScreen::handleError(const std::exception_ptr &failure)
{
    m_error = message(failure);
    refreshView();
}

// The refresh button's action. m_refreshing blocks a second press and disables the button
// meanwhile; a successful read also clears the shown error, unlike the automatic ones.
QCoro::Task<> SyncScreen::refreshStatus()
{
    if (m_refreshing)
        co_return;
    QPointer<SyncScreen> self(this);
    m_refreshing = true;
    refreshView();
    co_await refresh(true);
    if (!self)
        co_return;
    m_refreshing = false;
    refreshView();
    // The activity read again is the press's answer.
    bringAnswerIntoView(m_activity);
}

// m_polling is set before the first wait, so the timer's next tick already sees it. No try is
// needed, as refresh() handles its own failures and the flag is cleared either way.
QCoro::Task<> SyncScreen::pollWhileCounting()
{
    QPointer<SyncScreen> self(this);
    m_polling = true;
    co_await refresh();
    if (self)
        m_polling = false;
}

// Has two paths. Outside metrics mode it opens the queue page, waits until that page is destroyed
// and reads the status again, without setting m_syncing. In metrics mode it captures the member
// count with m_syncing set throughout, polling meanwhile, and then settles the result with one or
// two further reads.
QCoro::Task<> SyncScreen::sync()
{
    if (m_syncing || remaining() != 0 || !m_client)
        co_return;
    QPointer<SyncScreen> self(this);
    if (!m_metricsMode) {
        PageNavigator *navigator = PageNavigator::of(this);
        if (!navigator)
            co_return;
        auto *queue = new SyncQueuePage(m_client);
        QPointer<SyncQueuePage> opened(queue);
        navigator->push(queue, u"sync/queue"_s);
        // Qt clears QPointers before emitting destroyed, so the loop ends after that signal; a
        // page already gone is not waited for.
        while (opened) {
            NextSignal closed(opened.data(), &QObject::destroyed);
            co_await closed;
        }
        if (self)
            co_await refresh();
        co_return;
    }
    m_syncing = true;
    m_error.reset();
    const auto before = latest();
    // Empty when there was no earlier operation, so that the first one ever recorded counts as new
    // in the check at the end.
    const QString rememberedId = before ? before->value(u"id"_s).toString() : QString();
    m_pollTimer->start(std::chrono::seconds(2));
    refreshView();
    QPointer<SyncClient> client = m_client;
    try {
        // Thrown inside the try so that a missing permission is shown the same way as a failure of
        // the capture itself.
        if (!canMetrics())
            throw SyncError(u"PERMISSION_DENIED"_s);
        co_await client->captureMetrics();
    } catch (...) {
        if (self)
            handleError(std::current_exception());
    }
    if (!self)
        co_return;
    // Stopped before the closing read, so that the timer starts no more polls beside it.
    m_pollTimer->stop();
    co_await refresh();
    if (!self)
        co_return;
    // The operation may still be finishing on the server; one more read after a second gives it
    // the chance to show its final state.
    if (active()) {
        co_await delay(std::chrono::seconds(1));
        if (!self)
            co_return;
        co_await refresh();
        if (!self)
            co_return;
    }
    m_syncing = false;
    const auto after = latest();
    // The capture call can fail here although the server completed the work. A latest operation
    // with a new id and state Succeeded proves that, and the error is withdrawn; the same id as
    // before proves nothing and leaves it.
    if (after && after->value(u"id"_s).toString() != rememberedId && after->value(u"state"_s).toString() == u"Succeeded"_s)
        m_error.reset();
    refreshView();
}

// Coming back reads the status again, except during a capture, when sync() does its own reading at
// the end.
void SyncScreen::onLifecycle()
{
    const LifecycleState state = AppLifecycle::instance().state();
    if (state == LifecycleState::Paused || state == LifecycleState::Hidden) {
        if (m_client)
            m_client->disconnect();
    } else if (state == LifecycleState::Resumed && !m_syncing) {
        refresh();
    }
}

// Computed afresh from the clock and the offset, not by adding a second, so late or missed ticks
// cause no drift. It sends no request.
void SyncScreen::tick()
{
    m_clock = Clock::current().now().addMSecs(m_offset.count());
    refreshView();
}

// Safe to call at any moment after construction and repeated every second by tick(), so each step
// must give the same result when nothing has changed and must not restart what is on show.
void SyncScreen::refreshView()
{
    // The error card, made anew on every change, the clock's ticks too.
    QLayout *errorLayout = m_errorSlot->layout();
    emptyLayout(errorLayout);
    if (m_error)
        showNow(errorLayout, new ErrorFeedback(u"عملیات انجام نشد"_s, *m_error));
    m_errorSlot->setVisible(m_error.has_value());

    const bool metrics = m_metricsMode && canMetrics();
    m_segments->setVisible(canMetrics());
    m_segments->setSelectedIndex(m_metricsMode ? 1 : 0);
    m_segments->setEnabled(!m_syncing && !active());
    m_transferCard->setVisible(!metrics);
    m_metricsCard->setVisible(metrics);
    m_picker->setDisabledFlag(m_loading || m_syncing || active());

    const bool enabled = mainButtonEnabled();
    // The indicator is created only when the button has none; otherwise each tick during a capture
    // would replace it with a new one.
    for (KitButton *button : {m_transferButton, m_metricsButton}) {
        button->setEnabled(enabled);
        if (m_syncing) {
            if (!button->content())
                button->setContent(new BrandBusyIndicator(2));
        } else if (button->content()) {
            button->setContent(nullptr);
        }
    }
    m_transferButton->setText(m_syncing ? u"در حال همگام‌سازی…"_s : u"انتخاب پیام‌ها برای انتقال"_s);
    m_metricsButton->setText(m_syncing ? u"در حال دریافت و ثبت…"_s : u"دریافت و ثبت آمار تلگرام"_s);
    m_guidance->setText(guidanceText());
    m_metricsNote->setText(remaining() == 0 ? u"توکن ربات روی سرور می‌ماند؛ این عملیات پیامی ارسال نمی‌کند."_s : guidanceText());

    m_refreshButton->setEnabled(!m_loading && !m_refreshing);
    m_refreshButton->setText(m_refreshing ? u"در حال بررسی"_s : u"تازه‌سازی"_s);

    // The card is made anew for another operation; the clock only moves the time it shows, so
    // that what the reader opened in it, and the focus, stay.
    const auto record = latest();
    // The whole record is compared, so a changed state or counter rebuilds the card as well as a
    // new id. Two empty records are equal too, which keeps the placeholder in place; it has no
    // time to move, hence the check on record.
    if (m_activity && record == m_activityRecord) {
        if (record)
            moveActivityTime(m_activity, *record, m_clock);
    } else {
        emptyLayout(m_activitySlot);
        m_activity = buildActivity();
        m_activityRecord = record;
        showNow(m_activitySlot, m_activity);
    }

    const QJsonValue lastSuccess = m_status.value(u"lastSuccess"_s);
    // Hidden when the last success is the latest operation, which the card above already shows.
    // Two missing ids compare as equal and hide it as well.
    const bool showSuccess = lastSuccess.isObject()
                             && (!record || lastSuccess.toObject().value(u"id"_s) != record->value(u"id"_s));
    m_lastSuccess->setVisible(showSuccess);
    if (showSuccess)
        m_lastSuccess->setText(u"آخرین عملیات موفق: "_s + relativeTime(lastSuccess.toObject().value(u"finishedAt"_s), m_clock));
}

// Returns a new widget without a parent; refreshView() puts it into the activity slot and
// remembers the record it was made for.
QWidget *SyncScreen::buildActivity()
{
    const auto record = latest();
    if (!record)
        return new StatusFeedback(u"آمادهٔ همگام‌سازی"_s, u"هنوز عملیاتی انجام نشده است؛ مبدأ و مقصد را انتخاب کنید."_s,
                                  FeedbackTone::Information);
    return syncActivityCard(*record, m_clock);
}

} // namespace korvath
