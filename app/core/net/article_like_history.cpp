#include "core/net/article_like_history.h"

#include "core/net/portal_failure.h"

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

const QString pendingValue = u"pending"_s;
const QString confirmedValue = u"confirmed"_s;

ArticleLikeState stateOf(const std::optional<QString> &stored)
{
    if (!stored)
        return ArticleLikeState::Available;
    if (*stored == confirmedValue)
        return ArticleLikeState::Confirmed;
    // "pending", or anything this version did not write: never send again.
    return ArticleLikeState::Uncertain;
}

} // namespace

QString articleLikeStateName(ArticleLikeState state)
{
    switch (state) {
    case ArticleLikeState::Available:
        return u"ArticleLikeState.available"_s;
    case ArticleLikeState::Uncertain:
        return u"ArticleLikeState.uncertain"_s;
    case ArticleLikeState::Confirmed:
        return u"ArticleLikeState.confirmed"_s;
    }
    return {};
}

bool isCertainRejection(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const PortalFailure &failure) {
        return !failure.outcomeUnknown();
    } catch (...) {
    }
    return false;
}

QString NativeArticleLikeStore::key(qint64 articleId)
{
    return u"korvath.article-like.v1."_s + QString::number(articleId);
}

QCoro::Task<std::optional<QString>> NativeArticleLikeStore::read(qint64 articleId)
{
    const std::optional<QString> value = co_await m_preferences.getString(key(articleId));
    co_return std::optional<QString>(value);
}

QCoro::Task<> NativeArticleLikeStore::write(qint64 articleId, QString value)
{
    co_await m_preferences.setString(key(articleId), value);
}

QCoro::Task<> NativeArticleLikeStore::remove(qint64 articleId)
{
    co_await m_preferences.remove(key(articleId));
}

ArticleLikeHistory::ArticleLikeHistory(std::unique_ptr<ArticleLikeStore> store) : m_shared(std::make_shared<Shared>())
{
    m_shared->store = std::move(store);
}

ArticleLikeHistory::~ArticleLikeHistory() = default;

bool ArticleLikeHistory::isRecording(qint64 articleId) const
{
    return m_shared->inFlight.contains(articleId);
}

QCoro::Task<ArticleLikeState> ArticleLikeHistory::read(qint64 articleId)
{
    return readFrom(m_shared, articleId);
}

QCoro::Task<ArticleLikeState> ArticleLikeHistory::readFrom(std::shared_ptr<Shared> shared, qint64 articleId)
{
    bool failed = false;
    std::optional<QString> stored;
    try {
        stored = co_await shared->store->read(articleId);
    } catch (...) {
        failed = true;
    }
    if (failed)
        throw ArticleLikeStorageFailure();
    co_return stateOf(stored);
}

QCoro::Task<ArticleLikeState> ArticleLikeHistory::record(qint64 articleId, Send send, RejectionTest isRejection)
{
    const auto running = m_shared->inFlight.constFind(articleId);
    if (running != m_shared->inFlight.constEnd())
        return running->wait();

    // Shared by every caller that records this article meanwhile.
    Pending<ArticleLikeState> pending = Pending<ArticleLikeState>::start(
        [&] { return run(m_shared, articleId, std::move(send), std::move(isRejection)); });
    // A recording that settled at once (the journal already held the like) has nothing to share.
    if (!pending.isDone()) {
        m_shared->inFlight.insert(articleId, pending);
        const std::weak_ptr<Shared> weak = m_shared;
        const PendingNotifier *notifier = pending.notifier();
        QObject::connect(notifier, &PendingNotifier::settled, notifier, [weak, articleId, notifier] {
            const std::shared_ptr<Shared> shared = weak.lock();
            if (!shared)
                return;
            const auto entry = shared->inFlight.constFind(articleId);
            if (entry != shared->inFlight.constEnd() && entry->notifier() == notifier)
                shared->inFlight.erase(entry);
        });
    }
    return pending.wait();
}

QCoro::Task<ArticleLikeState> ArticleLikeHistory::run(std::shared_ptr<Shared> shared, qint64 articleId, Send send,
                                                      RejectionTest isRejection)
{
    const ArticleLikeState before = co_await readFrom(shared, articleId);
    if (before != ArticleLikeState::Available)
        co_return before;

    bool stored = true;
    try {
        co_await shared->store->write(articleId, pendingValue);
    } catch (...) {
        stored = false;
    }
    if (!stored)
        throw ArticleLikeStorageFailure();

    std::exception_ptr sendError;
    try {
        co_await send();
    } catch (...) {
        sendError = std::current_exception();
    }

    if (sendError) {
        if (!isRejection(sendError))
            co_return ArticleLikeState::Uncertain;
        bool removed = true;
        try {
            co_await shared->store->remove(articleId);
        } catch (...) {
            removed = false;
        }
        if (!removed)
            throw ArticleLikeStorageFailure();
        std::rethrow_exception(sendError);
    }

    bool confirmed = true;
    try {
        co_await shared->store->write(articleId, confirmedValue);
    } catch (...) {
        confirmed = false;
    }
    co_return confirmed ? ArticleLikeState::Confirmed : ArticleLikeState::Uncertain;
}

} // namespace korvath
