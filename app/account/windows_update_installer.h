#pragma once

#include "account/held_file.h"
#include "account/installer_platform.h"
#include "account/update_cache.h"
#include "account/update_installer.h"

#include <QFuture>
#include <QPointer>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace korvath {

class HttpExchange;

// The installer of the Windows client. It downloads a release's installer from the fixed
// release address into the user's private update cache, writing and hashing each piece as it
// arrives, proves that the file is exactly the announced one (length, SHA-256, executable
// header), and starts it only after the file's own code signature names the pinned publisher.
// Every check reads the one held file that is then started. A failed download leaves no file
// behind. Its own HTTP client: 20 s to open, 30 s for the answer's head and between pieces,
// 1,800 s for the whole body, the client's TLS settings, no redirects.
class WindowsUpdateInstaller : public UpdateInstaller
{
    Q_OBJECT

public:
    static constexpr int openMs = 20000;
    static constexpr int headMs = 30000;
    static constexpr int pieceMs = 30000;
    static constexpr qint64 bodyLimitMs = 1800000;

    explicit WindowsUpdateInstaller(std::shared_ptr<InstallerPlatform> platform, QObject *parent = nullptr);
    ~WindowsUpdateInstaller() override;

    QCoro::Task<> download(AppReleaseOffer offer) override;
    QCoro::Task<QString> install(AppReleaseOffer offer) override;
    QCoro::Task<> cancel() override;

    bool busy() const { return m_busy; }
    bool hasVerifiedInstaller() const { return m_verified && m_verifiedOffer.has_value(); }

private:
    struct Transfer;

    static void validate(const AppReleaseOffer &offer);
    QCoro::Task<> fetch(AppReleaseOffer offer);
    // The digest of the held file, read on a worker.
    static QFuture<std::optional<QString>> digestOf(const std::shared_ptr<HeldFile> &file);
    // Length, digest and header of the held file; throws on a mismatch.
    static void verify(const HeldFile &file, const AppReleaseOffer &offer, const std::optional<QString> &digest);

    std::shared_ptr<InstallerPlatform> m_platform;
    QNetworkAccessManager *m_network;
    QPointer<HttpExchange> m_exchange;
    std::optional<UpdateCache> m_cache;
    std::shared_ptr<HeldFile> m_verified;
    std::optional<AppReleaseOffer> m_verifiedOffer;
    bool m_cancelled = false;
    bool m_busy = false;
};

} // namespace korvath
