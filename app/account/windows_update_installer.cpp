/*
 * Downloads a release into a cache file, checks it, and later launches it. download() marks the
 * installer busy, empties the cache and runs fetch(), which streams the body through a shared
 * Transfer and, after the last check, stores the held file together with its offer. install()
 * needs that pair for the same build and digest, so a download() must have succeeded first, and it
 * repeats the checks before launching. cancel() sets a flag and aborts the exchange; a waiting
 * download finds the flag when it resumes.
 */
#include "account/windows_update_installer.h"

#include "core/net/http_exchange.h"
#include "core/state/app_config.h"
#include "core/state/clock.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QtConcurrent>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The failure of a download or an install whose installer was deleted while it waited.
constexpr const char *installerGone = "Installer gone";

} // namespace

// The state of one running download, shared with the body sink of its exchange.
struct WindowsUpdateInstaller::Transfer
{
    WindowsUpdateInstaller *installer = nullptr;
    AppReleaseOffer offer;
    HeldFile *part = nullptr;
    HttpExchange *exchange = nullptr;
    QCryptographicHash digest{QCryptographicHash::Sha256};
    qint64 received = 0;
    // Starts at -1 so that the first piece is reported even at 0 percent.
    qint64 lastPercent = -1;
    qint64 startedAt = 0;
    bool headChecked = false;
    std::optional<QString> failure;

    bool headAcceptable() const
    {
        return exchange->status() == 200 && exchange->contentLength() == offer.bytes;
    }

    // One piece of the body: checked, written, hashed, reported.
    bool take(const QByteArray &piece)
    {
        if (!part)
            return false;
        // The first piece may arrive before fetch() resumes from untilHeaders(). Whichever of the
        // two comes first sets headChecked and starts the clock for the body.
        if (!headChecked) {
            headChecked = true;
            startedAt = Clock::current().nowMsecs();
            if (!headAcceptable()) {
                failure = u"Unexpected installer response"_s;
                return false;
            }
        }
        // The body's time limit is tested only when a piece arrives; silence between pieces is
        // left to limits.idleMs.
        if (installer->m_cancelled || Clock::current().nowMsecs() - startedAt > bodyLimitMs) {
            failure = u"Download cancelled or expired"_s;
            return false;
        }
        received += piece.size();
        // Tested before the write, so nothing past the announced length reaches the file: with
        // 1,000 bytes offered and 990 received, a piece of 20 is refused whole.
        if (received > offer.bytes) {
            failure = u"Oversized installer"_s;
            return false;
        }
        if (!part->write(piece)) {
            failure = u"Installer not written"_s;
            return false;
        }
        digest.addData(piece);
        // Whole percents keep the signal to at most 101 emissions per download: of 200,000 bytes,
        // 1,999 received gives 0 and 2,000 gives 1.
        const qint64 percent = received * 100 / offer.bytes;
        if (percent != lastPercent) {
            lastPercent = percent;
            Q_EMIT installer->progress(UpdateProgress{offer.build, received, offer.bytes});
        }
        return true;
    }
};

WindowsUpdateInstaller::WindowsUpdateInstaller(std::shared_ptr<InstallerPlatform> platform, QObject *parent)
    : UpdateInstaller(parent), m_platform(std::move(platform)), m_network(new QNetworkAccessManager(this))
{
    // A redirect is not followed, so its 3xx status reaches headAcceptable() and fails there. The
    // zero below turns off Qt's own transfer timeout, leaving the limits set on the exchange in
    // fetch().
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network->setTransferTimeout(0);
}

WindowsUpdateInstaller::~WindowsUpdateInstaller() = default;

void WindowsUpdateInstaller::validate(const AppReleaseOffer &offer)
{
    // The offer goes through its JSON form and back, so one built in any other way must still pass
    // the parser's rules.
    const std::optional<AppReleaseOffer> again = AppReleaseOffer::parse(offer.toJson());
    if (offer.platform != u"windows"_s || !again)
        throw UpdateInstallerError("Invalid Windows release");
}

QCoro::Task<> WindowsUpdateInstaller::download(AppReleaseOffer offer)
{
    validate(offer);
    // Refused before any member changes, so a second call leaves the running download's state
    // alone. The flag is set ahead of the first co_await, which is what makes this test hold.
    if (m_busy)
        throw UpdateInstallerError("Download busy");
    m_busy = true;
    m_cancelled = false;
    m_verified.reset();
    m_verifiedOffer.reset();
    m_cache.reset();

    // The installer may be deleted while its download waits: nothing of it is touched then.
    QPointer<WindowsUpdateInstaller> self(this);
    // Held instead of leaving at once, so that the cleanup below runs on both outcomes and m_busy
    // is false again before the caller sees the exception.
    std::exception_ptr error;
    try {
        m_cache = UpdateCache::open(m_platform->cacheLocation());
        m_cache->clear();
        co_await fetch(offer);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        throw UpdateInstallerError(installerGone);
    if (m_exchange)
        m_exchange->abort();
    m_exchange = nullptr;
    if (error) {
        m_verified.reset();
        m_verifiedOffer.reset();
        if (m_cache)
            m_cache->removeQuietly();
        m_cache.reset();
    }
    m_busy = false;
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<> WindowsUpdateInstaller::fetch(AppReleaseOffer offer)
{
    HeldFile part = m_cache->createPart();

    QNetworkRequest request{QUrl(offer.url, QUrl::StrictMode)};
    request.setSslConfiguration(AppConfig::current().tlsConfiguration());
    // Asks for the body unencoded, because its length and hash are compared with those of the file
    // itself.
    request.setRawHeader("accept-encoding", "identity");
    request.setRawHeader("cache-control", "no-cache");
    HttpExchange::Limits limits;
    limits.openMs = openMs;
    limits.replyStartMs = headMs;
    limits.idleMs = pieceMs;
    limits.cap = offer.bytes;
    auto exchange = std::make_unique<HttpExchange>(m_network, request, "GET", QByteArray(), limits);
    // fetch() owns the exchange; this QPointer turns null when the exchange is destroyed, so
    // cancel() never reaches a dead one.
    m_exchange = exchange.get();

    auto transfer = std::make_shared<Transfer>();
    transfer->installer = this;
    transfer->offer = offer;
    transfer->part = &part;
    transfer->exchange = exchange.get();
    exchange->setBodySink([transfer](const QByteArray &piece) { return transfer->take(piece); });
    exchange->start();

    QPointer<WindowsUpdateInstaller> self(this);
    co_await exchange->untilHeaders();
    if (!self)
        throw UpdateInstallerError(installerGone);
    if (!exchange->headersReceived()) {
        if (m_cancelled)
            throw UpdateInstallerError("Download cancelled or expired");
        throw UpdateInstallerError("Installer download failed");
    }
    if (transfer->failure)
        throw UpdateInstallerError(transfer->failure->toStdString());
    if (!transfer->headAcceptable())
        throw UpdateInstallerError("Unexpected installer response");
    if (!transfer->headChecked) {
        transfer->headChecked = true;
        transfer->startedAt = Clock::current().nowMsecs();
    }

    co_await exchange->untilFinished();
    // `part` lives in this coroutine's frame, while the sink may hold the Transfer longer. With
    // null here, take() refuses a late piece instead of writing through the pointer.
    transfer->part = nullptr;
    if (!self)
        throw UpdateInstallerError(installerGone);
    // A reason recorded by take() goes before the exchange's more general failure.
    if (transfer->failure)
        throw UpdateInstallerError(transfer->failure->toStdString());
    switch (exchange->failure()) {
    case HttpExchange::Failure::None:
        break;
    case HttpExchange::Failure::TooLarge:
        throw UpdateInstallerError("Oversized installer");
    default:
        throw UpdateInstallerError(m_cancelled ? "Download cancelled or expired" : "Incomplete or changed installer");
    }
    const QString received = QString::fromLatin1(transfer->digest.result().toHex());
    // take() stops only a body that is too long; one that is too short is caught here.
    if (m_cancelled || transfer->received != offer.bytes || received != offer.sha256)
        throw UpdateInstallerError("Incomplete or changed installer");

    m_cache->promotePart();
    // Taken from `part` before that is closed, so the file is not left without a handle in
    // between.
    auto installer = std::make_shared<HeldFile>(part.readOnly());
    part.close();
    if (!installer->isOpen())
        throw UpdateInstallerError("Installer changed");
    // The running digest covered the bytes as they arrived; this one covers what is read back from
    // the file. The worker shares ownership of the HeldFile, which therefore outlives an installer
    // deleted meanwhile.
    QFuture<std::optional<QString>> hashing = digestOf(installer);
    const std::optional<QString> digest = co_await hashing;
    if (!self)
        throw UpdateInstallerError(installerGone);
    verify(*installer, offer, digest);
    if (m_cancelled)
        throw UpdateInstallerError("Cancelled");
    // Set together and only after the last check, so hasVerifiedInstaller() is not true for a file
    // still being checked.
    m_verified = installer;
    m_verifiedOffer = offer;
}

QFuture<std::optional<QString>> WindowsUpdateInstaller::digestOf(const std::shared_ptr<HeldFile> &file)
{
    // The whole file is read again off the UI thread: up to 200 MiB.
    return QtConcurrent::run([file] { return file->sha256(); });
}

void WindowsUpdateInstaller::verify(const HeldFile &file, const AppReleaseOffer &offer, const std::optional<QString> &digest)
{
    // An empty digest never equals the announced one, so a file that could not be hashed counts as
    // changed.
    if (!file.isRegular() || file.size() != offer.bytes || digest != offer.sha256)
        throw UpdateInstallerError("Installer changed");
    if (file.head(2) != "MZ")
        throw UpdateInstallerError("Not a Windows executable");
}

QCoro::Task<QString> WindowsUpdateInstaller::install(AppReleaseOffer offer)
{
    validate(offer);
    // m_cancelled stays set until the next download(), so a cancel() after a finished download
    // also blocks its installation.
    if (m_busy || m_cancelled || !m_verified || !m_verifiedOffer || m_verifiedOffer->build != offer.build
        || m_verifiedOffer->sha256 != offer.sha256)
        throw UpdateInstallerError("No verified installer");
    // This copy keeps the file alive through the wait even if a new download() resets m_verified.
    const std::shared_ptr<HeldFile> file = m_verified;
    QFuture<std::optional<QString>> hashing = digestOf(file);
    QPointer<WindowsUpdateInstaller> self(this);
    const std::optional<QString> digest = co_await hashing;
    if (!self)
        throw UpdateInstallerError(installerGone);
    verify(*file, offer, digest);
    // What is started is the file checked above; the cache must still name it, and its own
    // signature must be the publisher's, not only agree with what the server announced.
    if (!m_cache || !m_cache->names(*file) || !m_platform->signatureTrusted(*file, AppConfig::current().installerPublisher))
        throw UpdateInstallerError("Installer changed");
    // The application quits only after a successful launch; otherwise it stays open and the caller
    // gets the error.
    if (!m_platform->launch(*file))
        throw UpdateInstallerError("Installer did not start");
    m_platform->quitApplication();
    co_return u"windows-installer"_s;
}

QCoro::Task<> WindowsUpdateInstaller::cancel()
{
    m_cancelled = true;
    if (m_exchange)
        m_exchange->abort();
    co_return;
}

} // namespace korvath
