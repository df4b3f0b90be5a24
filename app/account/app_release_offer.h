#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace korvath {

// One release of the client as the server describes it. Built only by parse(), so every offer
// the update service holds has passed the rules below.
struct AppReleaseOffer
{
    qint64 build = 0;
    qint64 bytes = 0;
    QString version;
    QString sha256;
    QString notes;
    QString url;
    QString platform;

    static constexpr qint64 maxBuild = 2147483647;
    static constexpr qint64 minBytes = 1024;
    static constexpr qint64 maxBytes = 209715200;
    static constexpr int maxVersionLength = 40;
    static constexpr int maxNotesLength = 4000;

    // None unless the value is an object that passes every rule, checked in this order:
    // platform ("windows" or "android"; absent or null counts as "android"), build (1 to
    // 2^31 - 1), bytes (1 KiB to 200 MiB), version (at most 40 characters, three numbers and an
    // optional suffix), sha256 (64 lower-case hexadecimal digits), notes (not blank, at most
    // 4,000 characters), url (exactly the fixed release address of the platform). A value of a
    // wrong JSON type fails its rule. Never throws.
    static std::optional<AppReleaseOffer> parse(const QJsonValue &value);

    // The fixed download address of a platform's release, from the build configuration.
    static QString releaseAddress(const QString &platform);

    // The record again, with all seven members.
    QJsonObject toJson() const;

    bool operator==(const AppReleaseOffer &other) const = default;
};

} // namespace korvath
