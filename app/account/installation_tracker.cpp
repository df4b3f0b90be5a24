/*
 * Reports the running installation to the server, once per UTC day and build as long as the
 * acknowledgement is kept. Start, a return to the foreground and a timer tick all lead to report,
 * which lets one run through at a time and hands the work to reportSteps. That reads the stored
 * state, solves the server's challenge, sends the heartbeat and stores the acknowledgement last.
 * Both coroutines check after a wait that the tracker still exists before touching its members.
 */
#include "account/installation_tracker.h"

#include "account/account_endpoints.h"
#include "account/installation_store.h"
#include "core/net/invisible_proof.h"
#include "core/net/portal_client.h"
#include "core/state/app_lifecycle.h"
#include "core/state/clock.h"
#include "core/text/ordered_json.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The heartbeat's members in the order the server reads them.
QByteArray heartbeatBody(const QString &owner, const InstallationInfo &info, const QString &proof)
{
    OrderedJson heartbeat = OrderedJson::object();
    heartbeat["owner"] = owner.toStdString();
    heartbeat["platform"] = info.platform.toStdString();
    heartbeat["distribution"] = info.distribution.toStdString();
    heartbeat["version"] = info.version.toStdString();
    heartbeat["build"] = info.build;
    heartbeat["altchaToken"] = proof.toStdString();
    return orderedJsonText(heartbeat);
}

} // namespace

InstallationTracker::InstallationTracker(std::unique_ptr<InstallationStore> store, QObject *parent)
    : QObject(parent), m_store(std::move(store))
{
}

InstallationTracker::~InstallationTracker() = default;

InstallationTracker &InstallationTracker::instance()
{
    static InstallationTracker tracker(std::make_unique<NativeInstallationStore>());
    return tracker;
}

void InstallationTracker::start(PortalClient *client)
{
    // Each call replaces the client and reports at once; the connections and the timer are made
    // only the first time.
    m_client = client;
    if (!m_started) {
        m_started = true;
        connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, [this](LifecycleState state) {
            if (state == LifecycleState::Resumed)
                resumeReport();
        });
        m_tick = Clock::current().createTimer(this);
        connect(m_tick, &ClockTimer::timeout, this, [this] {
            // Ticks in the background are ignored; the return to the foreground reports instead.
            if (AppLifecycle::instance().resumed())
                resumeReport();
        });
        m_tick->start(tickInterval);
    }
    if (m_client)
        report(m_client);
}

void InstallationTracker::resumeReport()
{
    if (m_client)
        report(m_client);
}

QString InstallationTracker::acknowledgementKey(const QDateTime &nowUtc, const InstallationInfo &info)
{
    // The first 10 characters of the ISO form are the date. Build 57 of version 1.2.0 on "linux"
    // gives "<day>:linux:direct:1.2.0:57", so a new day or an update makes a new key and with it a
    // new report.
    const QString day = nowUtc.toUTC().toString(Qt::ISODate).left(10);
    return QStringList{day, info.platform, info.distribution, info.version, QString::number(info.build)}.join(u':');
}

QString InstallationTracker::newOwnerId()
{
    // 32 bytes are 256 bits; at 6 bits a character that makes 43 without padding, the length
    // isOwnerId demands.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator *secure = QRandomGenerator::system();
    for (char &byte : bytes)
        byte = char(secure->bounded(256));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool InstallationTracker::isOwnerId(const QString &text)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(u"[A-Za-z0-9_-]{43}"_s));
    return form.match(text).hasMatch();
}

QCoro::Task<> InstallationTracker::report(PortalClient *client)
{
    const QDateTime now = Clock::current().now().toUTC();
    // A trigger during a running report is dropped, not queued. Nothing waits between this test
    // and setting m_busy, so two triggers on the same thread cannot both pass.
    if (m_busy || !client)
        co_return;
    if (m_retryAfter && *m_retryAfter > now)
        co_return;
    m_busy = true;
    // The tracker may be deleted while a report waits: nothing of it is touched then.
    QPointer<InstallationTracker> self(this);
    try {
        co_await reportSteps(client, now);
    } catch (...) {
        // Reports end quietly; the pause set before the server was asked keeps the triggers
        // from repeating a failure.
    }
    // Reached after failures too, since the handler above swallows them; otherwise one error would
    // block later reports.
    if (self)
        m_busy = false;
}

QCoro::Task<> InstallationTracker::reportSteps(QPointer<PortalClient> client, QDateTime now)
{
    QPointer<InstallationTracker> self(this);
    const std::optional<InstallationInfo> info = co_await InstallationInfo::native();
    if (!self || !info || info->build < 1)
        co_return;
    // Built from the time the report began, so one that runs past midnight still counts for the
    // earlier day.
    const QString key = acknowledgementKey(now, *info);
    const std::optional<QString> acknowledged = co_await m_store->acknowledged();
    if (!self || acknowledged == key)
        co_return;

    const std::optional<QString> stored = co_await m_store->owner();
    if (!self)
        co_return;
    QString owner = stored.value_or(QString());
    // A stored id of the wrong form is replaced just like a missing one.
    if (!stored || !isOwnerId(owner)) {
        owner = newOwnerId();
        // Kept before it is sent, so a retry after a failed heartbeat uses the same id. If saving
        // throws, the server is not asked.
        co_await m_store->saveOwner(owner);
        if (!self)
            co_return;
    }

    // Counted from the start of the report. The returns and exceptions below leave it in place,
    // whereas a failure of the local stores above sets no pause.
    m_retryAfter = now.addSecs(retryPause.count());
    if (!client)
        co_return;
    QJsonObject challengeRequest;
    challengeRequest.insert(u"owner"_s, owner);
    const QJsonValue challenge = co_await client->submit(account::endpoints::installationChallenge, challengeRequest);
    if (!self || !challenge.isString())
        co_return;
    // The proof is solved for this owner: the solver gets the SHA-256 of the id in upper-case
    // hexadecimal.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(owner.toUtf8(), QCryptographicHash::Sha256).toHex().toUpper());
    const QString proof = co_await solveInstallationProof(challenge.toString(), digest);

    if (!self || !client)
        co_return;
    co_await client->submitOrdered(account::endpoints::installationHeartbeat, heartbeatBody(owner, *info, proof));
    if (!self)
        co_return;

    // A new id was kept before the challenge already; this keeps it once more, as the report
    // that proved it.
    if (stored != owner) {
        co_await m_store->saveOwner(owner);
        if (!self)
            co_return;
    }
    // Comes after the heartbeat, so a failed one leaves the key unstored and the report is due
    // again after the pause.
    co_await m_store->acknowledge(key);
    // The stored key now holds back repeats, so the pause is no longer needed and a new day or
    // build can report at once.
    if (self)
        m_retryAfter.reset();
}

} // namespace korvath
