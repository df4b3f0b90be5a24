#pragma once

#include "core/channel/method_channel.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace korvath {

class HostPlatform;

// The channel's four storage methods over the host's folder: the remembered session, sealed
// for the user, in "session.bin", and the prediction identity in "prediction-id.txt". Every
// failure answers "SECURE_STORAGE_UNAVAILABLE"; nothing is kept between calls.
class SessionStorage
{
public:
    static constexpr qsizetype maxTextBytes = 8192;
    static constexpr qint64 maxSealedBytes = 32768;
    static constexpr int identityLength = 36;

    explicit SessionStorage(std::shared_ptr<HostPlatform> platform);

    // The stored session text, or null when there is none. The folder is not created.
    QCoro::Task<> read(QString folder, MethodResult result) const;
    // Replaces the stored session through "session.tmp": a reader sees the old or the new one.
    QCoro::Task<> write(QString folder, QVariant text, MethodResult result) const;
    void clear(const QString &folder, const MethodResult &result) const;
    // The user's identity, made and kept on first use.
    void predictionIdentity(const QString &folder, const MethodResult &result) const;

private:
    std::shared_ptr<HostPlatform> m_platform;
};

} // namespace korvath
