// The demo's channel-sync content: routes, queues of singles and albums with Persian previews,
// events waiting for review, and an earlier successful transfer.
#include "sample_sync.h"

#include <QDateTime>
#include <QJsonArray>

namespace korvath::devserver {

namespace {

// Expands a compact description of sync queues into full event lists. Each queue is filled with
// its album pictures first and its single messages after them, all through one lambda that numbers
// and dates the events. The event id and source message id counters run on from queue to queue,
// while the position that sets times and retry flags starts again at zero in each one. The media
// names here are cycled for the singles.
const char *const sampleMedia[] = {"text", "photo", "text", "video", "text", "document", "photo", "text"};

} // namespace

QJsonObject expandSyncSample(const QJsonObject &shape)
{
    const QJsonArray texts = shape.value(QStringLiteral("texts")).toArray();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Both counters are raised before use, so the first event gets id 1001 and, without
    // firstSourceMessageId, source message 48001.
    qint64 id = 1000;
    qint64 source = shape.value(QStringLiteral("firstSourceMessageId")).toInteger(48000);
    QJsonObject queues;
    const QJsonObject shapes = shape.value(QStringLiteral("queues")).toObject();
    for (auto it = shapes.begin(); it != shapes.end(); ++it) {
        const QJsonObject queue = it.value().toObject();
        const bool review = it.key().endsWith(QStringLiteral("|review"));
        const int retryEvery = queue.value(QStringLiteral("retryEvery")).toInt(0);
        QJsonArray events;
        int position = 0;
        // Events are one minute apart, oldest first: position 0 is dated 400 minutes ago and
        // position 399 one minute ago. A queue of more than 401 events would run into the future.
        auto eventOf = [&](const QString &preview, const QString &media, const QJsonValue &group) {
            QJsonObject event{{QStringLiteral("id"), ++id},
                              {QStringLiteral("sourceMessageId"), ++source},
                              {QStringLiteral("media"), media},
                              {QStringLiteral("createdTimeUtc"),
                               now.addSecs(-60 * (400 - position)).toString(Qt::ISODate)}};
            if (!preview.isEmpty())
                event.insert(QStringLiteral("preview"), preview);
            if (!group.isUndefined())
                event.insert(QStringLiteral("groupId"), group);
            // With retryEvery 3, positions 0, 3 and 6 can be retried. Zero leaves the flag out,
            // which also keeps the modulo from dividing by zero.
            if (review && retryEvery > 0)
                event.insert(QStringLiteral("canRetry"), position % retryEvery == 0);
            ++position;
            return event;
        };
        for (const QJsonValue &albumValue : queue.value(QStringLiteral("albums")).toArray()) {
            const QJsonObject album = albumValue.toObject();
            // The group is named after its first picture: source + 1 is the number eventOf is
            // about to hand out. It has to be built before the loop moves the counter.
            const QString group = QStringLiteral("album-%1").arg(source + 1);
            const int size = album.value(QStringLiteral("size")).toInt();
            for (int i = 0; i < size; ++i) {
                // The caption rides on one picture of the album, as Telegram sends it.
                const QString preview = i == 0 ? album.value(QStringLiteral("caption")).toString() : QString();
                events.append(eventOf(preview, QStringLiteral("photo"), group));
            }
        }
        const int singles = queue.value(QStringLiteral("singles")).toInt();
        for (int i = 0; i < singles; ++i) {
            // The texts repeat when there are more singles than texts; the empty check guards the
            // modulo.
            const QString text = texts.isEmpty() ? QString() : texts.at(i % texts.size()).toString();
            // The 8 must match the length of sampleMedia.
            events.append(eventOf(text, QString::fromLatin1(sampleMedia[i % 8]), QJsonValue::Undefined));
        }
        queues.insert(it.key(), events);
    }
    QJsonObject lastSuccess = shape.value(QStringLiteral("lastSuccess")).toObject();
    // Taking hoursAgo out keeps it from reaching the result. With the default of 3, the transfer
    // ends 10800 seconds ago and starts 40 seconds before that.
    const qint64 hoursAgo = lastSuccess.take(QStringLiteral("hoursAgo")).toInteger(3);
    lastSuccess.insert(QStringLiteral("startedAt"), now.addSecs(-3600 * hoursAgo - 40).toString(Qt::ISODate));
    lastSuccess.insert(QStringLiteral("finishedAt"), now.addSecs(-3600 * hoursAgo).toString(Qt::ISODate));
    return QJsonObject{{QStringLiteral("routes"), shape.value(QStringLiteral("routes"))},
                       {QStringLiteral("status"), shape.value(QStringLiteral("status"))},
                       {QStringLiteral("cooldownSeconds"), shape.value(QStringLiteral("cooldownSeconds"))},
                       {QStringLiteral("queues"), queues},
                       {QStringLiteral("latest"), lastSuccess},
                       {QStringLiteral("lastSuccess"), lastSuccess}};
}

} // namespace korvath::devserver
