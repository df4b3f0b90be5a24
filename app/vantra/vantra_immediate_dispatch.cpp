/*
 * Holds one dispatcher per client in a table and walks a saved item through its automatic send.
 * of() hands out the dispatcher and replaces it when the session owner changes; start() checks the
 * preconditions and turns any exception into a status text; run() does the steps in order. After
 * each await both coroutines check that the object still exists, since the client owns it and may
 * take it down while a reply is pending.
 */
#include "vantra/vantra_immediate_dispatch.h"

#include "channel_sync/hourly_sync.h"
#include "channel_sync/sync_client.h"
#include "core/net/account_binding.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "editorial/editorial_endpoints.h"
#include "vantra/vantra_endpoints.h"

#include <QHash>
#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

// Weak entries: a dispatcher that has been deleted reads as null here, so of() makes a new one
// instead of returning a dangling pointer.
QHash<const PortalClient *, QPointer<VantraImmediateDispatch>> &dispatchers()
{
    static QHash<const PortalClient *, QPointer<VantraImmediateDispatch>> table;
    return table;
}

VantraImmediateDispatch::Probe &dispatchProbe()
{
    static VantraImmediateDispatch::Probe probe = [] { return HourlySync::telegramReachable(); };
    return probe;
}

} // namespace

VantraImmediateDispatch::VantraImmediateDispatch(PortalClient *client, std::optional<QString> owner)
    : QObject(client), m_client(client), m_account(new AccountBinding(client, std::move(owner), this))
{
}

std::optional<QString> VantraImmediateDispatch::owner() const
{
    return m_account->account();
}

VantraImmediateDispatch *VantraImmediateDispatch::of(PortalClient *client)
{
    auto &table = dispatchers();
    const std::optional<QString> owner = client ? client->currentOwnerKey() : std::nullopt;
    QPointer<VantraImmediateDispatch> &slot = table[client];
    if (slot && slot->owner() == owner)
        return slot;
    // A running dispatch cannot be deleted under its coroutine, so it is only marked, and start()
    // deletes it at its end. An idle one has no such end and goes now.
    if (slot) {
        // The old owner's dispatch stops at its next owner check; it goes once it has.
        slot->m_replaced = true;
        if (!slot->m_running)
            slot->deleteLater();
    }
    slot = new VantraImmediateDispatch(client, owner);
    // The pointer serves only as a key and is not dereferenced. Without the removal a later client
    // at the same address would meet the old entry.
    QObject::connect(client, &QObject::destroyed, [client] { dispatchers().remove(client); });
    return slot;
}

void VantraImmediateDispatch::setProbe(Probe probe)
{
    // An empty function restores the default, so the stored probe can be called without a check.
    dispatchProbe() = probe ? std::move(probe) : Probe([] { return HourlySync::telegramReachable(); });
}

bool VantraImmediateDispatch::ownerUnchanged() const
{
    return m_account->holds();
}

void VantraImmediateDispatch::setStatusText(const QString &text)
{
    if (text == m_statusText)
        return;
    m_statusText = text;
    Q_EMIT statusTextChanged(text);
}

QCoro::Task<> VantraImmediateDispatch::start(VantraNews item, QJsonObject settings)
{
    // The setting must be JSON true; a missing value or the string "true" does not count. The
    // running check comes first, so a second item given during a dispatch is not queued.
    if (m_running || !m_client || item.draft()
        || settings.value(u"sendImmediatelyWhenTelegramAvailable"_s) != QJsonValue(true)
        || !m_client->adminAllows(Permission::shortNewsSend) || !m_client->signedIn())
        co_return;
    QPointer<VantraImmediateDispatch> self(this);
    m_running = true;
    setStatusText(u"خبر ذخیره شد؛ دسترسی تلگرام بررسی می‌شود."_s);
    try {
        co_await run(item);
    } catch (...) {
        // A failure after the claim may have come after the post went out, so the text asks for a
        // look at the destination before sending by hand.
        if (self && ownerUnchanged())
            setStatusText(u"خبر ذخیره شد؛ ارسال فوری تأیید نشد. پیش از ارسال دستی، مقصد را بررسی کنید."_s);
    }
    if (!self)
        co_return;
    // Completes the deletion that of() put off while this dispatch was running.
    m_running = false;
    if (m_replaced)
        deleteLater();
}

QCoro::Task<> VantraImmediateDispatch::run(VantraNews item)
{
    QPointer<VantraImmediateDispatch> self(this);
    QPointer<PortalClient> client = m_client;
    const bool reachable = co_await dispatchProbe()();
    if (!self)
        co_return;
    if (!reachable || !ownerUnchanged()) {
        setStatusText(u"خبر ذخیره شد؛ تلگرام در دسترس نیست. ارسال دستی از فهرست ممکن است."_s);
        co_return;
    }
    const QJsonValue targets = co_await client->read(editorial::endpoints::shortNewsTargets);
    if (!self)
        co_return;
    QStringList keys;
    // Only entries whose platform is the text "telegram", in any letter case, are kept. A numeric
    // platform becomes its digits and so never matches; a numeric key such as 42 is passed on as
    // "42".
    for (const QJsonValue &target : targets.toArray()) {
        if (!target.isObject())
            continue;
        const QJsonObject object = target.toObject();
        QString platform = object.value(u"platform"_s).isString() ? object.value(u"platform"_s).toString()
                                                                   : QString::number(object.value(u"platform"_s).toDouble());
        if (platform.toLower() != u"telegram"_s)
            continue;
        const QJsonValue key = object.value(u"key"_s);
        const QString text = key.isString() ? key.toString() : key.isDouble() ? QString::number(key.toInteger()) : QString();
        if (!text.isEmpty())
            keys.append(text);
    }
    if (keys.isEmpty() || !ownerUnchanged()) {
        setStatusText(u"خبر ذخیره شد؛ مقصد تلگرام آماده نیست."_s);
        co_return;
    }
    // Claimed only once targets are known, so an item with no target keeps its claim. It must stay
    // ahead of publishPost(), as the claim is what stops a second automatic send.
    QJsonObject claim;
    claim.insert(u"id"_s, item.id());
    const QJsonValue claimed = co_await client->submit(vantra::endpoints::claimImmediateDispatch, claim);
    if (!self)
        co_return;
    if (claimed != QJsonValue(true) || !ownerUnchanged()) {
        setStatusText(u"خبر ذخیره شد؛ ارسال خودکار قبلاً بررسی شده است. ارسال دوباره فقط به صورت دستی انجام می‌شود."_s);
        co_return;
    }
    setStatusText(u"خبر ذخیره شد؛ ارسال فوری تلگرام در پس‌زمینه انجام می‌شود."_s);
    QPointer<SyncClient> relay = SyncClient::of(client->vantraPublicationRelay());
    if (!relay)
        throw std::runtime_error("no relay");
    co_await relay->publishPost(item.id(), keys);
    // The relay is held weakly and may go during the publish, apart from this object.
    if (!self || !relay)
        co_return;
    const QJsonObject status = co_await relay->status();
    if (!self || !ownerUnchanged())
        co_return;
    // Missing fields read as empty values, so a status without a latest operation ends in the
    // unconfirmed text.
    const QJsonObject latest = status.value(u"latest"_s).toObject();
    if (latest.value(u"kind"_s).toString() == u"post-publish"_s && latest.value(u"state"_s).toString() == u"Succeeded"_s)
        setStatusText(u"ارسال فوری تلگرام تأیید شد."_s);
    else
        setStatusText(u"خبر ذخیره شد؛ نتیجه ارسال تأیید نشد. پیش از ارسال دستی، مقصد را بررسی کنید."_s);
}

} // namespace korvath
