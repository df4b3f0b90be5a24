#include "number_casts.h"

#include "cpp_tokens.h"

#include <QDir>
#include <QFile>
#include <QSet>

using namespace Qt::StringLiterals;

namespace korvath::tools {

namespace {

// Types are matched by spelling, token by token: std::int64_t is found through int64_t, and a new
// alias is recognised once its name is added here.
const QSet<QString> integerTypes{u"int"_s,      u"long"_s,      u"short"_s,     u"unsigned"_s,  u"signed"_s,   u"char"_s,
                                 u"qint8"_s,    u"qint16"_s,    u"qint32"_s,    u"qint64"_s,    u"quint8"_s,   u"quint16"_s,
                                 u"quint32"_s,  u"quint64"_s,   u"qlonglong"_s, u"qulonglong"_s, u"qsizetype"_s, u"qintptr"_s,
                                 u"quintptr"_s, u"uint"_s,      u"ushort"_s,    u"ulong"_s,     u"uchar"_s,    u"size_t"_s,
                                 u"ssize_t"_s,  u"ptrdiff_t"_s, u"intmax_t"_s,  u"uintmax_t"_s, u"int8_t"_s,   u"int16_t"_s,
                                 u"int32_t"_s,  u"int64_t"_s,   u"uint8_t"_s,   u"uint16_t"_s,  u"uint32_t"_s, u"uint64_t"_s,
                                 u"char16_t"_s, u"char32_t"_s,  u"wchar_t"_s};
// Words that may stand with an integer type inside a cast's parentheses or angle brackets.
const QSet<QString> typeWords{u"const"_s, u"volatile"_s, u"std"_s, u"::"_s};
// These return integers, so the call itself is the conversion. std::trunc returns a double and
// therefore has no place here.
const QSet<QString> roundings{u"qRound"_s, u"qRound64"_s, u"qFloor"_s, u"qCeil"_s,
                              u"lround"_s, u"llround"_s,  u"lrint"_s,  u"llrint"_s};
// The types of a name that holds a double taken from outside.
const QSet<QString> doubleTypes{u"double"_s, u"auto"_s, u"qreal"_s, u"float"_s};

// One object serves one text and one call of findings(), which changes m_doubles as it goes; a
// fresh scan keeps the names of one file out of the next.
class NumberCastScan
{
public:
    explicit NumberCastScan(const QString &source) : m_tokens(cppTokens(source)), m_partners(bracketPartners(m_tokens)) {}

    QList<NumberCastFinding> findings()
    {
        QList<NumberCastFinding> found;
        int depth = 0;
        for (qsizetype i = 0; i < m_tokens.size(); ++i) {
            const QString &token = text(i);
            if (token == u"{") {
                ++depth;
            } else if (token == u"}") {
                --depth;
                // A name declared at depth 2 goes when a closing brace brings depth down to 1, so
                // a later block may reuse it for something else.
                m_doubles.removeIf([depth](const Tracked &tracked) { return tracked.depth > depth; });
            }
            trackDouble(i, depth);
            const auto [target, from, to] = conversionAt(i);
            if (target.isEmpty())
                continue;
            if (const QString source = sourceIn(from, to); !source.isEmpty())
                found.append({{}, m_tokens.at(i).line, target, source});
        }
        return found;
    }

private:
    struct Tracked
    {
        QString name;
        // The brace depth at the declaration, compared in findings() when a block closes.
        int depth = 0;
    };
    struct Conversion
    {
        QString target; // empty: none at this token
        qsizetype from = 0; // its operand's tokens
        qsizetype to = 0;
    };

    QString text(qsizetype index) const
    {
        // Outside the list this gives an empty text, so callers can look at neighbours such as
        // index - 1 without their own bounds checks.
        return index >= 0 && index < m_tokens.size() ? m_tokens.at(index).text : QString();
    }
    bool isWord(qsizetype index) const
    {
        return index >= 0 && index < m_tokens.size() && m_tokens.at(index).kind == CppToken::Kind::Word;
    }
    qsizetype partner(qsizetype index) const
    {
        // The -1 makes any range that ends here empty, and callers that step over brackets test
        // that the partner lies ahead before they jump.
        return index >= 0 && index < m_partners.size() ? m_partners.at(index) : -1;
    }
    // A member of something else: x.int_ is no cast.
    bool member(qsizetype index) const
    {
        const QString before = text(index - 1);
        return before == u"." || before == u"->";
    }

    // What a double comes from in the tokens from `from` to `to`: "toDouble()", a double's name,
    // or nothing.
    QString sourceIn(qsizetype from, qsizetype to) const
    {
        // The range excludes `to`. A reversed range, such as one ending at -1, finds nothing.
        for (qsizetype i = from; i < to; ++i) {
            if (!isWord(i))
                continue;
            if (member(i)) {
                if (text(i) == u"toDouble" && text(i + 1) == u"(")
                    return u"toDouble()"_s;
                continue;
            }
            // A qualified name belongs to another scope, so it is not taken for a tracked local of
            // the same spelling.
            if (text(i - 1) == u"::")
                continue;
            for (const Tracked &tracked : m_doubles) {
                if (tracked.name == text(i))
                    return tracked.name;
            }
        }
        return {};
    }

    // `double name = …` (or auto, or braces) whose initialiser holds a double from outside.
    void trackDouble(qsizetype at, int depth)
    {
        if (!doubleTypes.contains(text(at)) || !isWord(at + 1) || member(at))
            return;
        const QString opener = text(at + 2);
        qsizetype from = at + 3;
        qsizetype to = -1;
        if (opener == u"=") {
            to = from;
            while (to < m_tokens.size() && text(to) != u";" && text(to) != u",") {
                const qsizetype closing = partner(to);
                to = closing > to ? closing + 1 : to + 1;
            }
        } else if (opener == u"(" || opener == u"{") {
            to = partner(at + 2);
        }
        // `to` is still -1 for a declaration without an initialiser, such as a parameter, and
        // equals `from` for empty braces; neither is tracked.
        if (to > from && !sourceIn(from, to).isEmpty())
            m_doubles.append({text(at + 1), depth});
    }

    // The end of the unary expression from `from`: its prefix operators, then names, members,
    // calls and subscripts.
    qsizetype unaryEnd(qsizetype from) const
    {
        qsizetype at = from;
        while (text(at) == u"-" || text(at) == u"+" || text(at) == u"!" || text(at) == u"~" || text(at) == u"*"
               || text(at) == u"&")
            ++at;
        // A parenthesised operand is taken up to its closing bracket, so (int)(a + b) covers both
        // names.
        if (text(at) == u"(") {
            const qsizetype closing = partner(at);
            return closing > at ? closing + 1 : at + 1;
        }
        while (at < m_tokens.size()) {
            if (isWord(at) || m_tokens.at(at).kind == CppToken::Kind::Number || text(at) == u"::" || text(at) == u"."
                || text(at) == u"->") {
                ++at;
            } else if ((text(at) == u"(" || text(at) == u"[") && partner(at) > at) {
                at = partner(at) + 1;
            } else {
                break;
            }
        }
        return at;
    }

    // Whether the tokens from `from` to `to` name an integer type (`const std::int64_t`).
    bool integerType(qsizetype from, qsizetype to) const
    {
        // Each token must be an integer type or one of typeWords, and at least one must be a type.
        // unsigned long passes; int * and an empty range do not.
        bool integer = false;
        for (qsizetype i = from; i < to; ++i) {
            if (integerTypes.contains(text(i)))
                integer = true;
            else if (!typeWords.contains(text(i)))
                return false;
        }
        return integer;
    }

    // Reports a conversion by its form alone and leaves the operand to sourceIn, so int(3) is
    // recognised here yet gives no finding.
    Conversion conversionAt(qsizetype at) const
    {
        const QString word = text(at);
        if (!isWord(at) && word != u"(")
            return {};
        // static_cast<T>(operand)
        if (word == u"static_cast" && text(at + 1) == u"<") {
            qsizetype close = at + 2;
            while (close < m_tokens.size() && text(close) != u">" && text(close) != u";")
                ++close;
            // The label keeps just the last token of the type: static_cast<const std::int64_t>(x)
            // is shown as static_cast<int64_t>. The operand starts two tokens after the angle
            // bracket, past the opening parenthesis.
            if (text(close) == u">" && text(close + 1) == u"(" && integerType(at + 2, close))
                return {u"static_cast<%1>"_s.arg(text(close - 1)), close + 2, partner(close + 1)};
            return {};
        }
        // (T) operand
        if (word == u"(") {
            const qsizetype close = partner(at);
            if (close > at + 1 && integerType(at + 1, close) && !isWord(at - 1) && text(at - 1) != u">") {
                const qsizetype end = unaryEnd(close + 1);
                if (end > close + 1)
                    return {u"(%1)"_s.arg(text(close - 1)), close + 1, end};
            }
            return {};
        }
        // operator int() declares a conversion function and converts nothing at this point.
        if (member(at) || text(at + 1) != u"(" || text(at - 1) == u"operator")
            return {};
        // T(operand), std::lround(operand)…
        if (integerTypes.contains(word) || roundings.contains(word))
            return {word, at + 2, partner(at + 1)};
        return {};
    }

    // Must stay ahead of m_partners: members are initialised in the order of declaration, and the
    // constructor computes the partners from these tokens.
    QList<CppToken> m_tokens;
    QList<qsizetype> m_partners;
    QList<Tracked> m_doubles;
};

} // namespace

QString NumberCastFinding::describe() const
{
    // Lines in a scanned text come from its tokens; 0 is set by checkNumberCasts when opening
    // fails.
    if (line == 0)
        return u"%1: cannot be read"_s.arg(file);
    return u"%1:%2: %3 of a double from %4; read the number with a bounded reader (jsonIntegerPartWithin and its kin)"_s
        .arg(file)
        .arg(line)
        .arg(target, source);
}

QList<NumberCastFinding> numberCasts(const QString &source)
{
    return NumberCastScan(source).findings();
}

QList<NumberCastFinding> checkNumberCasts(const QString &root, const QStringList &readers, const QStringList &paths)
{
    const QDir base(QDir(root).absolutePath());
    QSet<QString> exempt;
    // Cleaned here and again at the lookup, so ./a/b.cpp and a/b.cpp name the same reader.
    for (const QString &reader : readers)
        exempt.insert(QDir::cleanPath(reader));
    QList<NumberCastFinding> all;
    for (const QString &path : cppSourceFiles(root, paths)) {
        if (exempt.contains(QDir::cleanPath(path)))
            continue;
        QFile file(base.filePath(path));
        if (!file.open(QIODevice::ReadOnly)) {
            // An unreadable file becomes a finding of its own, so the result is not empty and the
            // tool does not report success.
            all.append({path, 0, {}, {}});
            continue;
        }
        // Taken by value because the path is written into each finding before it is stored.
        for (NumberCastFinding found : numberCasts(QString::fromUtf8(file.readAll()))) {
            found.file = path;
            all.append(found);
        }
    }
    return all;
}

} // namespace korvath::tools
