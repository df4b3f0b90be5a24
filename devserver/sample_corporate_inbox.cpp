// The shareholders' messages as the staff inbox reads them: 21 messages, searched and filtered
// by read state, marked read when opened, deleted on request.
#include "sample_corporate.h"

#include <QDateTime>

namespace korvath::devserver {

namespace {

// The member message form appends to the list of this same name, so the two have to change
// together.
const QString inboxKey = QStringLiteral("messages");

void seedInbox(CorporateStore &store)
{
    // Seeds only an empty list, so messages already in the store are neither doubled nor replaced.
    QList<QJsonObject> &messages = store.records(inboxKey);
    if (!messages.isEmpty())
        return;
    const QStringList senders{QStringLiteral("مریم احمدی"), QStringLiteral("رضا کریمی"), QString()};
    const QDateTime first(QDate(2025, 1, 5), QTime(9, 30), Qt::UTC);
    // Message 1 is dated 6 January 2025 and message 21 the 26th. The remainder by three picks the
    // sender, so 2, 5, 8 and so on have none and carry a null name. Each fourth message has the
    // other subject, which gives a search something to tell apart.
    for (int number = 1; number <= 21; ++number) {
        const QDateTime sent = first.addDays(number);
        const QString sender = senders.at(number % senders.size());
        messages.append(QJsonObject{
            {QStringLiteral("id"), number},
            {QStringLiteral("subject"), number % 4 == 0 ? QStringLiteral("پرسش دربارهٔ سود سهام %1").arg(number)
                                                        : QStringLiteral("پیام سهامدار %1").arg(number)},
            {QStringLiteral("senderName"), sender.isEmpty() ? QJsonValue() : QJsonValue(sender)},
            {QStringLiteral("createdAt"), sent.toString(Qt::ISODate)},
            // The first five were read already.
            {QStringLiteral("readAt"), number <= 5 ? QJsonValue(sent.addSecs(3600).toString(Qt::ISODate)) : QJsonValue()},
            {QStringLiteral("body"), QStringLiteral("متن پیام شمارهٔ %1 از سهامدار.\nبا سپاس.").arg(number)},
        });
    }
}

// Does not return null: an id that is not a number gets 400 and an unknown one 404. The pointer
// leads into the stored list and holds only until that list grows or shrinks.
QJsonObject *inboxMessage(CorporateStore &store, const QJsonValue &id)
{
    if (!id.isDouble())
        refuseCorporate(400, QStringLiteral("شناسهٔ پیام معتبر نیست."));
    for (QJsonObject &message : store.records(inboxKey)) {
        if (message.value(QStringLiteral("id")) == id)
            return &message;
    }
    refuseCorporate(404, QStringLiteral("پیام پیدا نشد."));
}

} // namespace

void installCorporateInboxSamples(SampleApi &api, const std::shared_ptr<CorporateStore> &store)
{
    {
        // This runs outside a request handler, so the mutex is taken here by hand; the block
        // releases it before the routes are registered.
        QMutexLocker lock(&store->mutex());
        seedInbox(*store);
    }
    addCorporateRead(api, store, QStringLiteral("Shareholder/GetMessages"), {1098}, [store](CorporateCall &call) -> QJsonValue {
        const QString search = call.query(QStringLiteral("search")).trimmed();
        // Three cases: empty means no filter, "true" only read messages, "false" only unread ones.
        // Other text is refused.
        const QString read = call.query(QStringLiteral("isRead"));
        if (!read.isEmpty() && read != QLatin1String("true") && read != QLatin1String("false"))
            refuseCorporate(400, QStringLiteral("فیلتر معتبر نیست."));
        QList<QJsonObject> rows;
        // Newest first; the list leaves the body out.
        const QList<QJsonObject> &messages = store->records(inboxKey);
        // Messages are stored oldest first, so walking backwards gives the newest first.
        for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
            const bool isRead = !it->value(QStringLiteral("readAt")).isNull();
            if (!read.isEmpty() && isRead != (read == QLatin1String("true")))
                continue;
            // The match is case-sensitive and looks in the subject or the body, not in the
            // sender's name.
            if (!search.isEmpty() && !it->value(QStringLiteral("subject")).toString().contains(search)
                && !it->value(QStringLiteral("body")).toString().contains(search))
                continue;
            QJsonObject row = *it;
            row.remove(QStringLiteral("body"));
            rows.append(row);
        }
        return corporatePage(rows, call.request);
    });
    addCorporateRead(api, store, QStringLiteral("Shareholder/OpenMessage"), {1098}, [store](CorporateCall &call) -> QJsonValue {
        // Opening changes the record although the route is registered as a read, so the method is
        // checked here.
        if (call.request.method != "POST")
            refuseCorporate(405, QStringLiteral("درخواست معتبر نیست."));
        QJsonObject *message = inboxMessage(*store, call.body.value(QStringLiteral("id")));
        // Only the first opening sets the time; later ones leave it as it was.
        if (message->value(QStringLiteral("readAt")).isNull())
            message->insert(QStringLiteral("readAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        return *message;
    });
    addCorporateRead(api, store, QStringLiteral("Shareholder/DeleteMessage"), {1099}, [store](CorporateCall &call) -> QJsonValue {
        if (call.request.method != "POST")
            refuseCorporate(405, QStringLiteral("درخواست معتبر نیست."));
        QJsonObject *message = inboxMessage(*store, call.body.value(QStringLiteral("id")));
        QList<QJsonObject> &messages = store->records(inboxKey);
        // The pointer leads into this same list, so comparing addresses removes exactly the
        // message found. Nothing may be added to the list between the lookup and this line, as
        // that could move its elements.
        messages.removeIf([message](const QJsonObject &kept) { return &kept == message; });
        return true;
    });
}

} // namespace korvath::devserver
