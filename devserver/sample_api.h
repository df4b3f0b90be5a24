#pragma once

#include "dev_server.h"
#include "dev_tokens.h"
#include "sample_accounts.h"
#include "sample_releases.h"

#include <QHash>
#include <QJsonDocument>
#include <QMutex>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace korvath::devserver {

class CorporateStore;

// The demo's stand-in content: actions of the portal's API answered from JSON files under a
// sample folder (and by small handlers where the demo needs behaviour), plus pictures for
// every content path. Each area of the client registers its own actions in its own file.
class SampleApi
{
public:
    using Handler = std::function<DevReply(const RecordedRequest &request)>;

    explicit SampleApi(QString folder);

    // Reads the sample files and registers every area's actions; false with a reason when a
    // file is missing or not valid JSON.
    bool load(QString *error);
    void install(DevServer &server);

    // An action under "/api/v1.0/", any method. Handlers run on the server's thread.
    void addAction(const QString &action, Handler handler);
    // An action only staff may use: the token and one of the permissions (1000 always does) are
    // tested before the handler sees anything, and install() lists it among the server's staff
    // routes. No permission at all means 1000 alone.
    void addStaffAction(const QString &action, const QList<qint64> &permissions, Handler handler);
    // Any other exact path (a download, a provider's page), any method.
    void addPath(const QString &path, Handler handler);

    const QString &folder() const { return m_folder; }
    // A JSON file of the sample folder; none (and a reason) when missing or broken.
    std::optional<QJsonDocument> readSample(const QString &relativePath, QString *error = nullptr) const;

    // News posts made up in addition to the sample's, each with pictures of its own (the main
    // one and two in its body) and newer than every sample post; set before load(). For
    // benchmarks that open more distinct articles than the sample holds.
    void setGeneratedArticles(int count) { m_generatedArticles = qMax(0, count); }
    // The sample's "posts.json" with the generated posts before it.
    std::optional<QJsonDocument> newsPosts(QString *error = nullptr) const;

    // Signs the demo's access tokens and checks them on signed-in actions.
    const DevTokens &tokens() const { return m_tokens; }
    // The members and their sessions; used under the state lock.
    SampleAccounts &accounts() const { return m_accounts; }

    // The releases the update service offers and the release administration manages; used under
    // the state lock.
    SampleReleaseStore &releaseStore() const { return m_releases; }

    // Plays a server from before the invisible proof of work: "Altcha/Create" for a password
    // sign-in answers a bare 44-character key, so the client falls back to the image captcha.
    void setOldServer(bool oldServer) { m_oldServer = oldServer; }
    bool oldServer() const { return m_oldServer; }

    // Pictures misbehave until told otherwise: with a pace, the body of every picture served
    // (not its head) comes a byte at a time, one each `msPerByte` ms of real time, as from a
    // host that holds its connections open; 0 serves them whole again. Safe from any thread.
    void setPicturesTrickle(int msPerByte) { m_picturesTrickle = qMax(0, msPerByte); }
    int picturesTrickle() const { return m_picturesTrickle; }
    // With a size, every picture served comes as a gzip body (said so whatever the client
    // asked) that inflates to that many zero bytes; 0 serves them plainly again. Safe from any
    // thread.
    void setPicturesInflateTo(qint64 bytes) { m_picturesInflateTo = qMax<qint64>(0, bytes); }
    qint64 picturesInflateTo() const { return m_picturesInflateTo; }
    // A fault as the demo names it (--fault): "pictures:trickle", pictures at a byte a second,
    // "pictures:gzip-bomb", pictures as 200 KB of gzip that inflate to 200 MiB, or a corporate
    // action's one-shot "<action>:<fault>" (CorporateStore::armFault). Anything else sets
    // nothing and answers false, the error saying what is wrong and what is known.
    bool armFault(const QString &shape, QString *error = nullptr);

    // The corporate back office's records, action tokens, outcomes and one-shot faults (made by
    // installCorporateSamples).
    const std::shared_ptr<CorporateStore> &corporate() const { return m_corporate; }
    void setCorporate(std::shared_ptr<CorporateStore> store) { m_corporate = std::move(store); }

    // One lock for the mutable demo state that handlers keep (likes, comments, votes…).
    QMutex &stateLock() const { return m_stateLock; }

    // A file uploaded during the run, served at its path in place of a drawn picture.
    void storeFile(const QString &path, const QByteArray &bytes, const QByteArray &contentType);

    // Proof-of-work challenges handed out to be sent back unchanged (comments, predictions):
    // noted when issued, taken once when used.
    void noteUnchangedChallenge(const QString &text) const;
    bool takeUnchangedChallenge(const QString &text) const;

private:
    DevReply handle(const RecordedRequest &request) const;
    DevReply picture(const RecordedRequest &request) const;
    // A picture as the armed fault serves it.
    DevReply served(DevReply picture) const;
    DevReply fromFile(const QString &action) const;

    QString m_folder;
    DevTokens m_tokens;
    mutable SampleAccounts m_accounts{m_tokens};
    mutable SampleReleaseStore m_releases;
    bool m_oldServer = false;
    std::atomic<int> m_picturesTrickle = 0;
    std::atomic<qint64> m_picturesInflateTo = 0;
    std::shared_ptr<CorporateStore> m_corporate;
    int m_generatedArticles = 0;
    QHash<QString, Handler> m_actions;
    QHash<QString, QList<qint64>> m_staffActions;
    QHash<QString, Handler> m_paths;
    mutable QMutex m_stateLock;
    mutable QMutex m_filesLock;
    QHash<QString, std::pair<QByteArray, QByteArray>> m_files; // path → bytes, content type
    mutable QMutex m_challengeLock;
    mutable QSet<QString> m_unchangedChallenges;
};

// The areas' registrations, each in its own file.
bool installCoreSamples(SampleApi &api, QString *error);     // settings, account, sessions
bool installNewsSamples(SampleApi &api, QString *error);     // home, news, categories, slider
bool installArticleSamples(SampleApi &api, QString *error);  // articles, comments, likes, videos
bool installReaderSamples(SampleApi &api, QString *error);   // announcements, contact form, surveys, notifications
bool installAdminSamples(SampleApi &api, QString *error);    // the administration console
bool installAccountSamples(SampleApi &api, QString *error);  // installations, releases, sign-in, registration, profile
bool installSportsSamples(SampleApi &api, QString *error);   // fixtures and the live-score timeline
bool installAccountSignInSamples(SampleApi &api, QString *error); // public settings, providers, registration
bool installAccountProfileSamples(SampleApi &api, QString *error); // password, profile, contacts, picture, history
bool installMediaSamples(SampleApi &api, QString *error);    // the media library's folders and uploads
bool installEditorialSamples(SampleApi &api, QString *error); // posts, categories, hashtags, messenger targets
bool installCorporateSamples(SampleApi &api, QString *error); // the corporate back office (sample_corporate.h)
bool installSystemSettingsSamples(SampleApi &api, QString *error); // site settings, bot webhooks, releases, installations
bool installSystemAdminSamples(SampleApi &api, QString *error); // accounts, roles, permissions, sessions, system log

} // namespace korvath::devserver
