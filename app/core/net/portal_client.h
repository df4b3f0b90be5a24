#pragma once

#include "core/net/captcha_challenge.h"
#include "core/net/multipart_body.h"
#include "core/net/news_article.h"
#include "core/net/portal_gateway.h"
#include "core/state/session_stores.h"
#include "core/net/site_category.h"
#include "core/net/write_method.h"
#include "core/text/ordered_json_fwd.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace korvath {

class AbandonScope;
class AppSettings;
class BiometricSessionVault;
class LiveScoreStream;
class SharedOperation;
class SyncClient;

using QueryItems = QList<QPair<QString, QString>>;

// How the client builds and stops its channel-sync clients. They belong to the channel-sync
// area, which sits above this floor, so the composition root hands the client these two.
struct SyncClientHooks
{
    std::function<SyncClient *(class PortalClient *owner)> create;
    std::function<void(SyncClient *client)> startDisconnect;
};

// Raised by loginInvisible when the server still asks for the image captcha.
class InvisibleLoginUnavailable : public std::exception
{
public:
    const char *what() const noexcept override { return "invisible sign-in unavailable"; }
};

// The provider sign-in flow of the account pages: opens the provider in the browser, waits
// for the callback and answers the server's reply ({"tokens", "suggestPassword"}).
class SocialLoginFlow
{
public:
    virtual ~SocialLoginFlow() = default;
    virtual QCoro::Task<QJsonObject> run(class PortalClient *client, QString provider, int platform) = 0;
};

// The one client of the portal's HTTPS JSON API. Built once at start-up, it lives for the
// whole run; screens borrow it and observe its changed() signal.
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
    int profileImageVersion() const { return m_profileImageVersion; }
    bool remember() const { return m_remember; }
    // The current session could not be kept in the vault (no key store on this desktop): it
    // lasts for this run only.
    bool unremembered() const { return m_unremembered; }
    // True once after a session could not be kept, so the account page says so once.
    bool takeUnrememberedNotice();

    // Without hooks (a test that never needs channel sync) these are null.
    void setSyncClientHooks(SyncClientHooks hooks);
    SyncClient *channelSync();
    SyncClient *vantraPublicationRelay();
    SyncClient *automaticChannelSync();

    // The reading call of every subsystem: GET, or POST when a body is given.
    QCoro::Task<QJsonValue> read(QString action, bool authenticated = false, std::optional<QJsonObject> body = std::nullopt,
                                 std::optional<QueryItems> query = std::nullopt);
    QCoro::Task<QJsonValue> submit(QString action, QJsonObject body, bool authenticated = true);
    // The one write whose body's member order matters (compact JSON text of an object, sent
    // as it is), never repeated: a POST signed in as the caller says, or a PUT, always signed
    // in as updateResource is.
    QCoro::Task<QJsonValue> writeOrdered(WriteMethod method, QString action, QByteArray jsonObjectText,
                                         bool authenticated = true);
    // writeOrdered's POST.
    QCoro::Task<QJsonValue> submitOrdered(QString action, QByteArray jsonObjectText, bool authenticated = true);
    // A read whose body's member order matters, sent as POST: a read all the same, so its
    // failure never leaves an unknown outcome and a 401 renews and repeats it once.
    QCoro::Task<QJsonValue> readOrdered(QString action, QByteArray jsonObjectText, bool authenticated = true);
    QCoro::Task<QJsonValue> updateResource(QString action, QJsonObject body);
    QCoro::Task<QJsonValue> deleteResource(QString action, QueryItems query);
    QCoro::Task<QJsonValue> submitQuery(QString action, QueryItems query);
    QCoro::Task<QByteArray> downloadResource(QString action, QueryItems query);

    std::optional<QUrl> imageUri(const QString &reference) const;

    // The named operations, grouped by the area that uses them; each group is defined in its
    // own portal_client_<area>.cpp.

    // News and reading (portal_client_content.cpp).
    QCoro::Task<QList<SiteCategory>> categories();
    QCoro::Task<NewsArticle> article(qint64 id);
    QCoro::Task<NewsPageResult> newsPage(std::optional<qint64> categoryId, int page = 1);
    QCoro::Task<QList<NewsArticle>> homeNews(int count);

    // Sports (portal_client_sports.cpp): a new, independent watch of the live-score stream on
    // the API's origin, without client headers or session; nothing is sent until it listens.
    std::unique_ptr<LiveScoreStream> liveScores() const;

    // Shareholders (portal_client_corporate.cpp).
    QCoro::Task<QList<QJsonObject>> holdings();

    // Sessions and the account's synchronised settings (portal_client_session.cpp).
    QCoro::Task<QJsonObject> readAccountSettings() override;
    QCoro::Task<QJsonObject> saveAccountSettings(QJsonObject values) override;
    QCoro::Task<> refreshProfile();
    QCoro::Task<> restore();
    QCoro::Task<> logout();
    QCoro::Task<> endLocalSession();
    // The access-token provider of the channel-sync clients; fails with SyncError.
    QCoro::Task<QString> syncToken();

    // Sign-in (portal_client_sign_in.cpp).
    QCoro::Task<CaptchaChallenge> captcha();
    QCoro::Task<> login(QString userName, QString password, CaptchaChallenge challenge, QString answer);
    QCoro::Task<> loginInvisible(QString userName, QString password);
    QCoro::Task<bool> loginSocial(QString provider, SocialLoginFlow *flow);
    QCoro::Task<> completeRegistration(QString token, QString password, bool remember, std::optional<QString> birthDate);
    QCoro::Task<> enableBiometricUnlock();
    QCoro::Task<> disableBiometricUnlock();

    // Uploads (portal_client_uploads.cpp).
    QCoro::Task<> uploadProfileImage(QByteArray picture);
    QCoro::Task<> removeProfileImage();
    QCoro::Task<QString> uploadCmsImage(QString folderPath, QByteArray picture, QString extension);
    // The metadata goes out with its members in the order they were added.
    QCoro::Task<QJsonValue> uploadCorporateDocument(OrderedJson metadata, QByteArray document);

protected:
    QCoro::Task<QJsonValue> gatewayPost(QString action, QJsonObject body, bool authenticated) override;
    QCoro::Task<QJsonValue> gatewayPostOrdered(QString action, QByteArray body, bool authenticated) override;

private:
    struct RequestOptions
    {
        bool authenticated = false;
        bool binary = false;
        std::optional<QJsonObject> body;
        std::optional<QByteArray> bodyText; // sent as it is, when the member order matters
        bool browserLogout = false;
        // Shared, never copied: the body (a private file, perhaps) has one owner.
        std::shared_ptr<const MultipartBody> multipart;
        std::optional<QueryItems> query;
        bool reading = false; // a POST that only reads
        bool retry = true;
        // The caller's scope when the request started: abandoning it ends the request.
        std::shared_ptr<AbandonScope> scope;
    };

    struct Reply
    {
        QJsonValue data;
        QByteArray bytes;
    };

    QCoro::Task<Reply> request(QByteArray method, QString action, RequestOptions options);
    // The same for a request begun under the session generation `noted`.
    QCoro::Task<Reply> requestUnder(int noted, QByteArray method, QString action, RequestOptions options);
    // The envelope's "data" of a request.
    QCoro::Task<QJsonValue> requestData(QByteArray method, QString action, RequestOptions options);
    QCoro::Task<Reply> send(int noted, QByteArray method, QString action, RequestOptions options);
    QCoro::Task<> refresh();
    QCoro::Task<> rotate(std::shared_ptr<SharedOperation> operation);
    QCoro::Task<> rotateOnce();
    QCoro::Task<> save();
    QCoro::Task<> clearRememberedSession();
    // Runs a vault write of the session; its failure leaves the session standing for this run.
    QCoro::Task<> keepForThisRunIfUnsaved(QCoro::Task<> saving);
    QCoro::Task<> clearAndSave();
    // Signs out here: session, profile and account settings go, then the remembered session
    // (or, with clearVault, everything the vault holds).
    QCoro::Task<> dropSession(bool clearVault);
    QCoro::Task<> adopt(QJsonObject tokens, bool remember);
    QCoro::Task<> forgetCredential(QString credential);
    SyncClient *makeSyncClient(SyncClient *&slot);
    // Starts disconnecting the short-news relay without waiting (built first if never used).
    void startRelayDisconnect();

    BiometricSessionVault *m_vault;
    AppSettings *m_settings;
    QUrl m_baseUri;
    QNetworkAccessManager *m_network;
    SyncClientHooks m_syncHooks;
    SyncClient *m_channelSync = nullptr;
    SyncClient *m_vantraPublicationRelay = nullptr;
    SyncClient *m_automaticChannelSync = nullptr;
    int m_profileImageVersion = 0;
    bool m_remember = false;
    bool m_unremembered = false;
    bool m_unrememberedNotice = false;
    std::shared_ptr<SharedOperation> m_refreshing;
    bool m_disposed = false;
};

} // namespace korvath
