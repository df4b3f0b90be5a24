// Any bytes as the live-score event stream, cut into pieces at points the input chooses, and
// as a snapshot reply. Invariants:
// - the reader never keeps more than its budget while it reports no problem, and reads nothing
//   once it has reported one;
// - every value it hands on came from one complete "data: " line (no more values than line
//   feeds) and is valid JSON;
// - for an input within the buffer budget, how it is cut into pieces changes nothing when it is
//   sound: it reads without a problem either way, with the same values (with a problem, which
//   one comes first may depend on the cuts: a piece is decoded before its lines are read);
// - whole lines are read whatever the size of a read: the frames read, written out again as
//   data lines and repeated past the buffer budget in one piece, all come back without a
//   problem;
// - a frame that passes the shape test converts to an object with the same integer revision
//   and at most 16 fixtures, or is dropped whole when nested too deeply;
// - a snapshot reply yields data only from a JSON object whose "success" is true.
#include "core/net/live_score_reader.h"

#include <QJsonArray>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

struct ReadOutcome
{
    std::vector<nlohmann::json> values;
    korvath::LiveScoreReader::Problem problem = korvath::LiveScoreReader::Problem::None;
};

ReadOutcome readPieces(const QByteArray &body, const QList<qsizetype> &cuts)
{
    korvath::LiveScoreReader reader;
    ReadOutcome outcome;
    qsizetype from = 0;
    QList<qsizetype> ends = cuts;
    ends.append(body.size());
    for (const qsizetype end : std::as_const(ends)) {
        if (end < from)
            continue;
        const std::size_t before = outcome.values.size();
        const bool stopped = reader.problem() != korvath::LiveScoreReader::Problem::None;
        outcome.problem = reader.feed(QByteArrayView(body.constData() + from, end - from), outcome.values);
        if (stopped)
            check(outcome.values.size() == before);
        if (outcome.problem == korvath::LiveScoreReader::Problem::None)
            check(reader.buffered() <= korvath::LiveScoreReader::bufferBudget);
        from = end;
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks how many cut points follow (two bytes each).
    const int cutCount = data[0] % 8;
    const size_t header = 1 + size_t(cutCount) * 2;
    if (size < header)
        return 0;
    const QByteArray body(reinterpret_cast<const char *>(data + header), qsizetype(size - header));
    QList<qsizetype> cuts;
    for (int i = 0; i < cutCount; ++i) {
        const int at = data[1 + i * 2] << 8 | data[2 + i * 2];
        cuts.append(body.isEmpty() ? 0 : qsizetype(at) % (body.size() + 1));
    }
    std::sort(cuts.begin(), cuts.end());

    const ReadOutcome pieces = readPieces(body, cuts);
    check(pieces.values.size() <= size_t(body.count('\n')));
    for (const nlohmann::json &value : pieces.values) {
        check(!value.is_discarded());
        if (const std::optional<qint64> revision = korvath::liveFrameRevision(value)) {
            if (const std::optional<QJsonObject> frame = korvath::liveFrameObject(value)) {
                check(frame->value(QStringLiteral("revision")).isDouble());
                check(frame->value(QStringLiteral("revision")).toInteger() == *revision);
                check(frame->value(QStringLiteral("fixtures")).toArray().size() <= 16);
            }
        }
    }
    if (body.size() <= korvath::LiveScoreReader::bufferBudget) {
        const ReadOutcome whole = readPieces(body, {});
        const bool sound = whole.problem == korvath::LiveScoreReader::Problem::None;
        check(sound == (pieces.problem == korvath::LiveScoreReader::Problem::None));
        if (sound)
            check(whole.values == pieces.values);
    }

    // One input in eight also checks a burst built from what was read (it costs a long read).
    if (!pieces.values.empty() && (data[0] & 0xE0) == 0xE0) {
        std::vector<std::string> lines;
        for (const nlohmann::json &value : pieces.values) {
            std::string line = "data: " + value.dump() + "\n";
            if (qsizetype(line.size()) <= korvath::LiveScoreReader::lineBudget)
                lines.push_back(std::move(line));
        }
        QByteArray burst;
        size_t count = 0;
        while (!lines.empty() && burst.size() <= korvath::LiveScoreReader::bufferBudget) {
            for (const std::string &line : lines) {
                burst.append(line.data(), qsizetype(line.size()));
                ++count;
            }
        }
        const ReadOutcome read = readPieces(burst, {});
        check(read.problem == korvath::LiveScoreReader::Problem::None);
        check(read.values.size() == count);
    }

    if (const std::optional<nlohmann::json> snapshot = korvath::liveSnapshotData(body)) {
        const nlohmann::json envelope = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
        check(envelope.is_object() && envelope.value("success", false) == true);
    }
    return 0;
}
