#pragma once

#include "core/net/captcha_challenge.h"
#include "core/net/channel_sync_connection.h"
#include "core/net/endpoint.h"
#include "core/net/news_article.h"
#include "core/net/portal_gateway.h"
#include "core/net/portal_records.h"
#include "core/net/portal_transport.h"
#include "core/net/portal_uploads.h"
#include "core/net/session_keeper.h"
#include "core/net/sign_in_flows.h"
#include "core/net/site_category.h"
#include "core/state/session_stores.h"
#include "core/text/ordered_json_fwd.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace korvath {

class AppSettings;
class BiometricSessionVault;
class LiveScoreStream;
class PortalClient;

// The provider sign-in flow of the account pages: opens the provider in the browser, waits
// for the callback and answers the server's reply ({"tokens", "suggestPassword"}).
class SocialLoginFlow
{
public:
    virtual ~SocialLoginFlow() = default;
    virtual QCoro::Task<QJsonObject> run(PortalClient *client, QString provider, int platform) = 0;
};

// The one client of the portal's HTTPS JSON API. Built once at start-up, it lives for the
// whole run; screens borrow it and observe its changed() signal.
//
// A front over the parts that do the work, each with its own job: the request core
// (PortalTransport), the session from sign-in to sign-out (SessionKeeper), the ways into an
// account (SignInFlows), the uploads (PortalUploads) and the named record operations
// (PortalRecords). It keeps the three channel-sync connections itself.
class PortalClient : public PortalGateway, public AccountSettingsStore
{
    Q_OBJECT

public:
    // Throws PortalFailure when apiOrigin is not a bare https origin. Nothing is sent.
    PortalClient(BiometricSessionVault *vault, AppSettings *settings, QObject *parent = nullptr);
    ~PortalClient() override;

    // Aborts requests in flight, starts disconnecting the short-news relay, releases listeners.
    void dispose();

    const QUrl &baseUri() const { return m_baseUri; }
    BiometricSessionVault *vault() const { return m_vault; }
    AppSettings *settings() const { return m_settings; }
    int profileImageVersion() const { return m_uploads.profileImageVersion(); }
    bool remember() const { return m_sessions.remember(); }
    // The current session could not be kept in the vault (no key store on this desktop): it
    // lasts for this run only.
    bool unremembered() const { return m_sessions.unremembered(); }
    // True once after a session could not be kept, so the account page says so once.
    bool takeUnrememberedNotice() { return m_sessions.takeUnrememberedNotice(); }

    // Each built on first use; without hooks (a test that never needs channel sync) null.
    void setChannelSyncHooks(ChannelSyncHooks hooks);
    ChannelSyncConnection *channelSync();
    ChannelSyncConnection *vantraPublicationRelay();
    ChannelSyncConnection *automaticChannelSync();

    // The calls of every subsystem by endpoint (see core/net/endpoint.h): the endpoint says how
    // the request goes, the call what goes with it. What read() and readOrdered() send is a
    // read whatever the endpoint's method, which a load may end (see LoadGeneration).
    QCoro::Task<QJsonValue> read(const Endpoint &endpoint, std::optional<QueryItems> query = std::nullopt)
    {
        return m_transport.callData(endpoint, {.query = std::move(query), .reads = true});
    }
    QCoro::Task<QJsonValue> read(const Endpoint &endpoint, QJsonObject body, std::optional<QueryItems> query = std::nullopt)
    {
        return m_transport.callData(endpoint, {.body = std::move(body), .query = std::move(query), .reads = true});
    }
    QCoro::Task<QJsonValue> submit(const Endpoint &endpoint, QJsonObject body)
    {
        return m_transport.callData(endpoint, {.body = std::move(body)});
    }
    // A body whose member order matters: compact JSON text of an object, sent as it is.
    QCoro::Task<QJsonValue> readOrdered(const Endpoint &endpoint, QByteArray jsonObjectText)
    {
        return m_transport.callData(endpoint, {.bodyText = std::move(jsonObjectText), .reads = true});
    }
    QCoro::Task<QJsonValue> submitOrdered(const Endpoint &endpoint, QByteArray jsonObjectText)
    {
        return m_transport.callData(endpoint, {.bodyText = std::move(jsonObjectText)});
    }
    QCoro::Task<QJsonValue> deleteResource(const Endpoint &endpoint, QueryItems query)
    {
        return m_transport.callData(endpoint, {.query = std::move(query)});
    }
    // A POST whose query says it all: its body is the empty object.
    QCoro::Task<QJsonValue> submitQuery(const Endpoint &endpoint, QueryItems query)
    {
        return m_transport.callData(endpoint, {.body = QJsonObject(), .query = std::move(query)});
    }
    QCoro::Task<QByteArray> downloadResource(const Endpoint &endpoint, QueryItems query)
    {
        return m_transport.download(endpoint, std::move(query));
    }
    // What each request under way has read of its reply so far (for tests and diagnostics).
    QList<qint64> runningReads() const { return m_transport.runningReads(); }
    // How many requests under way are opening a connection of their own (for tests and
    // diagnostics).
    int openingConnections() const { return m_transport.openingConnections(); }

    std::optional<QUrl> imageUri(const QString &reference) const;

    // Records.
    QCoro::Task<QList<SiteCategory>> categories() { return m_records.categories(); }
    QCoro::Task<NewsArticle> article(qint64 id) { return m_records.article(id); }
    QCoro::Task<NewsPageResult> newsPage(std::optional<qint64> categoryId, int page = 1)
    {
        return m_records.newsPage(categoryId, page);
    }
    QCoro::Task<QList<NewsArticle>> homeNews(int count) { return m_records.homeNews(count); }
    QCoro::Task<QList<QJsonObject>> holdings() { return m_records.holdings(); }
    QCoro::Task<QJsonObject> readAccountSettings() override { return m_records.readAccountSettings(); }
    QCoro::Task<QJsonObject> saveAccountSettings(QJsonObject values) override
    {
        return m_records.saveAccountSettings(std::move(values));
    }
    // The dynamic contact form: proof of work, then core::endpoints::dynamicFormSubmit.
    QCoro::Task<> sendContactForm(qint64 formId, QJsonArray values, bool requiresSignIn)
    {
        return m_records.sendContactForm(formId, std::move(values), requiresSignIn);
    }
    // A new, independent watch of the live-score stream on the API's origin, without client
    // headers or session; nothing is sent until it listens.
    std::unique_ptr<LiveScoreStream> liveScores() const;

    // Sessions.
    QCoro::Task<> refreshProfile() { return m_sessions.refreshProfile(); }
    QCoro::Task<> restore() { return m_sessions.restore(); }
    // Starts disconnecting the short-news relay, then signs out.
    QCoro::Task<> logout();
    QCoro::Task<> endLocalSession() { return m_sessions.endLocalSession(); }
    // The access-token provider of the channel-sync connections; fails with SyncError.
    QCoro::Task<QString> syncToken() { return m_sessions.syncToken(); }

    // Sign-in.
    QCoro::Task<CaptchaChallenge> captcha() { return m_signIn.captcha(); }
    QCoro::Task<> login(QString userName, QString password, CaptchaChallenge challenge, QString answer)
    {
        return m_signIn.login(std::move(userName), std::move(password), std::move(challenge), std::move(answer));
    }
    QCoro::Task<> loginInvisible(QString userName, QString password)
    {
        return m_signIn.loginInvisible(std::move(userName), std::move(password));
    }
    QCoro::Task<QJsonObject> beginRegistration(OrderedJson identity);
    QCoro::Task<bool> loginSocial(QString provider, SocialLoginFlow *flow);
    QCoro::Task<> completeRegistration(QString token, QString password, bool remember, std::optional<QString> birthDate)
    {
        return m_signIn.completeRegistration(std::move(token), std::move(password), remember, std::move(birthDate));
    }
    QCoro::Task<> enableBiometricUnlock() { return m_signIn.enableBiometricUnlock(); }
    QCoro::Task<> disableBiometricUnlock() { return m_signIn.disableBiometricUnlock(); }

    // Uploads.
    QCoro::Task<> uploadProfileImage(QByteArray picture) { return m_uploads.uploadProfileImage(std::move(picture)); }
    QCoro::Task<> removeProfileImage() { return m_uploads.removeProfileImage(); }
    QCoro::Task<QString> uploadCmsImage(QString folderPath, QByteArray picture, QString extension)
    {
        return m_uploads.uploadCmsImage(std::move(folderPath), std::move(picture), std::move(extension));
    }
    // The metadata goes out with its members in the order they were added.
    QCoro::Task<QJsonValue> uploadCorporateDocument(OrderedJson metadata, QByteArray document);

private:
    ChannelSyncConnection *makeChannelSync(ChannelSyncConnection *&slot);
    // Starts disconnecting the short-news relay without waiting (built first if never used).
    void startRelayDisconnect();

    BiometricSessionVault *m_vault;
    AppSettings *m_settings;
    QUrl m_baseUri;
    // A child of the client, so it goes after the client's parts.
    QNetworkAccessManager *m_network;
    PortalTransport m_transport;
    SessionKeeper m_sessions;
    SignInFlows m_signIn;
    PortalUploads m_uploads;
    PortalRecords m_records;
    ChannelSyncHooks m_syncHooks;
    ChannelSyncConnection *m_channelSync = nullptr;
    ChannelSyncConnection *m_vantraPublicationRelay = nullptr;
    ChannelSyncConnection *m_automaticChannelSync = nullptr;
    bool m_disposed = false;
};

} // namespace korvath
