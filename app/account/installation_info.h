#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <optional>

namespace korvath {

// The running client as the host describes it: platform, version, distribution (always
// "direct"), architecture and build.
struct InstallationInfo
{
    QString platform;
    QString version;
    QString distribution = QStringLiteral("direct");
    QString architecture;
    qint64 build = 0;

    // The host's "appInfo" answer; none unless it is a map whose "build" is an integer and
    // whose "version" and "platform" are texts. "architecture" is optional ("" otherwise).
    static std::optional<InstallationInfo> fromAppInfo(const QVariant &answer);
    // Asks the host; a failure of the channel call reaches the caller.
    static QCoro::Task<std::optional<InstallationInfo>> native();

    bool operator==(const InstallationInfo &other) const = default;
};

} // namespace korvath
