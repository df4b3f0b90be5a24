/*
 * Holds the state of the app's self-update and moves it through check, download and install.
 * check() asks the server for the latest release and stores it as the offer, download() hands that
 * offer to the installer, and install() runs just when a download has succeeded. Each of the three
 * emits changed() at its start and end, which is how pages follow it, and refuses to start while
 * busy() is true. They are coroutines, so after a wait they make sure the service still exists.
 * start() must come first, as it supplies the client.
 */
#include "account/app_updates.h"

#include "account/account_endpoints.h"
#include "account/update_store.h"
#include "account/windows_update_installer.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/state/app_lifecycle.h"
#include "core/state/clock.h"
#include "core/state/time_limit.h"

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QString unsupportedPlatform = u"به‌روزرسانی مستقیم برای اندروید و ویندوز ۶۴ بیتی ارائه می‌شود."_s;
const QString checkFailed = u"بررسی نسخه انجام نشد؛ اتصال اینترنت را بررسی و دوباره تلاش کنید."_s;
const QString downloadReady = u"فایل بررسی شد و برای نصب آماده است"_s;
const QString downloadFailed =
    u"دانلود یا بررسی فایل کامل نشد. اتصال و فضای خالی را بررسی کنید؛ سپس «بررسی نسخهٔ جدید» را بزنید و دوباره دریافت کنید."_s;
const QString installerOpened = u"نصاب ویندوز باز شد؛ تأیید نصب را در همان پنجره انجام دهید."_s;
const QString installUnavailable = u"نصب در دسترس نیست"_s;
const QString installFailed = u"نصب تأیید نشد؛ فایل را دوباره دریافت کنید."_s;
const QString downloadCancelled = u"دانلود لغو شد"_s;

// A release request of the update service, bounded by its own time limit.
QCoro::Task<> readReleaseInto(QPointer<PortalClient> client, Endpoint endpoint, QueryItems query, std::shared_ptr<QJsonValue> into)
{
    if (!client)
        throw PortalFailure(checkFailed);
    *into = co_await client->read(endpoint, query);
}

// The answer goes into a shared box held by both this function and the request, so a request still
// running when the limit passes has a valid place to write to.
QCoro::Task<QJsonValue> readRelease(QPointer<PortalClient> client, Endpoint endpoint, QueryItems query)
{
    auto value = std::make_shared<QJsonValue>();
    const bool answered = co_await finishesWithin([&] { return readReleaseInto(client, endpoint, query, value); },
                                                  AppUpdates::requestLimit);
    if (!answered)
        throw PortalFailure(u"سرور به‌موقع پاسخ نداد؛ اتصال را بررسی کنید."_s);
    co_return QJsonValue(*value);
}

bool supportedInstallation(const std::optional<InstallationInfo> &info)
{
    return info
        && ((info->platform == u"windows"_s && info->architecture == u"x64"_s)
            || (info->platform == u"android"_s && info->architecture == u"arm64"_s));
}

// No platform is sent for Android, in line with AppReleaseOffer::parse(), which takes an absent
// platform as android.
QueryItems platformQuery(const InstallationInfo &info)
{
    if (info.platform == u"windows"_s)
        return {{u"platform"_s, u"windows"_s}};
    return {};
}

} // namespace

AppUpdates::AppUpdates(std::unique_ptr<UpdateStore> store, std::unique_ptr<UpdateInstaller> installer, QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_installer(std::move(installer))
{
}

AppUpdates::~AppUpdates()
{
    dispose();
}

AppUpdates &AppUpdates::instance()
{
    static AppUpdates updates(std::make_unique<PreferenceUpdateStore>(),
                              std::make_unique<WindowsUpdateInstaller>(createInstallerPlatform()));
    return updates;
}

void AppUpdates::start(PortalClient *client)
{
    if (m_started)
        return;
    m_started = true;
    m_client = client;
    m_lifecycle = connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, &AppUpdates::onLifecycle);
    m_progress = connect(m_installer.get(), &UpdateInstaller::progress, this, &AppUpdates::onProgress);
    check();
}

void AppUpdates::dispose()
{
    disconnect(m_lifecycle);
    disconnect(m_progress);
    disconnect(this, &AppUpdates::changed, nullptr, nullptr);
}

void AppUpdates::onLifecycle(LifecycleState state)
{
    if (state == LifecycleState::Resumed)
        check();
}

// Strictly greater: with build 12 installed, an offer of 13 is newer and one of 12 is not. True
// also guarantees that m_offer is set, which callers rely on when they dereference it.
bool AppUpdates::newer() const
{
    return m_offer && m_info && m_info->build < m_offer->build;
}

bool AppUpdates::badge() const
{
    return newer() && m_seenBuild < m_offer->build;
}

QCoro::Task<> AppUpdates::check(bool force)
{
    if (busy() || !m_client)
        co_return;
    const QDateTime now = Clock::current().now();
    if (!force && m_nextCheckAt && *m_nextCheckAt > now)
        co_return;
    m_checking = true;
    m_error.reset();
    m_message.reset();
    Q_EMIT changed();
    // The failure pause is set before the work starts, and checkSteps() replaces it just at its
    // end, so a throw or an unsupported installation leaves it in force.
    m_nextCheckAt = now.addSecs(failurePause.count());
    // The service may be deleted while a check waits: nothing of it is touched then.
    QPointer<AppUpdates> self(this);
    bool failed = false;
    try {
        co_await checkSteps(m_client);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        m_error = checkFailed;
    m_checking = false;
    Q_EMIT changed();
}

QCoro::Task<> AppUpdates::checkSteps(QPointer<PortalClient> client)
{
    QPointer<AppUpdates> self(this);
    const std::optional<InstallationInfo> native = co_await InstallationInfo::native();
    if (!self)
        co_return;
    m_info = native;
    if (!supportedInstallation(m_info)) {
        m_offer.reset();
        m_message = unsupportedPlatform;
        co_return;
    }
    const InstallationInfo info = *m_info;
    const std::optional<qint64> seen = co_await m_store->read(u"seen"_s);
    if (!self)
        co_return;
    m_seenBuild = seen.value_or(0);

    const std::optional<qint64> installed = co_await m_store->read(u"installed"_s);
    if (!self)
        co_return;
    // The first run just records its build, so a fresh installation shows no notes. After an
    // update, say 10 stored and 12 installed, the notes of build 12 are fetched, and the stored 10
    // stays until takeInstalledNotes() hands them out; a restart before that fetches them again.
    if (!installed) {
        co_await m_store->write(u"installed"_s, info.build);
    } else if (*installed < info.build && !m_installedNotes) {
        QueryItems query{{u"build"_s, QString::number(info.build)}};
        query += platformQuery(info);
        const QJsonValue record = co_await readRelease(client, account::endpoints::releaseOfBuild, query);
        if (!self)
            co_return;
        const std::optional<AppReleaseOffer> notes = AppReleaseOffer::parse(record);
        if (notes && notes->build == info.build)
            m_installedNotes = notes;
    }

    if (!self)
        co_return;
    const QJsonValue latest = co_await readRelease(client, account::endpoints::latestRelease, platformQuery(info));
    if (!self)
        co_return;
    const std::optional<AppReleaseOffer> offer = AppReleaseOffer::parse(latest);
    // A null answer means there is no release and clears the offer. A value that breaks a rule or
    // belongs to another platform ends the check with a throw before the held offer is touched.
    if ((!latest.isNull() && !offer) || (offer && offer->platform != info.platform))
        throw std::runtime_error("invalid release");
    // A finished download stays ready just while build and hash are both unchanged: build 13
    // issued again with another hash must be downloaded anew.
    const bool sameOffer = (!offer && !m_offer)
        || (offer && m_offer && offer->build == m_offer->build && offer->sha256 == m_offer->sha256);
    if (!sameOffer)
        m_ready = false;
    m_offer = offer;
    m_message.reset();
    m_nextCheckAt = Clock::current().now().addSecs(successPause.count());
}

void AppUpdates::markSeen()
{
    if (!m_offer)
        return;
    // Set before the signal and without waiting for the store: the update page compares it to
    // decide whether to mark the offer again, and the badge goes off at once.
    m_seenBuild = m_offer->build;
    // The store and the build are parameters instead of captures, because the lambda object is
    // gone after this statement while its coroutine may still be waiting.
    [](UpdateStore *store, qint64 build) -> QCoro::Task<> {
        try {
            co_await store->write(u"seen"_s, build);
        } catch (...) {
            // The badge is already off for this run; the next run may show it once more.
        }
    }(m_store.get(), m_seenBuild);
    Q_EMIT changed();
}

// The build is recorded as announced before the caller hears of it, so a later run stays silent
// about it; a store failure answers false. The offer is compared again at the end, since it may
// have changed during the waits.
QCoro::Task<bool> AppUpdates::takeStartupNotice()
{
    if (!badge() || busy())
        co_return false;
    const qint64 build = m_offer->build;
    QPointer<AppUpdates> self(this);
    try {
        const std::optional<qint64> announced = co_await m_store->read(u"announced"_s);
        if (!self || announced == build)
            co_return false;
        co_await m_store->write(u"announced"_s, build);
    } catch (...) {
        co_return false;
    }
    co_return self && newer() && m_offer->build == build;
}

// The notes are given up only after the store has recorded the build; if writing fails, they stay
// and a later call can try again.
QCoro::Task<std::optional<AppReleaseOffer>> AppUpdates::takeInstalledNotes()
{
    if (!m_installedNotes)
        co_return std::nullopt;
    const AppReleaseOffer notes = *m_installedNotes;
    QPointer<AppUpdates> self(this);
    try {
        co_await m_store->write(u"installed"_s, notes.build);
    } catch (...) {
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    if (m_installedNotes && m_installedNotes->build == notes.build)
        m_installedNotes.reset();
    Q_EMIT changed();
    co_return notes;
}

QCoro::Task<> AppUpdates::download()
{
    if (!newer() || busy())
        co_return;
    const AppReleaseOffer offer = *m_offer;
    m_downloading = true;
    m_ready = false;
    m_cancelRequested = false;
    m_error.reset();
    m_message.reset();
    m_received = 0;
    Q_EMIT changed();
    QPointer<AppUpdates> self(this);
    bool failed = false;
    try {
        co_await m_installer->download(offer);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // After a cancel the outcome is dropped, whether the installer failed or finished; cancel()
    // sets the message.
    if (!m_cancelRequested) {
        if (failed) {
            m_error = downloadFailed;
        } else {
            m_ready = true;
            m_received = offer.bytes;
            m_message = downloadReady;
        }
    }
    m_downloading = false;
    Q_EMIT changed();
}

QCoro::Task<> AppUpdates::install()
{
    if (!m_ready || !newer() || busy())
        co_return;
    const AppReleaseOffer offer = *m_offer;
    m_installing = true;
    m_error.reset();
    Q_EMIT changed();
    QPointer<AppUpdates> self(this);
    QString kind;
    bool failed = false;
    try {
        kind = co_await m_installer->install(offer);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        // A failed install takes back the readiness, so the release has to be downloaded again
        // before another try.
        m_ready = false;
        m_error = installFailed;
    } else {
        m_message = kind == u"windows-installer"_s ? installerOpened : installUnavailable;
    }
    m_installing = false;
    Q_EMIT changed();
}

QCoro::Task<> AppUpdates::cancel()
{
    if (!m_downloading)
        co_return;
    // Set before the wait, because download() may end while cancel() is still waiting and would
    // otherwise report a failure.
    m_cancelRequested = true;
    QPointer<AppUpdates> self(this);
    try {
        co_await m_installer->cancel();
    } catch (...) {
        // The download ends on its own either way.
    }
    if (!self)
        co_return;
    m_message = downloadCancelled;
    Q_EMIT changed();
}

// Events for another build, or after the download has ended, are dropped. The count is clamped to
// the offer's size, so the page's percentage stays within 0 to 100.
void AppUpdates::onProgress(const UpdateProgress &event)
{
    if (!m_downloading || !m_offer || event.build != m_offer->build)
        return;
    m_received = std::clamp<qint64>(event.received, 0, m_offer->bytes);
    Q_EMIT changed();
}

} // namespace korvath
