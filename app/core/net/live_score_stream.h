#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace korvath {

class LiveScoreWatch;

// The failure texts the stream reports besides the network's own.
inline constexpr char liveStreamUnavailable[] = "Live score stream unavailable";
inline constexpr char liveFrameOverBudget[] = "Live frame exceeds its budget";

// Keeps the club's fixture list current from the portal's live-score event stream
// (core::endpoints::liveScoreEvents), on connections of its own: no client headers, no session,
// no redirects, the client's TLS settings. When the stream fails or ends it asks once for the
// plain snapshot (liveScoreSnapshot, at most one a minute) and reconnects after a capped
// exponential back-off with jitter (1, 2, 4 … 60 s, each plus 0–999 ms from RandomSource).
// Only frames that are well formed and not older than the last one handed on arrive; time comes
// from Clock.
//
// Nothing happens until listen(); from then on it runs until cancel() or its destruction,
// never ending by itself. Each object is one independent watch starting from revision -1.
class LiveScoreStream : public QObject
{
    Q_OBJECT

public:
    explicit LiveScoreStream(QUrl baseUri, QObject *parent = nullptr);
    // Cancels; the connection loop winds down on its own without reporting anything.
    ~LiveScoreStream() override;

    // Starts the connection loop (once).
    void listen();
    // Stops everything: the open request is closed, a back-off wait ends at once, nothing is
    // reported any more. Completes when the loop has returned.
    QCoro::Task<> cancel();

    bool isListening() const;
    bool isCancelled() const;
    // While waiting to reconnect: when the next connection starts.
    std::optional<QDateTime> nextAttempt() const;

Q_SIGNALS:
    // An accepted frame ({"revision", "fixtures", "isStale", …}), unchanged.
    void frameArrived(const QJsonObject &frame);
    // A connection failed; the watch goes on.
    void failed(const QString &message);

private:
    std::shared_ptr<LiveScoreWatch> m_watch;
};

// A new, independent watch of the stream on the API's origin.
std::unique_ptr<LiveScoreStream> watchLiveScores(const QUrl &baseUri);

} // namespace korvath
