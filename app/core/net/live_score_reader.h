#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <QStringDecoder>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace korvath {

// Reads the body of the portal's live-score event stream as it arrives: UTF-8 decoded across
// piece boundaries, split into lines, each "data: " line one whole JSON frame. Every other
// line (blank lines, ":" comments, "event:", "id:" and "retry:" fields, "data:" without its
// blank) is skipped. Text waiting for its line feed and every line are bounded; a read of many
// whole lines is not.
class LiveScoreReader
{
public:
    static constexpr qsizetype bufferBudget = 131072; // UTF-16 code units waiting for a line feed
    static constexpr qsizetype lineBudget = 65536;

    enum class Problem { None, Budget, Encoding, Syntax };

    LiveScoreReader();

    // Reads one piece; the values of its complete data lines are appended in order. A problem
    // ends the stream: the values read before it are still appended, and later calls read
    // nothing and answer the same problem.
    Problem feed(QByteArrayView piece, std::vector<nlohmann::json> &values);

    Problem problem() const { return m_problem; }
    // Text read but not yet ended by a line feed.
    qsizetype buffered() const { return m_buffer.size(); }

private:
    QStringDecoder m_decoder;
    QString m_buffer;
    Problem m_problem = Problem::None;
};

// The shape a frame must have before anything else: a JSON object whose "revision" is an
// integer (not a fraction: 7.0 is refused, and not text) and whose "fixtures" is a list of at
// most 16 entries; answers that revision. The entries themselves are not examined.
std::optional<qint64> liveFrameRevision(const nlohmann::json &value);

// The frame as the client holds JSON, every member kept; none for one nested too deeply to be
// held (more than liveFrameDepth levels).
inline constexpr int liveFrameDepth = 256;
std::optional<QJsonObject> liveFrameObject(const nlohmann::json &value);

// The "data" member of a snapshot reply: strict UTF-8, then JSON, an object whose "success"
// is the boolean true; none for anything else.
std::optional<nlohmann::json> liveSnapshotData(const QByteArray &body);

} // namespace korvath
