/*
 * Shows the state of one bot's webhook and registers or removes it after a question. ConsolePage
 * supplies the busy, error and notice state; createBody makes the lasting buttons, and refreshBody
 * brings them and the status card into line with the state. m_infoVersion goes up when m_info
 * changes, and the card is made anew when m_shownVersion differs from it. change sends the request
 * and, on success, clears the busy state and calls reload to read the status again from the
 * server.
 */
#include "system_admin/admin_bot_webhook.h"

#include "admin_console/admin_fact.h"
#include "admin_console/answer_spot.h"
#include "admin_console/reply_values.h"
#include "admin_console/section_heading.h"
#include "core/kit/card_surface.h"
#include "core/kit/kit_buttons.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "system_admin/settings_rows.h"
#include "system_admin/system_admin_endpoints.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The arguments are copies held by the coroutine itself, so the read does not depend on the page
// or on the lambda that started it. A vanished client is reported as a PortalFailure.
QCoro::Task<QJsonValue> readWebhookStatus(QPointer<PortalClient> client, QString key)
{
    if (!client)
        throw PortalFailure(invalidReplyText());
    const QueryItems query{{u"key"_s, key}};
    const QJsonValue reply = co_await client->read(system_admin::endpoints::botWebhook, query);
    co_return QJsonValue(replyObject(reply));
}

} // namespace

QString AdminBotWebhookPage::loadFailedText()
{
    return u"وضعیت وب‌هوک دریافت نشد. اتصال سرور به پیام‌رسان و پشتیبانی سرویس را بررسی کنید."_s;
}

QString AdminBotWebhookPage::changeFailedText()
{
    return u"تغییر وب‌هوک انجام نشد. اتصال و پشتیبانی پیام‌رسان را بررسی کنید."_s;
}

QString AdminBotWebhookPage::changeUnknownText()
{
    return u"نتیجه مشخص نیست؛ پیش از تکرار وضعیت را تازه کنید."_s;
}

// The title reads botKey before the move: base classes are initialised before members, so the
// string is still whole there.
AdminBotWebhookPage::AdminBotWebhookPage(PortalClient *client, QString botKey, QWidget *parent)
    : ConsolePage(client, u"وب‌هوک "_s + botKey, parent), m_botKey(std::move(botKey))
{
    setRetry([this] { load(); });
    start();
}

void AdminBotWebhookPage::load()
{
    reload();
}

QCoro::Task<> AdminBotWebhookPage::reload()
{
    // Without access the loading state is ended and the page redrawn; while busy with access
    // nothing is touched, as the running request finishes that itself.
    if (!allows(Permission::botsView) || isBusy()) {
        if (!allows(Permission::botsView)) {
            setLoading(false);
            rebuild();
        }
        co_return;
    }
    // The notice of a change stays through the load that follows it.
    m_info.reset();
    // The count makes refreshBody drop the old card. If 4 is on show, this makes 5 and the card
    // goes; the reply makes 6 and a new card is placed.
    ++m_infoVersion;
    QPointer<PortalClient> client(api());
    const QString key = m_botKey;
    std::function<QCoro::Task<QJsonValue>()> read = [client, key]() { return readWebhookStatus(client, key); };
    std::function<void(const QJsonValue &)> apply = [this](const QJsonValue &reply) {
        m_info = reply.toObject();
        ++m_infoVersion;
    };
    const QString failure = loadFailedText();
    co_await runLoad(std::move(read), std::move(apply), failure, true);
}

QWidget *AdminBotWebhookPage::createBody()
{
    auto *body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    auto *refresh = new TonalButton(u"تازه‌سازی وضعیت"_s);
    refresh->setIconName(u"round/refresh"_s);
    connect(refresh, &QAbstractButton::clicked, this, [this] {
        if (!isBusy())
            load();
    });
    m_refresh = refresh;
    // A change is answered by its buttons, side by side so that the answer stands right under
    // either, which stay while the status is read again after it.
    auto *add = new FilledButton(u"ثبت وب‌هوک سامانه"_s);
    add->setIconName(u"round/link"_s);
    auto *remove = new TonalButton(u"حذف وب‌هوک"_s);
    remove->setIconName(u"round/link_off"_s);
    m_register = add;
    m_remove = remove;
    m_changes = makeAnswerSpot();
    m_changes->addLine({add, remove});
    addToAnswerSpot(m_changes, add, [this] { change(false); });
    addToAnswerSpot(m_changes, remove, [this] { change(true); });
    m_changes->hide();
    m_column->addWidget(m_changes);
    m_column->addWidget(refresh);
    return body;
}

void AdminBotWebhookPage::placeStatus()
{
    if (m_status) {
        // deleteLater acts once control is back in the event loop, so the old card is hidden first
        // or it could stand beside the new one.
        m_status->hide();
        m_status->deleteLater();
    }
    m_status = nullptr;
    m_facts.clear();
    // Noted before the early return, so that a missing status counts as shown and is not placed
    // again at the next refresh.
    m_shownVersion = m_infoVersion;
    if (!m_info)
        return;
    auto *card = new CardSurface;
    card->column()->addWidget(new SectionHeading(u"اتصال ورودی ربات"_s));
    const WebhookFacts facts = webhookFacts(*m_info);
    m_facts = {new AdminFact(u"پلتفرم"_s, facts.platform), new AdminFact(u"وب‌هوک"_s, facts.webhook),
               new AdminFact(u"مقصد سامانه"_s, facts.target), new AdminFact(u"راز وب‌هوک"_s, facts.secret)};
    if (facts.pending)
        m_facts.append(new AdminFact(u"رویدادهای در انتظار"_s, *facts.pending));
    for (AdminFact *fact : std::as_const(m_facts))
        card->column()->addWidget(fact);
    m_column->insertWidget(0, card);
    // Shown now, not a turn later as the layout would: the buttons below keep their place.
    card->show();
    m_status = card;
}

void AdminBotWebhookPage::refreshBody()
{
    if (m_shownVersion != m_infoVersion)
        placeStatus();
    // Offered with a status read, to those who may change it.
    m_changes->setVisible(m_info && allows(Permission::botsSave));
    // After an uncertain change both buttons stay off, while refresh below depends on isBusy alone
    // and remains the way to learn the state.
    const bool idle = !isBusy() && !isUncertain();
    m_register->setEnabled(idle);
    m_remove->setEnabled(idle);
    m_refresh->setEnabled(!isBusy());
}

QAbstractButton *AdminBotWebhookPage::registerButton() const
{
    // isHidden asks about the widget's own hiding, not that of its parents, so the button is given
    // even while the page itself is not on screen.
    return m_changes && !m_changes->isHidden() ? m_register : nullptr;
}

QAbstractButton *AdminBotWebhookPage::removeButton() const
{
    return m_changes && !m_changes->isHidden() ? m_remove : nullptr;
}

QCoro::Task<> AdminBotWebhookPage::change(bool remove)
{
    if (!allows(Permission::botsView) || !allows(Permission::botsSave) || isBusy() || isUncertain() || !m_info)
        co_return;
    QPointer<AdminBotWebhookPage> self(this);
    const QString title = remove ? u"حذف وب‌هوک"_s : u"ثبت وب‌هوک"_s;
    const QString question = remove ? u"دریافت خودکار پیام‌های این ربات با وب‌هوک متوقف شود؟"_s
                                    : u"نشانی امن همین سامانه برای دریافت رویدادها ثبت شود؟"_s;
    const bool confirmed = co_await confirm(title, question);
    // The answer may come much later, so the page and both permissions are tested again, self
    // first since the rest reads members.
    if (!confirmed || !self || !allows(Permission::botsView) || !allows(Permission::botsSave))
        co_return;
    setBusy(true);
    setNotice(std::nullopt);
    setError(std::nullopt);
    rebuild();

    QPointer<PortalClient> client(api());
    const QueryItems query{{u"key"_s, m_botKey}};
    bool uncertain = false;
    try {
        if (!client)
            throw PortalFailure(invalidReplyText());
        QJsonValue reply;
        if (remove)
            reply = co_await client->deleteResource(system_admin::endpoints::botWebhookRemoval, query);
        else
            reply = co_await client->submitQuery(system_admin::endpoints::botWebhookSet, query);
        // Only true is a change; anything else was refused, certainly.
        if (reply != QJsonValue(true))
            throw PortalFailure(changeFailedText());
        if (self && allows(Permission::botsView)) {
            // Must precede reload, which turns back while isBusy holds.
            setBusy(false);
            setNotice(remove ? u"وب‌هوک حذف شد."_s : u"وب‌هوک ثبت شد."_s);
            rebuild();
            co_await reload();
        }
        // reload was awaited, so the page may be gone by now. If access was lost during the write,
        // this is also where the busy state ends.
        if (self) {
            setBusy(false);
            rebuild();
        }
        co_return;
    } catch (const PortalFailure &failure) {
        // With the outcome unknown the change may have happened, so a different text asks for a
        // refresh before repeating; other exceptions leave the flag false.
        uncertain = failure.outcomeUnknown();
    } catch (...) {
    }
    if (!self)
        co_return;
    if (allows(Permission::botsView)) {
        setUncertain(uncertain);
        setError(uncertain ? changeUnknownText() : changeFailedText());
    }
    setBusy(false);
    rebuild();
}

} // namespace korvath
