#pragma once

#include "core/state/async_preference_store.h"
#include "core/state/pending_result.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace korvath {

// What this installation knows of its like of an article. Uncertain and confirmed are final:
// the like is never sent again.
enum class ArticleLikeState {
    Available, // nothing stored: the reader may like
    Uncertain, // a like was started and its outcome is not settled
    Confirmed, // the server accepted the like
};

// "ArticleLikeState.available" and so on.
QString articleLikeStateName(ArticleLikeState state);

// The journal could not be read or written.
class ArticleLikeStorageFailure : public std::exception
{
public:
    const char *what() const noexcept override { return "article like journal unavailable"; }
};

// Whether a failed like request was certainly not counted: a PortalFailure whose outcome is
// known. Anything else may have reached the server.
bool isCertainRejection(std::exception_ptr error);

// Where the journal keeps one text per article. Any failure is raised as an exception.
class ArticleLikeStore
{
public:
    virtual ~ArticleLikeStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(qint64 articleId) = 0;
    virtual QCoro::Task<> write(qint64 articleId, QString value) = 0;
    virtual QCoro::Task<> remove(qint64 articleId) = 0;
};

// The journal in the device's preferences, one key per article.
class NativeArticleLikeStore : public ArticleLikeStore
{
public:
    // "korvath.article-like.v1." followed by the id in decimal.
    static QString key(qint64 articleId);

    QCoro::Task<std::optional<QString>> read(qint64 articleId) override;
    QCoro::Task<> write(qint64 articleId, QString value) override;
    QCoro::Task<> remove(qint64 articleId) override;

private:
    AsyncPreferenceStore m_preferences;
};

// The client's journal of its own likes: "pending" is stored before a like is sent and
// "confirmed" after the server took it, so a like is sent at most once from this
// installation, across restarts and pages. Only a certain rejection removes the entry.
class ArticleLikeHistory
{
public:
    // Makes the server request; its failure is handed to the rejection test.
    using Send = std::function<QCoro::Task<>()>;
    // True when the failure says for certain that the server did not count the like.
    using RejectionTest = std::function<bool(std::exception_ptr error)>;

    explicit ArticleLikeHistory(std::unique_ptr<ArticleLikeStore> store);
    ~ArticleLikeHistory();
    ArticleLikeHistory(const ArticleLikeHistory &) = delete;
    ArticleLikeHistory &operator=(const ArticleLikeHistory &) = delete;

    // Throws ArticleLikeStorageFailure when the store fails.
    QCoro::Task<ArticleLikeState> read(qint64 articleId);

    // Likes the article unless it was liked before. A second call while one runs for the same
    // article shares its outcome and sends nothing. Throws ArticleLikeStorageFailure, or the
    // failure of `send` when it was a certain rejection (the entry is then removed).
    QCoro::Task<ArticleLikeState> record(qint64 articleId, Send send, RejectionTest isRejection);

    // Whether a recording for the article is running.
    bool isRecording(qint64 articleId) const;

private:
    struct Shared
    {
        std::unique_ptr<ArticleLikeStore> store;
        QHash<qint64, Pending<ArticleLikeState>> inFlight;
    };

    static QCoro::Task<ArticleLikeState> readFrom(std::shared_ptr<Shared> shared, qint64 articleId);
    static QCoro::Task<ArticleLikeState> run(std::shared_ptr<Shared> shared, qint64 articleId, Send send,
                                             RejectionTest isRejection);

    std::shared_ptr<Shared> m_shared;
};

} // namespace korvath
