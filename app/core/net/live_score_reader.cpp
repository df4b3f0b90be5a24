/*
 * Turns the bytes of the live-score service into JSON values and checks that they are usable
 * frames. LiveScoreReader::feed takes the event stream piece by piece, carrying a half-read
 * character in its decoder and a half-read line in its buffer from one call to the next, and stops
 * for good at its first problem. liveSnapshotData handles the one-shot reply, which is complete
 * when it gets it. Values from both sources can then go through liveFrameRevision, which judges
 * the shape, and liveFrameObject, which converts to Qt's JSON types.
 */
#include "core/net/live_score_reader.h"

#include <QJsonArray>
#include <QJsonValue>

#include <nlohmann/json.hpp>

#include <limits>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype liveDataPrefixLength = 6; // "data: "
constexpr std::size_t liveMostFixtures = 16;

bool liveTrailingBlank(QChar c)
{
    // Dropping trailing blanks also takes the carriage return off a CRLF line. U+FEFF is named
    // separately because isSpace() does not count it as a space.
    return c.isSpace() || c.unicode() == 0xFEFF;
}

// Converts recursively, with depth counted from 0 at the outermost value, so a value at depth 256
// is still converted and one at 257 is refused. A refusal inside a list or object refuses the
// whole value, never leaving a frame with entries missing.
std::optional<QJsonValue> liveJsonValue(const nlohmann::json &value, int depth)
{
    if (depth > liveFrameDepth)
        return std::nullopt;
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return QJsonValue(QJsonValue::Null);
    case nlohmann::json::value_t::boolean:
        return QJsonValue(value.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return QJsonValue(qint64(value.get<std::int64_t>()));
    case nlohmann::json::value_t::number_unsigned: {
        const std::uint64_t number = value.get<std::uint64_t>();
        // An integer above 9223372036854775807 would turn negative in a qint64, so it becomes a
        // double and may lose its last digits.
        if (number <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return QJsonValue(qint64(number));
        return QJsonValue(double(number));
    }
    case nlohmann::json::value_t::number_float:
        return QJsonValue(value.get<double>());
    case nlohmann::json::value_t::string: {
        const std::string &text = value.get_ref<const std::string &>();
        return QJsonValue(QString::fromUtf8(text.data(), qsizetype(text.size())));
    }
    case nlohmann::json::value_t::array: {
        QJsonArray list;
        for (const nlohmann::json &entry : value) {
            std::optional<QJsonValue> converted = liveJsonValue(entry, depth + 1);
            if (!converted)
                return std::nullopt;
            list.append(*converted);
        }
        return QJsonValue(list);
    }
    case nlohmann::json::value_t::object: {
        QJsonObject object;
        for (auto it = value.begin(); it != value.end(); ++it) {
            std::optional<QJsonValue> converted = liveJsonValue(it.value(), depth + 1);
            if (!converted)
                return std::nullopt;
            object.insert(QString::fromStdString(it.key()), *converted);
        }
        return QJsonValue(object);
    }
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
        break;
    }
    return std::nullopt;
}

} // namespace

// The BOM is kept as a character: a line that starts with one is not a data line.
LiveScoreReader::LiveScoreReader() : m_decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom) {}

LiveScoreReader::Problem LiveScoreReader::feed(QByteArrayView piece, std::vector<nlohmann::json> &values)
{
    if (m_problem != Problem::None)
        return m_problem;
    // The decoder holds back a character cut by the end of a piece until the rest arrives. Its
    // error is checked before the text joins the buffer, so a piece with a malformed sequence adds
    // no values at all.
    const QString text = m_decoder.decode(piece);
    if (m_decoder.hasError()) {
        m_problem = Problem::Encoding;
        return m_problem;
    }
    m_buffer += text;
    // The complete lines go first; the budget bounds what waits for its line feed, so a burst
    // of whole frames in one read is read whatever its size.
    qsizetype from = 0;
    while (true) {
        const qsizetype end = m_buffer.indexOf(u'\n', from);
        if (end < 0)
            break;
        qsizetype length = end - from;
        // Trimming comes before the prefix test: a "data: " line with nothing after it shrinks to
        // "data:" and is skipped instead of failing as empty JSON.
        while (length > 0 && liveTrailingBlank(m_buffer.at(from + length - 1)))
            --length;
        const QStringView line = QStringView(m_buffer).mid(from, length);
        from = end + 1;
        // The length counts the prefix but not the trimmed blanks; exactly lineBudget still
        // passes.
        if (line.size() > lineBudget) {
            m_problem = Problem::Budget;
            break;
        }
        if (!line.startsWith(u"data: "_s))
            continue;
        const QByteArray json = line.mid(liveDataPrefixLength).toUtf8();
        nlohmann::json value = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
        if (value.is_discarded()) {
            m_problem = Problem::Syntax;
            break;
        }
        values.push_back(std::move(value));
    }
    // All consumed lines go in one removal, including the one that caused a problem, since from
    // has already moved past it.
    m_buffer.remove(0, from);
    if (m_problem == Problem::None && m_buffer.size() > bufferBudget)
        m_problem = Problem::Budget;
    return m_problem;
}

std::optional<qint64> liveFrameRevision(const nlohmann::json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto revision = value.find("revision");
    if (revision == value.end())
        return std::nullopt;
    std::optional<qint64> number;
    // The unsigned test has to come first, because is_number_integer() is also true for unsigned
    // numbers and a huge one would then be read as negative. Negative revisions take the second
    // branch and are not refused here.
    if (revision->is_number_unsigned()) {
        const std::uint64_t unsignedNumber = revision->get<std::uint64_t>();
        if (unsignedNumber <= std::uint64_t(std::numeric_limits<qint64>::max()))
            number = qint64(unsignedNumber);
    } else if (revision->is_number_integer()) {
        number = qint64(revision->get<std::int64_t>());
    }
    if (!number)
        return std::nullopt;
    const auto fixtures = value.find("fixtures");
    if (fixtures == value.end() || !fixtures->is_array() || fixtures->size() > liveMostFixtures)
        return std::nullopt;
    return number;
}

std::optional<QJsonObject> liveFrameObject(const nlohmann::json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const std::optional<QJsonValue> converted = liveJsonValue(value, 0);
    if (!converted)
        return std::nullopt;
    return converted->toObject();
}

std::optional<nlohmann::json> liveSnapshotData(const QByteArray &body)
{
    // Stateless makes a character cut off at the end of the body an error, where a stateful
    // decoder would wait for more.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    const QByteArray json = text.toUtf8();
    nlohmann::json envelope = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (envelope.is_discarded() || !envelope.is_object())
        return std::nullopt;
    const auto success = envelope.find("success");
    // The type is tested before get<bool>(), which throws on other types; the text "true" and the
    // number 1 are both refused.
    if (success == envelope.end() || !success->is_boolean() || !success->get<bool>())
        return std::nullopt;
    const auto data = envelope.find("data");
    // A successful reply without data gives a JSON null, not an empty optional; liveFrameRevision
    // refuses it later as not being an object.
    if (data == envelope.end())
        return nlohmann::json();
    return std::move(*data);
}

} // namespace korvath
