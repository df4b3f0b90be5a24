/*
 * Turns the host's loosely typed answer into a checked record: native asks over the session
 * channel and fromAppInfo validates what comes back.
 */
#include "account/installation_info.h"

#include "core/channel/session_channel.h"

#include <QVariantMap>

namespace korvath {

using namespace Qt::StringLiterals;

std::optional<InstallationInfo> InstallationInfo::fromAppInfo(const QVariant &answer)
{
    if (answer.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = answer.toMap();
    const QVariant build = map.value(u"build"_s);
    const QVariant version = map.value(u"version"_s);
    const QVariant platform = map.value(u"platform"_s);
    const QVariant architecture = map.value(u"architecture"_s);
    const int buildType = build.typeId();
    // The stored type is tested, not whether it converts: the text "42" or the double 42.0 is
    // refused, though toLongLong would take both.
    if (buildType != QMetaType::Int && buildType != QMetaType::LongLong)
        return std::nullopt;
    if (version.typeId() != QMetaType::QString || platform.typeId() != QMetaType::QString)
        return std::nullopt;
    InstallationInfo info;
    info.platform = platform.toString();
    info.version = version.toString();
    // An absent key yields an invalid QVariant, which ends up as the empty text here.
    info.architecture = architecture.typeId() == QMetaType::QString ? architecture.toString() : QString();
    info.build = build.toLongLong();
    return info;
}

QCoro::Task<std::optional<InstallationInfo>> InstallationInfo::native()
{
    const QVariant answer = co_await sessionChannel().invokeMethod(u"appInfo"_s);
    co_return fromAppInfo(answer);
}

} // namespace korvath
