/*
 * Shows the transfer queue, lets the reader select rows and runs refresh, send, retry and dismiss
 * on them through the client. Work runs in coroutines that share m_busy: each sets it, changes
 * m_queue, tells the model, calls refreshView() and clears it at the end. act() drives an
 * operation and hands selected ids to runBatches(), while a timer calls updateProgress() to read
 * counts from the server. stop() sets a flag that checkActive() turns into an exception, so
 * cancelling and failing leave by the same path. After each wait a QPointer to the page is tested
 * before members are used, because the page may be gone by then.
 */
#include "channel_sync/sync_queue_page.h"

#include "channel_sync/queue_operation_feedback.h"
#include "channel_sync/sync_client.h"
#include "channel_sync/sync_queue_list.h"
#include "channel_sync/sync_route_loading.h"
#include "channel_sync/sync_screen.h"
#include "channel_sync/transfer_counts.h"
#include "core/kit/content_skeleton.h"
#include "core/kit/dialog_service.h"
#include "core/kit/error_feedback.h"
#include "core/kit/focus.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/layout_emptying.h"
#include "core/kit/page_loading_gate.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/segmented_button.h"
#include "core/kit/status_feedback.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/sync_error.h"
#include "core/state/app_lifecycle.h"
#include "core/state/clock.h"
#include "core/text/persian_format.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

// Compared with the events already loaded before each further page is asked for, so the last page
// may carry the queue past it: at 4990 another page is still fetched, at 5000 selectAll() gives
// up.
constexpr int queueSelectAllCap = 5000;

// A missing or non-array "items" gives an empty list, and entries that are not objects are
// dropped. read() accepts an empty result, while selectAll() treats it as a changed queue.
QList<QJsonObject> queueEventsOf(const QJsonObject &reply)
{
    QList<QJsonObject> events;
    for (const QJsonValue &item : reply.value(u"items"_s).toArray()) {
        if (item.isObject())
            events.append(item.toObject());
    }
    return events;
}

// A count that is missing or does not read becomes 0, which suits display. Where the difference
// matters, updateProgress() checks the record with transferCountsRead() first.
qint64 wholeOf(const QJsonValue &value)
{
    return transferCount(value).value_or(0);
}

QJsonArray idsToJson(const QList<qint64> &ids)
{
    QJsonArray array;
    for (qint64 id : ids)
        array.append(id);
    return array;
}

} // namespace

// What stands above the list (the last status, the choices, the answers): as tall as it is
// where there is room, and scrolled in its own area where the list would lose its rows, the
// answer it keeps in view brought in whenever it is laid out anew.
class QueueHeaderArea : public QScrollArea
{
public:
    QueueHeaderArea() { PortalPageChrome::shapeScroll(this); }

    // Null means nothing is to be kept in view. The widget is one that rebuildHeader() will throw
    // away later, so it is held without ownership.
    void keepInView(QWidget *answer)
    {
        m_kept = answer;
        bringKept();
    }

    QSize sizeHint() const override
    {
        // QScrollArea bounds its own hint to a modest size, which would cut a tall header short,
        // so the height is taken from the content. Before the first layout the viewport may have
        // no width, and the content's own is used instead.
        const QWidget *content = widget();
        if (!content)
            return QScrollArea::sizeHint();
        const int width = viewport()->width() > 0 ? viewport()->width() : content->width();
        const int height = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
        return {QScrollArea::sizeHint().width(), height + 2 * frameWidth()};
    }
    // A minimum height of 0 lets the layout shrink this area first, which is what leaves the list
    // its leading rows in a low window.
    QSize minimumSizeHint() const override { return {QScrollArea::minimumSizeHint().width(), 0}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The base class lays out the content first. Only a change of width asks for a new height,
        // since wrapping depends on width alone; asking on every height change would make the
        // layout answer itself.
        QScrollArea::resizeEvent(event);
        // Its text wraps anew: its height for the new width.
        if (event->size().width() != event->oldSize().width())
            updateGeometry();
        bringKept();
    }
    // QScrollArea installs itself as event filter on the widget given to setWidget(), so these
    // events arrive without further setup. They are still passed on, as the base class needs them
    // to keep its scroll range right.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // What it holds changed: the page asks for its new height.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        if (watched == widget() && event->type() == QEvent::Resize)
            bringKept();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    // Once what it holds has been placed for the size it has now.
    void bringKept()
    {
        // Queued, because scrolling now would use positions from before the pending layout. m_kept
        // is read when the call runs, so a newer answer set in between is the one shown.
        if (m_kept)
            QMetaObject::invokeMethod(this, [this] { bringIntoArea(this, m_kept); }, Qt::QueuedConnection);
    }

    // Becomes null by itself when the header is rebuilt and the old answer is deleted.
    QPointer<QWidget> m_kept;
};

SyncQueuePage::SyncQueuePage(SyncClient *client, QWidget *parent)
    : QWidget(parent), m_client(client), m_pollTimer(Clock::current().createTimer(this))
{
    setLayoutDirection(Qt::RightToLeft);
    // Repeats until stopped. act() starts it and stops it at its end, and the destructor stops it
    // as well.
    m_pollTimer->setSingleShot(false);
    connect(m_pollTimer, &ClockTimer::timeout, this, [this] { updateProgress(); });
    m_hints = new FocusHints(this);

    auto *stop = new IconButton(u"round/stop_circle"_s, u"توقف ارتباط"_s);
    m_stopAction = stop;
    connect(stop, &QAbstractButton::clicked, this, &SyncQueuePage::stop);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(10);
    m_header = new QWidget;
    m_header->setAttribute(Qt::WA_TranslucentBackground);
    m_headerLayout = new QVBoxLayout(m_header);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    m_headerLayout->setSpacing(10);
    m_headerScroll = new QueueHeaderArea;
    m_headerScroll->setWidget(m_header);
    column->addWidget(m_headerScroll);
    // The model reads m_queue through this pointer and cannot notice changes itself, so whoever
    // changes the queue must follow with reload(), selectionChanged() or dataChanged.
    m_model = new SyncQueueModel(&m_queue, this);
    m_view = new SyncQueueView;
    m_view->setModel(m_model);
    connect(m_view, &SyncQueueView::rowToggled, this, &SyncQueuePage::toggle);
    // The stretch gives the list the height that the header, the button and the bar leave over.
    column->addWidget(m_view, 1);
    m_more = new TextButton(u"نمایش ادامهٔ صف"_s);
    connect(m_more, &QAbstractButton::clicked, this, [this] { read(true); });
    column->addWidget(m_more);

    // The action bar stays at the bottom.
    auto *bar = new QWidget;
    auto *barColumn = new QVBoxLayout(bar);
    barColumn->setContentsMargins(16, 8, 16, 12);
    m_summary = new TextBlock;
    m_summary->setTextStyle(currentTheme().labelLarge);
    barColumn->addWidget(m_summary);
    m_buttons = new QWidget;
    new QHBoxLayout(m_buttons);
    m_buttons->layout()->setContentsMargins(0, 0, 0, 0);
    barColumn->addWidget(m_buttons);
    column->addWidget(bar);

    m_gate = PortalPageChrome::pageFrame(this, u"انتخاب پیام‌های انتقال"_s, body,
                                         {.bar = {.actions = {stop}},
                                          .patternedBar = false,
                                          .onGround = false,
                                          .gate = PageFrameGate{.label = m_progressLabel}})
                 .gate;

    // Leaving the foreground counts as pressing stop, whether or not an operation is running. A
    // later act() or selectAll() clears the flag again.
    connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, [this](LifecycleState state) {
        if (state == LifecycleState::Paused || state == LifecycleState::Hidden)
            this->stop();
    });
    if (m_client)
        m_routeKey = m_client->route();
    // The page is drawn once before loading starts. read() needs the gate, model and header built
    // above, so it comes last.
    refreshView();
    loadSyncRoutes(this, m_client, {m_routes, m_routeKey, m_error, [this] { refreshView(); }});
    read(false);
}

QScrollArea *SyncQueuePage::headerArea() const
{
    return m_headerScroll;
}

// Advancing m_polls outdates a poll still in flight. The client is disconnected only when this
// page had work running, so closing an idle page leaves the connection alone.
SyncQueuePage::~SyncQueuePage()
{
    m_pollTimer->stop();
    m_polls.advance();
    if (m_busy && m_client)
        m_client->disconnect();
}

// Loads the first page of the current list, or with append the page after the last loaded id.
// Append gives way to running work; a fresh read does not check, so its callers must see to that,
// as setReview() does.
QCoro::Task<> SyncQueuePage::read(bool append)
{
    if (!m_client || (append && m_busy))
        co_return;
    QPointer<SyncQueuePage> self(this);
    QPointer<SyncClient> client = m_client;
    m_listLoading = true;
    setBusy(true);
    m_progressLabel = append ? u"دریافت ادامهٔ فهرست"_s : u"دریافت فهرست پیام‌ها"_s;
    m_error.reset();
    if (!append) {
        // The old rows go before the request is sent, so rows of the other list are not shown
        // under the newly chosen segment while waiting.
        m_queue.clear();
        m_model->reload();
        m_hasMore = false;
    }
    refreshView();
    // With 30 as the last loaded id, append asks for what follows 30; a fresh read or an empty
    // queue starts at 0.
    const qint64 after = append && !m_queue.isEmpty() ? m_queue.lastId() : 0;
    try {
        const QJsonObject reply = co_await client->queue(after, m_review);
        if (!self)
            co_return;
        // Cleared again after the wait, so the reply replaces whatever entered the queue meanwhile
        // instead of being added to it.
        if (!append)
            m_queue.clear();
        m_queue.append(queueEventsOf(reply));
        // Only a JSON true counts; a missing value, 1 or "true" means there is no further page.
        m_hasMore = reply.value(u"hasMore"_s) == QJsonValue(true);
        m_model->reload();
    } catch (...) {
        if (!self)
            co_return;
        // A failed append keeps the rows and m_hasMore as they were, so the same page can be asked
        // for again.
        m_error = message(std::current_exception());
    }
    m_listLoading = false;
    setBusy(false);
    refreshView();
}

// The cancelling point of the long loops: called before and after their waits, it makes a stop end
// the loop as an exception would.
void SyncQueuePage::checkActive() const
{
    if (m_stopped)
        throw SyncError(u"DEVICE_DISCONNECTED"_s);
}

// Loads the remaining pages and then selects everything, or clears the selection when the whole
// queue is already loaded and selected.
QCoro::Task<> SyncQueuePage::selectAll()
{
    if (m_busy || !m_client)
        co_return;
    if (!m_hasMore && !m_queue.isEmpty() && m_queue.selectedIds().size() == m_queue.items().size()) {
        m_queue.clearSelection();
        m_model->selectionChanged();
        refreshView();
        co_return;
    }
    QPointer<SyncQueuePage> self(this);
    QPointer<SyncClient> client = m_client;
    setBusy(true);
    m_stopped = false;
    m_error.reset();
    m_progressLabel = u"در حال دریافت کامل صف برای انتخاب همه…"_s;
    refreshView();
    try {
        // Pages loaded before a failure stay in the list, but nothing is selected until the last
        // one has arrived, so a partial queue never passes for "all".
        while (m_hasMore) {
            checkActive();
            if (m_queue.items().size() >= queueSelectAllCap)
                throw SyncError(u"QUEUE_TOO_LARGE"_s);
            const qint64 after = m_queue.lastId();
            const QJsonObject reply = co_await client->queue(after, m_review);
            // Thrown even when the page itself is gone: the handler below tests self before it
            // touches a member.
            if (!self || !client)
                throw SyncError(u"DEVICE_DISCONNECTED"_s);
            checkActive();
            const QList<QJsonObject> events = queueEventsOf(reply);
            // An empty page that still claims more would repeat the same request forever.
            if (events.isEmpty())
                throw SyncError(u"QUEUE_CHANGED"_s);
            QList<QJsonObject> fresh;
            QSet<qint64> seen;
            for (const QJsonObject &event : events) {
                // Ids must lie beyond the one asked after, or the paging would not move forward.
                // After 40, a page of 41, 41, 43 adds 41 and 43 once each, while a 38 in it ends
                // the run as a changed queue.
                const auto id = SyncQueueState::idOf(event);
                if (!id || *id <= after)
                    throw SyncError(u"QUEUE_CHANGED"_s);
                if (!m_queue.contains(*id) && !seen.contains(*id)) {
                    seen.insert(*id);
                    fresh.append(event);
                }
            }
            m_queue.append(fresh);
            m_hasMore = reply.value(u"hasMore"_s) == QJsonValue(true);
            m_model->reload();
            refreshView();
        }
        checkActive();
        m_queue.selectAll();
        m_model->selectionChanged();
    } catch (...) {
        if (!self)
            co_return;
        m_error = message(std::current_exception());
    }
    setBusy(false);
    refreshView();
}

// Ignored while busy, so the selection cannot shift under a running batch. A row past the model's
// end sends no change signal.
void SyncQueuePage::toggle(int row)
{
    if (m_busy)
        return;
    m_queue.toggle(row);
    if (m_model->rowCount() > row)
        Q_EMIT m_model->dataChanged(m_model->index(row), m_model->index(row), {SyncQueueModel::SelectedRole});
    rebuildActionBar();
}

void SyncQueuePage::setReview(bool review)
{
    if (m_busy || review == m_review)
        return;
    m_review = review;
    // The model needs the new mode before read() reloads it, because a row's description depends
    // on it.
    m_model->setReview(review);
    read(false);
}

// m_busy is left set: the running coroutine clears it when it unwinds, at its next checkActive()
// or when its request fails.
void SyncQueuePage::stop()
{
    m_stopped = true;
    if (m_client)
        m_client->disconnect();
    refreshView();
}

// Runs one operation from start to result. Refresh needs no selection, the others do, and Send is
// refused in the review list even if a button were to ask for it.
QCoro::Task<> SyncQueuePage::act(Action action)
{
    if (m_busy || !m_client)
        co_return;
    if (action == Action::Send && m_review)
        co_return;
    if (action != Action::Refresh && m_queue.selectedIds().isEmpty())
        co_return;
    QPointer<SyncQueuePage> self(this);
    if (action == Action::Dismiss) {
        const QString text = persianNumber(m_queue.selectedRows())
                             + u" پیام بدون ارسال از این صف کنار گذاشته می‌شود. پیام مبدأ حذف نمی‌شود."_s;
        const bool confirmed =
            co_await DialogService::current().confirm(this, u"کنارگذاشتن از صف انتقال"_s, text, u"کنار گذاشتن"_s);
        // m_busy is not yet set while the dialog is open, so other work may have begun meanwhile
        // and is checked for again.
        if (!self || !confirmed || m_busy)
            co_return;
    }
    m_view->scrollToTop();
    setBusy(true);
    m_error.reset();
    // Cleared here and not in read(), so the success message set below survives the reload that
    // follows it.
    m_success.reset();
    m_stopped = false;
    m_progressLabel = action == Action::Refresh ? u"دریافت پیام‌های تازه از مبدأ"_s
                      : action == Action::Send  ? u"در انتظار تأیید مقصد"_s
                                                : u"به‌روزرسانی صف انتخاب‌شده"_s;
    // Retry and Dismiss leave this false: the stop button stays hidden and updateProgress()
    // returns at once, although the timer runs for them too.
    m_operationRunning = action == Action::Send || action == Action::Refresh;
    m_sending = action == Action::Send;
    m_progress.reset();
    m_polls.advance();
    m_confirmed = 0;
    m_pollTimer->start(std::chrono::seconds(2));
    refreshView();

    // The exception is kept for later because C++ does not allow co_await inside a handler, and a
    // failure is followed by one more poll.
    std::exception_ptr failure;
    try {
        if (action == Action::Refresh) {
            co_await m_client->refreshQueue();
            if (!self)
                co_return;
            co_await assertSucceeded();
        } else {
            co_await runBatches(action);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        m_success = action == Action::Refresh ? u"فهرست پیام‌ها دریافت شد؛ موارد دلخواه را انتخاب کنید."_s
                    : action == Action::Send  ? u"انتقال موارد انتخاب‌شده تأیید شد."_s
                    : action == Action::Retry ? u"پیام‌ها به صف آمادهٔ انتقال برگشتند؛ برای ارسال آن‌ها را انتخاب کنید."_s
                                              : u"موارد انتخاب‌شده از صف کنار گذاشته شدند."_s;
    }
    if (failure) {
        // Fetches the last counts for the status shown after a failure. It must come before
        // m_operationRunning and m_busy are cleared, since updateProgress() does nothing without
        // them.
        co_await updateProgress();
        if (!self)
            co_return;
        m_error = message(failure);
    }
    // Finished batches are counted in m_confirmed but leave no record behind. With 3 confirmed and
    // 2 rows still selected, this one makes the header read 3 delivered, 0 failed, 2 pending.
    if (m_confirmed > 0 && !m_progress)
        m_progress = QJsonObject{{u"delivered"_s, 0}, {u"failed"_s, 0}, {u"pending"_s, m_queue.selectedRows()}};
    // Outdates a poll that is still waiting, so its late reply cannot overwrite the final counts.
    m_polls.advance();
    m_pollTimer->stop();
    m_operationRunning = false;
    setBusy(false);
    refreshView();
    // A successful action shows the list as the server has it now.
    if (!failure)
        co_await read(false);
}

// Works through the selected ids batch by batch, and any exception ends the run and reaches act().
// Finished batches are already deselected by then, so starting again takes up only the rest.
QCoro::Task<> SyncQueuePage::runBatches(Action action)
{
    QPointer<SyncQueuePage> self(this);
    QPointer<SyncClient> client = m_client;
    // Taken once up front, because deselect() changes the selection as the loop goes.
    const QList<QList<qint64>> batches = m_queue.batches();
    const int count = int(batches.size());
    for (int i = 0; i < count; ++i) {
        if (!self || !client)
            throw SyncError(u"DEVICE_DISCONNECTED"_s);
        checkActive();
        const QList<qint64> &batch = batches.at(i);
        m_progressLabel = u"نوبت "_s + persianDigits(QString::number(i + 1)) + u" از "_s + persianDigits(QString::number(count))
                          + u"؛ برنامه را باز نگه دارید."_s;
        refreshView();
        if (action == Action::Send) {
            // Carried out of the handler, as the countdown has to co_await and a handler cannot.
            int waitSeconds = 0;
            try {
                co_await client->sendSelected(idsToJson(batch));
            } catch (const SyncError &error) {
                // Only a rate limit with a wait of 1 to 120 seconds is sat out. A value of 30
                // counts down from 30 to 1 and sends the same batch once more; a second refusal is
                // not caught here and ends the run.
                if (error.code() != u"RATE_LIMIT"_s || error.retryAfter() < 1 || error.retryAfter() > 120)
                    throw;
                waitSeconds = error.retryAfter();
            }
            if (waitSeconds > 0) {
                for (int remaining = waitSeconds; remaining >= 1; --remaining) {
                    if (!self)
                        throw SyncError(u"DEVICE_DISCONNECTED"_s);
                    // Checked each second, so a stop does not have to wait for the countdown to
                    // finish.
                    checkActive();
                    m_progressLabel = u"نوبت بعدی پس از "_s + persianDigits(QString::number(remaining))
                                      + u" ثانیه؛ برنامه را باز نگه دارید."_s;
                    refreshView();
                    co_await delay(std::chrono::seconds(1));
                }
                if (!self || !client)
                    throw SyncError(u"DEVICE_DISCONNECTED"_s);
                checkActive();
                co_await client->sendSelected(idsToJson(batch));
            }
            if (!self)
                throw SyncError(u"DEVICE_DISCONNECTED"_s);
            checkActive();
            // A send that returns is not yet taken as delivered: the status must confirm it before
            // the batch is counted and deselected.
            co_await assertSucceeded();
            if (!self)
                throw SyncError(u"DEVICE_DISCONNECTED"_s);
            // Adds groups rather than ids. The record is dropped with it, because labels add its
            // delivered count to m_confirmed: a batch of 4 already reported as delivered would
            // otherwise show as 8.
            m_confirmed += m_queue.groupsIn(batch);
            m_progress.reset();
        } else if (action == Action::Retry) {
            co_await client->retryQueue(idsToJson(batch));
        } else {
            co_await client->dismiss(idsToJson(batch));
        }
        if (!self)
            throw SyncError(u"DEVICE_DISCONNECTED"_s);
        checkActive();
        m_queue.deselect(batch);
        m_model->selectionChanged();
        refreshView();
    }
}

// Returns when the latest record has succeeded or belongs to another operation; otherwise throws
// its error code, or QUEUE_INCOMPLETE when there is none. A state that is merely unfinished
// therefore fails too. After the wait only locals are used, so the page need not be alive.
QCoro::Task<> SyncQueuePage::assertSucceeded()
{
    QPointer<SyncClient> client = m_client;
    if (!client)
        throw SyncError(u"DEVICE_DISCONNECTED"_s);
    // Read before the wait, so the reply is compared with the operation that was current when
    // asked.
    const QString ownId = client->operationId();
    const QJsonObject status = co_await client->status();
    const QJsonValue latest = status.value(u"latest"_s);
    if (latest.isObject()) {
        const QJsonObject record = latest.toObject();
        if (record.value(u"state"_s).toString() == u"Succeeded"_s)
            co_return;
        // Another operation (the hourly run, another device) is latest now: this one was
        // confirmed by the operation itself, and its batch must not stay selected for a resend.
        if (!ownId.isEmpty() && record.value(u"id"_s).toString() != ownId)
            co_return;
        const QJsonValue code = record.value(u"errorCode"_s);
        throw SyncError(code.isString() && !code.toString().isEmpty() ? code.toString() : u"QUEUE_INCOMPLETE"_s);
    }
    throw SyncError(u"QUEUE_INCOMPLETE"_s);
}

QCoro::Task<> SyncQueuePage::updateProgress()
{
    // m_polling keeps polls from overlapping when a reply takes longer than the timer's interval.
    // Without an operation id there is nothing to match a record against.
    if (!m_busy || !m_operationRunning || m_polling || !m_client || m_client->operationId().isEmpty())
        co_return;
    QPointer<SyncQueuePage> self(this);
    QPointer<SyncClient> client = m_client;
    const QString id = client->operationId();
    const int generation = m_polls.value();
    m_polling = true;
    try {
        const QJsonObject status = co_await m_polls.within(generation, [&] { return client->status(); });
        // The reply counts only if the same work is still running: m_busy set, the poll generation
        // unchanged and the same operation id.
        if (self && client && m_busy && m_polls.isCurrent(generation) && client->operationId() == id) {
            // Must also be a selected-messages record, so a refresh does not fill in delivery
            // counts.
            const QJsonObject latest = status.value(u"latest"_s).toObject();
            // A record whose counts do not read is taken as a failed poll.
            if (latest.value(u"id"_s).toString() == id && latest.value(u"kind"_s).toString() == u"selected-messages"_s
                && transferCountsRead(latest)) {
                m_progress = latest;
                refreshView();
            }
        }
    } catch (...) {
        // A failed poll changes nothing.
    }
    // Reset after success and failure alike, or no later poll would start.
    if (self)
        m_polling = false;
}

// Does not redraw: the controls read m_busy when they are built, so callers follow with
// refreshView().
void SyncQueuePage::setBusy(bool busy)
{
    m_busy = busy;
    m_gate->setLoading(busy);
    // The header is made anew with its controls disabled while busy: a focus it took with it
    // waits for the same control, enabled again.
    if (busy)
        m_hints->awaitContent();
    else
        m_hints->settle();
}

QString SyncQueuePage::refreshLabel() const
{
    // Stays in force until the routes are loaded, and also when none matches the current key.
    QString source = u"Telegram"_s;
    for (const QJsonObject &route : m_routes) {
        if (m_routeKey && route.value(u"key"_s).toString() == *m_routeKey) {
            source = route.value(u"source"_s).toString();
            break;
        }
    }
    return source == u"Telegram"_s ? u"دریافت پیام‌های جدید با VPN"_s : u"به‌روزرسانی صف پیام‌ها"_s;
}

QString SyncQueuePage::sendLabel() const
{
    if (!m_busy)
        return u"ارسال انتخاب‌شده‌ها"_s;
    // Confirmed batches plus the running one: 3 confirmed and 2 delivered so far read as 5.
    if (m_progress)
        return persianDigits(QString::number(m_confirmed + wholeOf(m_progress->value(u"delivered"_s)))) + u" پیام تأیید شد"_s;
    if (m_confirmed > 0)
        return persianDigits(QString::number(m_confirmed)) + u" پیام تأیید شد"_s;
    return u"در انتظار تأیید مقصد"_s;
}

QString SyncQueuePage::selectAllLabel() const
{
    // The reverse of the test in selectAll() that clears the selection, so the label tells what a
    // press will do. Change both together.
    return m_hasMore || m_queue.selectedIds().size() != m_queue.items().size() ? u"دریافت کامل صف و انتخاب همه"_s
                                                                                 : u"لغو انتخاب همه"_s;
}

QString SyncQueuePage::selectedSummary() const
{
    return persianNumber(m_queue.selectedRows()) + u" پیام انتخاب شده"_s;
}

bool SyncQueuePage::retryEnabled() const
{
    return !m_busy && !m_queue.selectedIds().isEmpty() && m_queue.selectedCanRetry();
}

// Must follow a change of the state it shows. The header and the action buttons are made anew each
// time, so pointers to their widgets must not be kept.
void SyncQueuePage::refreshView()
{
    m_stopAction->setVisible(m_operationRunning);
    rebuildHeader();
    m_more->setVisible(m_hasMore);
    m_more->setEnabled(!m_busy);
    m_view->setVisible(!m_queue.isEmpty());
    rebuildActionBar();
}

void SyncQueuePage::rebuildHeader()
{
    emptyLayout(m_headerLayout);
    auto add = [this](QWidget *widget) { m_headerLayout->addWidget(widget); };
    if (!m_busy && m_progress) {
        const QString text = u"موفق: "_s + persianDigits(QString::number(m_confirmed + wholeOf(m_progress->value(u"delivered"_s))))
                             + u" · ناموفق: "_s + persianDigits(QString::number(wholeOf(m_progress->value(u"failed"_s))))
                             + u" · باقی‌مانده: "_s + persianDigits(QString::number(wholeOf(m_progress->value(u"pending"_s))));
        add(new StatusFeedback(u"آخرین وضعیت تأییدشده"_s, text, FeedbackTone::Information));
    }
    auto *segments = new SegmentedButton;
    segments->addSegment(u"آمادهٔ انتقال"_s);
    segments->addSegment(u"نیازمند بررسی"_s);
    // Set before the signal is connected, so building the control cannot call setReview().
    segments->setSelectedIndex(m_review ? 1 : 0);
    segments->setEnabled(!m_busy);
    connect(segments, &SegmentedButton::selectionChanged, this, [this](int index) { setReview(index == 1); });
    add(segments);
    auto *hint = new TextBlock(m_review ? u"این پیام‌ها برای جلوگیری از ارسال تکراری متوقف شده‌اند. ممکن است قبلاً به مقصد رسیده باشند؛ ابتدا کانال مقصد را بررسی کنید. کنارگذاشتن، فقط آن‌ها را از این فهرست پنهان می‌کند."_s
                                        : u"فقط پیام‌هایی که انتخاب می‌کنید ارسال می‌شوند."_s);
    hint->setTextStyle(currentTheme().bodySmall);
    hint->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    add(hint);
    auto *refresh = new TonalButton(refreshLabel());
    refresh->setIconName(u"round/cloud_download"_s);
    refresh->setEnabled(!m_busy);
    connect(refresh, &QAbstractButton::clicked, this, [this] { act(Action::Refresh); });
    add(refresh);
    if (!m_queue.isEmpty()) {
        const QString label = selectAllLabel();
        auto *all = new OutlinedButton(label);
        // The icon is chosen by comparing the label text, so a new wording in selectAllLabel() has
        // to be repeated here.
        all->setIconName(label == u"لغو انتخاب همه"_s ? u"round/deselect"_s : u"round/select_all"_s);
        all->setEnabled(!m_busy);
        connect(all, &QAbstractButton::clicked, this, [this] { selectAll(); });
        add(all);
    }
    // Not a LoadStateView: the error tells the sends and removals too, over the list, and the refresh is the retry.
    if (m_busy) {
        // The skeleton stands in for a list with no rows yet; loading a further page keeps the
        // rows and shows the progress label instead.
        if (m_listLoading && m_queue.isEmpty()) {
            add(new ContentSkeleton(u"دریافت فهرست پیام‌ها"_s, false));
        } else {
            // Left unset, rather than 0, for work that delivers nothing. Pending is likewise unset
            // while no record names it.
            std::optional<qint64> confirmed;
            if (m_sending)
                confirmed = m_confirmed + (m_progress ? wholeOf(m_progress->value(u"delivered"_s)) : 0);
            std::optional<qint64> pending;
            if (m_progress && m_progress->contains(u"pending"_s))
                pending = wholeOf(m_progress->value(u"pending"_s));
            add(new QueueOperationFeedback(m_progressLabel, confirmed,
                                           m_progress ? wholeOf(m_progress->value(u"failed"_s)) : 0, pending));
        }
    }
    if (m_error)
        add(new ErrorFeedback(u"عملیات همگام‌سازی تأیید نشد"_s, *m_error));
    if (m_success)
        add(new StatusFeedback(u"عملیات انجام شد"_s, *m_success, FeedbackTone::Success));
    // The answer is what the reader waits for: in view, whatever scrolls above it.
    QWidget *last = m_headerLayout->count() > 0 ? m_headerLayout->itemAt(m_headerLayout->count() - 1)->widget() : nullptr;
    // The last widget is taken before the empty-queue note is added, so it is the progress, error
    // or success. Null when there is none of these lets the header keep its scroll position.
    m_headerScroll->keepInView(m_busy || m_error || m_success ? last : nullptr);
    // After an error an empty list proves nothing, so the queue is called empty only when no error
    // stands.
    if (!m_busy && m_queue.isEmpty() && !m_error) {
        if (m_review)
            add(new StatusFeedback(u"موردی برای بررسی نیست"_s, u"پیام متوقف‌شده‌ای برای بررسی وجود ندارد."_s,
                                   FeedbackTone::Information));
        else
            add(new StatusFeedback(u"صف آمادهٔ انتقال خالی است"_s,
                                   u"پیام آمادهٔ انتقال وجود ندارد. برای بررسی پیام‌های تازه، دریافت را بزنید."_s,
                                   FeedbackTone::Information));
    }
}

// Also called on its own by toggle(), so a click on a row renews the count and buttons without
// remaking the header.
void SyncQueuePage::rebuildActionBar()
{
    m_summary->setText(selectedSummary());
    QLayout *row = m_buttons->layout();
    emptyLayout(row);
    const bool some = !m_busy && !m_queue.selectedIds().isEmpty();
    if (m_review) {
        auto *retry = new FilledButton(u"بازگشت به صف"_s);
        retry->setObjectName(u"queue-review-retry"_s);
        retry->setIconName(u"round/restore"_s);
        // Takes the place of Send in the review list and asks for more than a selection: the
        // selected events must also allow a retry.
        retry->setEnabled(retryEnabled());
        connect(retry, &QAbstractButton::clicked, this, [this] { act(Action::Retry); });
        row->addWidget(retry);
    } else {
        auto *send = new FilledButton(sendLabel());
        send->setObjectName(u"queue-send"_s);
        if (!m_busy)
            send->setIconName(u"round/send"_s);
        send->setEnabled(some);
        connect(send, &QAbstractButton::clicked, this, [this] { act(Action::Send); });
        row->addWidget(send);
    }
    auto *dismiss = new OutlinedButton(u"حذف از صف"_s);
    dismiss->setObjectName(u"queue-dismiss"_s);
    dismiss->setIconName(u"round/playlist_remove"_s);
    dismiss->setEnabled(some);
    connect(dismiss, &QAbstractButton::clicked, this, [this] { act(Action::Dismiss); });
    row->addWidget(dismiss);
}

} // namespace korvath
