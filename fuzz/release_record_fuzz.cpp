// Any bytes as the server's release record, and as its notes. Invariants:
// - AppReleaseOffer::parse never crashes and accepts only records inside every limit: build
//   1 to 2^31 - 1, bytes 1 KiB to 200 MiB, a version of at most 40 characters, a lower-case
//   64-digit sha256, notes neither blank nor over 4,000 characters, the platform's fixed url;
// - an accepted record survives toJson() and parse() unchanged;
// - releaseNoteItems gives no empty item and no item that still holds a separator.
#include "account/app_release_offer.h"
#include "account/release_note_items.h"
#include "core/state/app_config.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkItems(const QString &notes)
{
    for (const QString &item : korvath::releaseNoteItems(notes)) {
        check(!item.isEmpty());
        for (const QChar c : item)
            check(c != u'\r' && c != u'\n' && c != u';' && c != QChar(0x061B));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    korvath::AppConfig config = korvath::AppConfig::fromBuild();
    config.releaseDownloadUrl = u"https://api.korvath.example/app-releases/windows/x64/latest.exe"_s;
    config.androidReleaseDownloadUrl = u"https://api.korvath.example/app-releases/android/arm64/latest.apk"_s;
    korvath::AppConfig::setCurrent(config);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkItems(QString::fromUtf8(bytes));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return 0;
    const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    const std::optional<korvath::AppReleaseOffer> offer = korvath::AppReleaseOffer::parse(value);
    if (document.isArray())
        check(!offer);
    if (!offer)
        return 0;
    check(offer->build >= 1 && offer->build <= 2147483647);
    check(offer->bytes >= 1024 && offer->bytes <= 209715200);
    check(offer->version.size() <= 40 && !offer->version.isEmpty());
    check(offer->sha256.size() == 64);
    for (const QChar c : offer->sha256)
        check((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
    check(!offer->notes.trimmed().isEmpty() && offer->notes.size() <= 4000);
    check(offer->platform == u"windows"_s || offer->platform == u"android"_s);
    check(offer->url == korvath::AppReleaseOffer::releaseAddress(offer->platform));
    check(korvath::AppReleaseOffer::parse(offer->toJson()) == offer);
    checkItems(offer->notes);
    return 0;
}
