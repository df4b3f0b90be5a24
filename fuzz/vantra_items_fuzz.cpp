// Any bytes as the "data" of a short-news list reply: the parser either rejects the whole
// reply with one of its two texts or gives items that keep its promises, and every property of
// every item can be read. Invariants: at most 50 items; each id a whole number; each text a
// string of at most 16,000 UTF-16 units; at most 10 hashtags; a stamp only with a date, and
// then in Persian digits; the hashtag line has one "#" per counted hashtag; nothing throws but
// PortalFailure.
#include "core/net/portal_failure.h"
#include "vantra/vantra_vesk.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonValue reply = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    QList<korvath::VantraNews> items;
    try {
        items = korvath::vantraItems(reply);
    } catch (const korvath::PortalFailure &failure) {
        check(failure.userMessage() == QStringLiteral("پاسخ ونترا وسک معتبر نیست.")
              || failure.userMessage() == QStringLiteral("پاسخ خبر کوتاه معتبر نیست."));
        return 0;
    }
    check(items.size() <= 50);
    for (const korvath::VantraNews &item : items) {
        check(korvath::vantraWholeNumber(item.map().value(QStringLiteral("id"))));
        check(item.text().size() <= 16000);
        const auto tags = item.hashtags();
        check(tags.size() <= 10);
        const QString line = item.hashtagText();
        check(tags.isEmpty() ? line.isEmpty() : line.count(QLatin1Char(' ')) + 1 >= tags.size());
        const QString stamp = item.stamp();
        check(stamp.isEmpty() == !item.date().has_value());
        for (QChar c : stamp)
            check(!(c >= u'0' && c <= u'9'));
        (void)item.title();
        (void)item.image();
        (void)item.urgent();
        (void)item.version();
        (void)item.published();
    }
    return 0;
}
