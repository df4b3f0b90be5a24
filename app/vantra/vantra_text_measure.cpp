/*
 * Estimates the height of a wrapped text without laying it out: words are packed greedily into
 * lines, and the line count is multiplied by the style's line spacing. A word's width comes either
 * from shaping it whole or from a model kept per font, which looks the word up and otherwise adds
 * up its parts and the corrections between neighbours. The models sit in static storage without a
 * lock and reuse their scratch members from call to call, so calls must not overlap across
 * threads.
 */
#include "vantra/vantra_text_measure.h"

#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace korvath {

namespace {

constexpr char16_t vantraJoiner = 0x200D;
constexpr char16_t vantraNonJoiner = 0x200C;
constexpr char16_t vantraLam = 0x0644;
// Each kept table starts again past this many entries; what it holds is the same when measured anew.
constexpr qsizetype vantraMaxKept = 100000;

// The alefs with madda, with hamza above, with hamza below and the bare one: those that fuse with
// a lam before them.
bool isVantraAlef(char16_t c)
{
    return c == 0x0622 || c == 0x0623 || c == 0x0625 || c == 0x0627;
}

// Joining_Right means joined on the right-hand side, which in right-to-left text is the character
// before. An alef is of this type: it joins what precedes it and never what follows.
bool vantraJoinsBefore(QChar::JoiningType type)
{
    return type == QChar::Joining_Dual || type == QChar::Joining_Right || type == QChar::Joining_Causing;
}

bool vantraJoinsAfter(QChar::JoiningType type)
{
    return type == QChar::Joining_Dual || type == QChar::Joining_Left || type == QChar::Joining_Causing;
}

// A character of a word with what stays with it, in the form its neighbours give it.
struct VantraPart
{
    // A view into the word being measured, so a part is good only while that word's characters
    // live.
    QStringView text;
    QChar::JoiningType first; // how its first character joins the one before
    // None when a non-joiner follows, whatever the character itself would do.
    QChar::JoiningType last;  // how its last base character joins the one after
    bool joinedBefore = false;
    bool joinedAfter = false;
    size_t key = 0;
    qreal width = 0;
};

// Keeps one font's widths in three tables: whole words, parts and pairs of parts. A word missing
// from the first is built from the other two or shaped whole, then kept, so a repeated word costs
// one lookup.
class VantraWordModel
{
public:
    explicit VantraWordModel(const QFont &font)
        : m_metrics(font), m_joiner(m_metrics.horizontalAdvance(QString(QChar(vantraJoiner))))
    {
    }

    qreal width(QStringView word)
    {
        const size_t key = qHash(word);
        return kept(m_wordWidths, key, [&] { return isModelled(word) ? modelled(word) : shapedWord(word); });
    }

private:
    // Words of Persian and Latin letters, digits and punctuation are put together from parts;
    // anything else (other scripts, emoji sequences, combining marks outside Arabic) is shaped
    // whole, so that ligatures longer than two characters come out right.
    static bool isModelled(QStringView word)
    {
        // Lam, lam and heh make the one ligature of more than two letters that Persian fonts
        // carry (as in عبدالله).
        static const QString allah = QStringLiteral("\u0644\u0644\u0647");
        // Surrogates lie outside these ranges, so a word with an emoji is shaped whole, as is one
        // with a zero-width joiner.
        return !word.contains(allah) && std::all_of(word.begin(), word.end(), [](QChar c) {
            const char16_t u = c.unicode();
            return u < 0x0300 || (u >= 0x0600 && u <= 0x06FF) || u == vantraNonJoiner;
        });
    }

    qreal shapedWord(QStringView word)
    {
        m_probe.clear();
        m_probe.append(word);
        return m_metrics.horizontalAdvance(m_probe);
    }

    // Adds each part's width and, for each neighbour pair, what shaping them together changes.
    // Parts of 10 and 8 whose pair shapes to 17 give a correction of -1 and a total of 17.
    qreal modelled(QStringView word)
    {
        split(word);
        qreal total = 0;
        for (size_t i = 0; i < m_parts.size(); ++i) {
            VantraPart &part = m_parts[i];
            // The joining flags belong to the key because one letter has a different width in each
            // form. The pair key below is made of two such keys and so tells the forms apart too.
            part.key = qHashMulti(0, part.text, part.joinedBefore, part.joinedAfter);
            part.width = kept(m_partWidths, part.key, [&] {
                return shaped(part.text, part.joinedBefore, part.joinedAfter);
            });
            total += part.width;
            if (i == 0)
                continue;
            const VantraPart &before = m_parts[i - 1];
            // The parts are adjacent slices of one word, so one view can span both. The join
            // between them needs no joiner; only the outer edges do.
            const QStringView both(before.text.data(), part.text.data() + part.text.size() - before.text.data());
            total += kept(m_pairWidths, qHashMulti(0, before.key, part.key), [&] {
                return shaped(both, before.joinedBefore, part.joinedAfter) - before.width - part.width;
            });
        }
        return total;
    }

    // Cuts the word into parts and settles which of them join. سلام gives three: seen, lam with
    // alef, and meem. Seen joins the ligature, but the ligature ends in an alef, so meem stands
    // unjoined.
    void split(QStringView word)
    {
        m_parts.clear();
        qsizetype i = 0;
        const qsizetype n = word.size();
        while (i < n) {
            const qsizetype start = i;
            char32_t first = word[i].unicode();
            if (word[i].isHighSurrogate() && i + 1 < n && word[i + 1].isLowSurrogate()) {
                first = QChar::surrogateToUcs4(word[i], word[i + 1]);
                ++i;
            }
            ++i;
            char32_t last = first;
            if (first == vantraLam && i < n && isVantraAlef(word[i].unicode()))
                last = word[i++].unicode();
            bool brokenAfter = false;
            // The non-joiner is tested by name because its joining type is not Transparent. Marks
            // leave `last` alone, so the base character still decides the join after them.
            while (i < n && (word[i].joiningType() == QChar::Joining_Transparent || word[i] == vantraNonJoiner)) {
                brokenAfter = brokenAfter || word[i] == vantraNonJoiner;
                ++i;
            }
            VantraPart part{word.sliced(start, i - start), QChar::joiningType(first),
                            brokenAfter ? QChar::Joining_None : QChar::joiningType(last)};
            // Both sides must allow the join, and both flags are set together so that the two
            // forms agree.
            if (!m_parts.empty() && vantraJoinsAfter(m_parts.back().last) && vantraJoinsBefore(part.first)) {
                m_parts.back().joinedAfter = true;
                part.joinedBefore = true;
            }
            m_parts.push_back(part);
        }
    }

    // The part's width shaped between joiners that give it its form.
    qreal shaped(QStringView text, bool joinedBefore, bool joinedAfter)
    {
        m_probe.clear();
        if (joinedBefore)
            m_probe.append(QChar(vantraJoiner));
        m_probe.append(text);
        if (joinedAfter)
            m_probe.append(QChar(vantraJoiner));
        // The joiners are there only to force the form, so their own advance is taken off again:
        // twice for a part joined on both sides.
        return m_metrics.horizontalAdvance(m_probe) - (int(joinedBefore) + int(joinedAfter)) * m_joiner;
    }

    // Runs `measure` only when the key is missing. Measuring a word fills the part and pair tables
    // but never the word table it was called for.
    template<typename Measure>
    static qreal kept(QHash<size_t, qreal> &table, size_t key, Measure measure)
    {
        const auto found = table.constFind(key);
        if (found != table.constEnd())
            return *found;
        const qreal width = measure();
        // Emptying the table in the middle of a word is harmless, since the pair step reads widths
        // from m_parts and not from here.
        if (table.size() > vantraMaxKept)
            table.clear();
        table.insert(key, width);
        return width;
    }

    QFontMetricsF m_metrics;
    qreal m_joiner;
    QHash<size_t, qreal> m_wordWidths;
    QHash<size_t, qreal> m_partWidths;
    QHash<size_t, qreal> m_pairWidths;
    // Scratch for the word in hand; its views mean nothing once that call has returned.
    std::vector<VantraPart> m_parts;
    QString m_probe;
};

VantraWordModel &vantraWordModel(const QFont &font)
{
    // The models are held by pointer so that a returned reference stays valid when the table grows
    // for another font.
    static QHash<QString, std::shared_ptr<VantraWordModel>> models;
    std::shared_ptr<VantraWordModel> &model = models[font.key()];
    if (!model)
        model = std::make_shared<VantraWordModel>(font);
    return *model;
}

} // namespace

qreal vantraWordWidth(const QFont &font, QStringView word, VantraWordWidths widths)
{
    if (widths == VantraWordWidths::Shaped)
        return QFontMetricsF(font).horizontalAdvance(word.toString());
    return vantraWordModel(font).width(word);
}

qreal vantraTextHeight(const QString &text, const TextStyle &style, qreal width, VantraWordWidths widths)
{
    // Also keeps the division by the width below from meeting zero.
    if (text.isEmpty() || width <= 0)
        return 0;
    const QFont font = style.font();
    const QFontMetricsF metrics(font);
    const qreal space = metrics.horizontalAdvance(QLatin1Char(' '));
    VantraWordModel *model = widths == VantraWordWidths::Modelled ? &vantraWordModel(font) : nullptr;
    qint64 lines = 0;
    // Empty paragraphs are kept and count one line each, so a text ending in a line break gets a
    // last empty line.
    for (QStringView paragraph : QStringView(text).tokenize(u'\n')) {
        qint64 paragraphLines = 1;
        qreal used = 0;
        for (QStringView word : paragraph.tokenize(u' ', Qt::SkipEmptyParts)) {
            const qreal advance = model ? model->width(word) : metrics.horizontalAdvance(word.toString());
            if (advance > width) {
                // Broken anywhere: it starts a line of its own and fills whole lines.
                if (used > 0)
                    ++paragraphLines;
                // At width 100, a word of 250 after other words moves to a new line, takes three
                // lines and leaves 50 used on the last.
                const qint64 full = qint64(std::ceil(advance / width));
                paragraphLines += full - 1;
                used = advance - (full - 1) * width;
                continue;
            }
            // The space counts only between words: at width 100 with 60 used and a space of 5, a
            // word of 30 fits at 95, while one of 40 would need 105 and wraps.
            const qreal needed = used > 0 ? used + space + advance : advance;
            if (needed > width) {
                ++paragraphLines;
                used = advance;
            } else {
                used = needed;
            }
        }
        lines += paragraphLines;
    }
    return lines * style.lineSpacing();
}

} // namespace korvath
