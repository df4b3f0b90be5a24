#include "news/entry_announcements.h"

#include "core/text/iso_date_time.h"
#include "core/text/ordered_json.h"

#include "core/state/clock.h"
#include "core/text/json_values.h"
#include "core/channel/next_signal.h"
#include "core/kit/page_navigator.h"
#include "core/net/portal_client.h"
#include "core/state/preference_store.h"
#include "news/clock_deadline.h"
#include "news/entry_audience.h"
#include "news/entry_message_dialog.h"
#include "news/news_endpoints.h"
#include "news/reply_limit.h"

#include <QApplication>
#include <QJsonArray>
#include <QVBoxLayout>

#include <optional>

namespace korvath {

using namespace Qt::StringLiterals;

EntryAnnouncementPresentation::EntryAnnouncementPresentation(PortalClient *client, QWidget *child, QWidget *parent)
    : QWidget(parent), m_client(client), m_child(child), m_timer(Clock::current().createTimer(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    m_timer->setSingleShot(true);
    connect(m_timer, &ClockTimer::timeout, this, [this] { load(); });
    schedule();
}

EntryAnnouncementPresentation::~EntryAnnouncementPresentation() = default;

void EntryAnnouncementPresentation::setActive(bool active)
{
    m_active = active;
    schedule();
}

void EntryAnnouncementPresentation::setApplicationNavigator(PageNavigator *navigator)
{
    m_navigator = navigator;
}

bool EntryAnnouncementPresentation::shellCovered() const
{
    if (m_navigator && m_navigator->depth() > 1)
        return true;
    return QApplication::activeModalWidget() != nullptr;
}

EntryMessageDialog *EntryAnnouncementPresentation::currentDialog() const
{
    return m_dialog;
}

bool EntryAnnouncementPresentation::isWaiting() const
{
    return m_timer->isActive();
}

void EntryAnnouncementPresentation::schedule()
{
    if (!m_active || m_showing || m_timer->isActive())
        return;
    m_timer->start(startDelay);
}

QCoro::Task<> EntryAnnouncementPresentation::fetch()
{
    QPointer<EntryAnnouncementPresentation> self(this);
    if (!m_client)
        co_return;
    auto audience = std::make_shared<EntryAudience>(&PreferenceStore::shared());
    m_audience = audience;
    const QueryItems query{{u"clientId"_s, audience->clientId()}, {u"platform"_s, u"2"_s}};
    m_fetching = true;
    QJsonValue reply;
    try {
        reply = co_await withinTime(
            [&] { return m_client->read(news::endpoints::eligibleEntryAnnouncements, query); }, eligibilityLimit);
    } catch (...) {
        if (self)
            self->m_fetching = false;
        co_return;
    }
    if (!self)
        co_return;
    m_fetching = false;
    if (!reply.isArray())
        co_return;
    const QJsonArray list = reply.toArray();
    int kept = 0;
    for (const QJsonValue &item : list) {
        if (!item.isObject())
            continue;
        m_queue.append(item.toObject());
        if (++kept == mostAnnouncements)
            break;
    }
}

QCoro::Task<> EntryAnnouncementPresentation::load()
{
    QPointer<EntryAnnouncementPresentation> self(this);
    if (!m_active)
        co_return;
    if (!m_loaded) {
        m_loaded = true;
        co_await fetch();
        if (!self)
            co_return;
    }
    for (;;) {
        if (!m_active || m_showing || m_queue.isEmpty())
            co_return;
        if (shellCovered()) {
            // The count is never reset: past the limit only a rebuild of the shell tries again.
            if (m_attempts < retryLimit)
                m_timer->start(retryDelay);
            ++m_attempts;
            co_return;
        }
        const QJsonObject record = m_queue.takeFirst();
        if (!showable(record))
            continue;
        present(self, m_client, m_audience, record);
        co_return;
    }
}

bool EntryAnnouncementPresentation::showable(const QJsonObject &record) const
{
    if (!m_audience || m_audience->hidden(record))
        return false;
    const std::optional<QDateTime> ends = utcInstant(record.value(u"endsUtc"_s));
    if (!ends || *ends <= Clock::current().now())
        return false;
    const QJsonValue html = record.value(u"html"_s);
    return html.isString() && html.toString().size() <= longestBody;
}

QCoro::Task<> EntryAnnouncementPresentation::present(QPointer<EntryAnnouncementPresentation> self, PortalClient *client,
                                                     std::shared_ptr<EntryAudience> audience, QJsonObject record)
{
    self->m_showing = true;
    const qint64 sequence = audience->next();
    const QString clientId = audience->clientId();
    const QPointer<PortalClient> reporter(client);
    auto suppressed = std::make_shared<bool>(false);
    auto onShown = [audience, record, reporter, clientId, sequence] {
        audience->markSeen(record);
        track(reporter, record, clientId, sequence, false);
    };
    auto onSuppress = [suppressed] { *suppressed = true; };

    auto *dialog = new EntryMessageDialog(client, record, false, onShown, onSuppress, self->window());
    QPointer<EntryMessageDialog> shown(dialog);
    self->m_dialog = dialog;
    auto *deadline = new ClockDeadline(dialog);
    connect(deadline, &ClockDeadline::reached, dialog, [dialog] {
        if (dialog->isVisible())
            dialog->reject();
    });
    deadline->start(utcInstant(record.value(u"endsUtc"_s)).value_or(Clock::current().now()));
    dialog->open();

    NextSignal finished(dialog, &QDialog::finished);
    co_await finished;

    std::optional<bool> answer;
    if (shown) {
        answer = shown->answer();
        deadline->stop();
        shown->deleteLater();
    }
    if (self) {
        self->m_showing = false;
        self->m_dialog = nullptr;
    }
    if (answer.value_or(false) || *suppressed) {
        audience->markHidden(record);
        co_await track(reporter, record, clientId, sequence, true);
    }
    if (self)
        self->m_timer->start(gap);
}

QCoro::Task<> EntryAnnouncementPresentation::track(QPointer<PortalClient> client, QJsonObject record, QString clientId,
                                                   qint64 sequence, bool suppress)
{
    if (!client)
        co_return;
    OrderedJson body = OrderedJson::object();
    body["id"] = toOrderedJson(record.value(u"id"_s));
    body["clientId"] = clientId.toStdString();
    body["platform"] = 2;
    body["sequence"] = sequence;
    body["suppress"] = suppress;
    const QByteArray text = orderedJsonText(body);
    try {
        co_await withinTime([&] { return client->submitOrdered(news::endpoints::entryAnnouncementReport, text); }, trackLimit, true);
    } catch (...) {
        // Reports are best effort.
    }
}

} // namespace korvath
