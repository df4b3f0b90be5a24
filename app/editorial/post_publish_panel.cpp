/*
 * Lets an editor pick messenger targets for one item and send it, then settles on a confirmed or a
 * failed outcome. The targets load into a DataSection whose builder makes one option per usable
 * row; clicks go through setSelected() into m_selected, and refresh() brings options, message and
 * button in line with the member state. send() is a coroutine that sets m_sending, publishes,
 * reads the status and ends in m_delivered or m_failed, unless the account changed meanwhile.
 * owns() compares the current session's owner with the one stored at construction and gates both
 * choosing and sending.
 */
#include "editorial/post_publish_panel.h"

#include "channel_sync/sync_client.h"
#include "channel_sync/sync_screen.h"
#include "core/kit/busy_button_label.h"
#include "core/kit/data_section.h"
#include "core/kit/error_feedback.h"
#include "core/kit/icon_view.h"
#include "core/kit/icons.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/request_state.h"
#include "core/kit/selection_option.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/net/portal_session.h"
#include "core/net/sync_error.h"
#include "core/state/app_lifecycle.h"
#include "core/text/json_values.h"
#include "editorial/editorial_endpoints.h"
#include "editorial/editorial_rows.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Without a client or a session the key is empty. owns() treats an empty stored key as no owner,
// so a panel opened without a session stays locked even if one starts later.
QString currentOwner(const PortalClient *client)
{
    const std::shared_ptr<const PortalSession> session = client ? client->currentSession() : nullptr;
    return session ? session->ownerKey() : QString();
}

// A messenger's picture on its opaque tile, 40 × 40, inset by 8; a generic send icon when the
// platform names none of them.
class MessengerTile : public QWidget
{
public:
    explicit MessengerTile(std::optional<QString> messenger) : m_messenger(std::move(messenger))
    {
        setFixedSize(40, 40);
        setObjectName(m_messenger ? u"messenger-"_s + *m_messenger : u"messenger-generic"_s);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!m_messenger) {
            // An offset of 8 centres the 24-pixel icon: 8 + 24 + 8 = 40. The early return matters,
            // since the code below dereferences m_messenger.
            const QPixmap send = iconPixmap(u"round/send"_s, currentTheme().colors.primary, 24, devicePixelRatioF());
            painter.drawPixmap(8, 8, send);
            return;
        }
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(tile, publishMessengerColour(*m_messenger));
        painter.drawImage(QRectF(rect()).adjusted(8, 8, -8, -8), QImage(u":/assets/social/"_s + *m_messenger + u".png"_s));
    }

private:
    std::optional<QString> m_messenger;
};

// Client and endpoint are taken by value, so they live in the coroutine's frame and outlast the
// lambda that starts the load. A client that is already gone becomes a PortalFailure instead of a
// null dereference.
QCoro::Task<QJsonValue> loadPublishTargets(QPointer<PortalClient> client, Endpoint targets)
{
    if (!client)
        throw PortalFailure(RequestState::generalFailureText());
    co_return co_await client->read(targets);
}

} // namespace

QColor publishMessengerColour(const QString &messenger)
{
    if (messenger == u"telegram"_s)
        return QColor(0x12, 0x6D, 0x9D);
    if (messenger == u"bale"_s)
        return QColor(0x08, 0x74, 0x48);
    return QColor(0x22, 0x6B, 0x9C);
}

// The text begins with a space because send() appends it directly to another sentence.
const QString &PostPublishPanel::uncheckedAdvice()
{
    static const QString text = u" پیش از تلاش دوباره، پیام‌ها را در مقصد بررسی کنید."_s;
    return text;
}

PostPublishPanel::PostPublishPanel(bool shortNewsMode, PortalClient *client, const QJsonObject &item, QWidget *parent)
    : QWidget(parent), m_shortNews(shortNewsMode), m_client(client), m_item(item), m_owner(currentOwner(client)),
      m_accountChanged(new ErrorFeedback(u"حساب تغییر کرده است"_s,
                                         u"برای ارسال مطلب، این صفحه را با حساب فعلی دوباره باز کنید."_s)),
      m_messageHost(new QWidget), m_send(new FilledButton)
{
    setObjectName(u"post-publish-panel"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(m_accountChanged);
    auto *title = new TextBlock(jsonTextForm(item.value(u"title"_s)));
    title->setObjectName(u"publish-title"_s);
    title->setTextStyle(currentTheme().titleLarge);
    title->setMaxLines(3);
    column->addWidget(title);

    // The callbacks hold a QPointer because a load may finish after the panel is gone; the builder
    // then returns an empty widget and touches no member.
    QPointer<PostPublishPanel> self(this);
    const Endpoint targets = shortNewsMode ? editorial::endpoints::shortNewsTargets : editorial::endpoints::postPublishTargets;
    const QPointer<PortalClient> guard(client);
    m_targets = new DataSection(DataSection::Options<QJsonValue>{
        .loader = [guard, targets] { return loadPublishTargets(guard, targets); },
        .builder = [self](const QJsonValue &reply) -> QWidget * { return self ? self->buildTargets(reply) : new QWidget; },
    });
    column->addWidget(m_targets);

    auto *note = new TextBlock(u"برای تلگرام، VPN را روشن کنید و تا پایان ارسال برنامه را باز نگه دارید."_s);
    note->setTextStyle(currentTheme().bodySmall);
    note->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    column->addWidget(note);
    auto *messageLayout = new QVBoxLayout(m_messageHost);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_messageHost);
    column->addWidget(m_send);
    connect(m_send, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->send();
    });
    // Each change the client reports makes refresh() ask owns() again, so the controls lock when
    // the session belongs to another owner and open again if the first owner returns.
    if (client)
        connect(client, &PortalClient::changed, this, &PostPublishPanel::refresh);
    connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, &PostPublishPanel::lifecycleChanged);
    // This comes last because refresh() works on m_targets, m_messageHost with its layout, and
    // m_send, which must all exist by then.
    refresh();
}

// Closing the panel during a send disconnects the sync client; an idle panel leaves the connection
// alone. The suspended send() finds its QPointer null when it resumes and returns without touching
// members.
PostPublishPanel::~PostPublishPanel()
{
    if (m_sending && m_client) {
        if (ChannelSyncConnection *sync = m_client->channelSync())
            sync->startDisconnect();
    }
}

// The stored key must be non-empty, or two missing sessions would compare equal and pass as the
// same account.
bool PostPublishPanel::owns() const
{
    return !m_owner.isEmpty() && currentOwner(m_client) == m_owner;
}

void PostPublishPanel::lifecycleChanged()
{
    // Paused, hidden or detached: the shared channel-sync client stops, sending or not.
    if (AppLifecycle::instance().state() == LifecycleState::Resumed || !m_client)
        return;
    if (ChannelSyncConnection *sync = m_client->channelSync())
        sync->startDisconnect();
}

void PostPublishPanel::setSelected(const QString &key, bool selected)
{
    if (!owns() || m_sending || m_delivered || m_failed)
        return;
    // Removing before appending keeps each key at most once and puts a key chosen again at the
    // end: with a, b selected, choosing a gives b, a. That is the order in which send() passes the
    // keys on.
    m_selected.removeAll(key);
    if (selected)
        m_selected.append(key);
    refresh();
}

QWidget *PostPublishPanel::buildTargets(const QJsonValue &reply)
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QPointer<PostPublishPanel> self(this);
    int shown = 0;
    for (const QJsonObject &row : editorialRows(reply)) {
        // A row without a string key could not be addressed in a send, so it is skipped and does
        // not count as shown; if nothing remains, the empty notice appears.
        const QJsonValue key = row.value(u"key"_s);
        if (!key.isString())
            continue;
        const QString platform = jsonTextForm(row.value(u"platform"_s));
        const QJsonValue name = row.value(u"displayName"_s);
        const QString label = name.isUndefined() || name.isNull() ? platform : jsonTextForm(name);
        SelectionOption::Options extras;
        extras.description = u"ارسال مطلب به این مقصد"_s;
        extras.leading = new MessengerTile(publishMessenger(platform));
        const QString targetKey = key.toString();
        auto *option = new SelectionOption(label, m_selected.contains(targetKey), [self, targetKey](bool selected) {
            if (self)
                self->setSelected(targetKey, selected);
        }, extras);
        option->setProperty("targetKey", targetKey);
        column->addWidget(option);
        ++shown;
    }
    if (shown == 0) {
        auto *none = new TextBlock(u"مقصد فعالی برای ارسال وجود ندارد."_s);
        none->setTextStyle(currentTheme().bodyMedium);
        column->addWidget(none);
    }
    // The refresh is queued because it looks for options in m_targets->current(), and the list
    // being built here has not been returned to the section yet.
    QMetaObject::invokeMethod(this, &PostPublishPanel::refresh, Qt::QueuedConnection);
    return list;
}

void PostPublishPanel::refresh()
{
    const bool owned = owns();
    // Delivered and failed are end states: either one keeps the options and the button disabled
    // for the rest of this panel's life.
    const bool open = owned && !m_sending && !m_delivered && !m_failed;
    m_accountChanged->setVisible(!owned);
    if (QWidget *content = m_targets->current()) {
        for (SelectionOption *option : content->findChildren<SelectionOption *>()) {
            option->setSelected(m_selected.contains(option->property("targetKey").toString()));
            option->setEnabled(open);
        }
    }
    // The message is rebuilt on each refresh. m_messageView is a QPointer, so deleting the widget
    // clears it, and the delete does nothing when no message was shown.
    delete m_messageView;
    if (m_message) {
        if (m_failed) {
            m_messageView = new ErrorFeedback(u"ارسال تأیید نشد"_s, *m_message);
        } else {
            auto *row = new QWidget;
            auto *layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new IconView(u"round/check_circle"_s, 22, [](const Theme &theme) { return theme.colors.primary; }));
            auto *text = new TextBlock(*m_message);
            text->setObjectName(u"publish-message"_s);
            layout->addWidget(text, 1);
            row->setAccessibleName(*m_message);
            m_messageView = row;
            QAccessibleEvent announced(row, QAccessible::Alert);
            QAccessible::updateAccessibility(&announced);
        }
        m_messageHost->layout()->addWidget(m_messageView);
    }
    m_messageHost->setVisible(m_message.has_value());
    m_send->setEnabled(open && !m_selected.isEmpty());
    if (m_sending) {
        m_send->setContent(new BusyButtonLabel(u"در حال ارسال از دستگاه…"_s));
    } else {
        m_send->setContent(nullptr);
        m_send->setText(u"ارسال به مقصدهای انتخاب‌شده"_s);
    }
}

QCoro::Task<> PostPublishPanel::send()
{
    const qint64 permission = m_shortNews ? Permission::shortNewsSend : Permission::postsSend;
    // send() is public, so it repeats the conditions behind the button's enabled state and adds
    // the client and the permission. Checking m_sending here, before any suspension, stops a
    // second click from starting a second send.
    if (!owns() || m_sending || m_delivered || m_failed || m_selected.isEmpty() || !m_client
        || !m_client->adminAllows(permission))
        co_return;
    SyncClient *sync = SyncClient::of(m_client->channelSync());
    if (!sync)
        co_return;
    m_sending = true;
    m_message.reset();
    refresh();

    // From here on the panel, the account or the sync client can vanish at each co_await. The
    // QPointers detect that, while id and keys are local copies that do not depend on the panel.
    QPointer<PostPublishPanel> self(this);
    QPointer<SyncClient> client(sync);
    const qint64 id = jsonWholeNumber(m_item.value(u"id"_s)).value_or(0);
    const QStringList keys = m_selected;
    std::exception_ptr failure;
    bool dropped = false;
    try {
        co_await sync->publishPost(id, keys);
        if (!self || !owns() || !client) {
            // The result no longer concerns this account or client, so neither outcome is
            // recorded; the end of the coroutine just clears the sending state.
            dropped = true;
        } else {
            const QJsonObject status = co_await client->status();
            if (!self || !owns() || !client) {
                dropped = true;
            } else {
                const QJsonValue latestValue = status.value(u"latest"_s);
                const QJsonObject latest = latestValue.toObject();
                // The status speaks of this panel's operation: another one (the hourly run,
                // another device) leaves the confirmation publishPost made standing.
                const QJsonValue latestId = latest.value(u"id"_s);
                // An entry counts as another operation when its id is a string that differs from
                // ours. With our id "A", a latest entry "B" is accepted whatever its state; "A",
                // or an entry without a string id, must be a succeeded post-publish. A missing
                // latest object is always a failure.
                const bool another = latestId.isString() && latestId.toString() != client->operationId();
                const bool succeeded = latest.value(u"kind"_s) == QJsonValue(u"post-publish"_s)
                    && latest.value(u"state"_s) == QJsonValue(u"Succeeded"_s);
                if (!latestValue.isObject() || (!another && !succeeded)) {
                    const QJsonValue code = latest.value(u"errorCode"_s);
                    throw SyncError(code.isString() && !code.toString().isEmpty() ? code.toString()
                                                                                  : u"POST_DELIVERY_UNCONFIRMED"_s);
                }
                m_delivered = true;
                m_message = u"ارسال به مقصدهای انتخاب‌شده تأیید شد."_s;
            }
        }
    } catch (...) {
        // The exception is kept rather than handled here, so that the check for a destroyed panel
        // comes before any member is written.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A failure that arrives after an account change is not shown, since the message would reach
    // someone who did not start the send.
    if (failure && !dropped && owns()) {
        m_failed = true;
        try {
            std::rethrow_exception(failure);
        } catch (const SyncError &error) {
            // The text for an unconfirmed delivery stands by itself; other failures get the advice
            // to check the targets first, because an error does not prove that nothing arrived.
            m_message = error.code() == u"POST_DELIVERY_UNCONFIRMED"_s ? korvath::message(error.code())
                                                                       : korvath::message(error.code()) + uncheckedAdvice();
        } catch (const PortalFailure &error) {
            m_message = error.userMessage() + uncheckedAdvice();
        } catch (...) {
            m_message = RequestState::generalFailureText() + uncheckedAdvice();
        }
    }
    // Clearing m_sending before refresh() lets the button drop its busy label. Success, failure
    // and a changed account all pass through here while the panel exists.
    m_sending = false;
    refresh();
}

} // namespace korvath
