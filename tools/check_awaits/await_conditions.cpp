#include "await_conditions.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace korvath::tools {

namespace {

struct Token
{
    QString text; // literals read as one placeholder token
    int line = 0;
};

bool isIdentifierStart(QChar c)
{
    return c == u'_' || (c.unicode() < 128 && c.isLetter());
}

bool isIdentifierPart(QChar c)
{
    return isIdentifierStart(c) || (c.unicode() < 128 && c.isDigit());
}

// Longest first, so that "<<=" is not read as "<<" and "=".
constexpr std::array punctuators{"<=>", "<<=", ">>=", "->*", "...", "::", "->", "==", "!=", "<=", ">=", "&&",
                                 "||",  "+=",  "-=",  "*=",  "/=",  "%=", "&=", "|=", "^=", "<<", ">>", "++",
                                 "--",  ".*",  "##"};

// The code of a source text as tokens, each with its line: comments go, and a string or
// character literal (a raw one included) becomes one placeholder token. Preprocessor lines
// stay: a macro that awaits in a condition does so wherever it is used.
class Lexer
{
public:
    explicit Lexer(const QString &source) : m_source(source) {}

    QList<Token> tokens()
    {
        QList<Token> tokens;
        while (m_at < m_source.size()) {
            const QChar c = m_source.at(m_at);
            if (c == u'\n') {
                ++m_line;
                ++m_at;
            } else if (c.isSpace()) {
                ++m_at;
            } else if (c == u'\\' && peek(1) == u'\n') {
                m_at += 2;
                ++m_line;
            } else if (c == u'/' && peek(1) == u'/') {
                while (m_at < m_source.size() && m_source.at(m_at) != u'\n')
                    ++m_at;
            } else if (c == u'/' && peek(1) == u'*') {
                skipBlockComment();
            } else {
                const int line = m_line;
                tokens.append({readToken(), line});
            }
        }
        return tokens;
    }

private:
    QChar peek(qsizetype ahead) const
    {
        return m_at + ahead < m_source.size() ? m_source.at(m_at + ahead) : QChar();
    }

    void skipBlockComment()
    {
        m_at += 2;
        while (m_at < m_source.size() && !(m_source.at(m_at) == u'*' && peek(1) == u'/')) {
            if (m_source.at(m_at) == u'\n')
                ++m_line;
            ++m_at;
        }
        m_at += 2;
    }

    // A quoted literal from its opening quote; an unclosed one ends with its line.
    void skipQuoted(QChar quote)
    {
        ++m_at;
        while (m_at < m_source.size()) {
            const QChar c = m_source.at(m_at);
            if (c == u'\\') {
                if (peek(1) == u'\n')
                    ++m_line;
                m_at += 2;
            } else if (c == quote) {
                ++m_at;
                return;
            } else if (c == u'\n') {
                return;
            } else {
                ++m_at;
            }
        }
    }

    // R"delimiter( ... )delimiter" from its opening quote.
    void skipRaw()
    {
        const qsizetype open = m_source.indexOf(u'(', m_at);
        if (open < 0) {
            m_at = m_source.size();
            return;
        }
        const QString close = u')' + m_source.mid(m_at + 1, open - m_at - 1) + u'"';
        qsizetype end = m_source.indexOf(close, open + 1);
        end = end < 0 ? m_source.size() : end + close.size();
        m_line += int(QStringView(m_source).mid(m_at, end - m_at).count(u'\n'));
        m_at = end;
    }

    QString readToken()
    {
        const QChar c = m_source.at(m_at);
        if (isIdentifierStart(c)) {
            const qsizetype start = m_at;
            while (m_at < m_source.size() && isIdentifierPart(m_source.at(m_at)))
                ++m_at;
            const QString word = m_source.mid(start, m_at - start);
            const QChar next = m_at < m_source.size() ? m_source.at(m_at) : QChar();
            static const QStringList rawPrefixes{u"R"_s, u"u8R"_s, u"uR"_s, u"UR"_s, u"LR"_s};
            static const QStringList prefixes{u"u8"_s, u"u"_s, u"U"_s, u"L"_s};
            if (next == u'"' && rawPrefixes.contains(word)) {
                skipRaw();
                return u"\"\""_s;
            }
            if ((next == u'"' || next == u'\'') && prefixes.contains(word)) {
                skipQuoted(next);
                return next == u'"' ? u"\"\""_s : u"''"_s;
            }
            return word;
        }
        if (c.isDigit() || (c == u'.' && peek(1).isDigit())) {
            // Digit separators and exponent signs belong to the number.
            ++m_at;
            while (m_at < m_source.size()) {
                const QChar d = m_source.at(m_at);
                const QChar before = m_source.at(m_at - 1);
                const bool sign = (d == u'+' || d == u'-') && QStringLiteral("eEpP").contains(before);
                if (!isIdentifierPart(d) && d != u'.' && d != u'\'' && !sign)
                    break;
                ++m_at;
            }
            return u"0"_s;
        }
        if (c == u'"' || c == u'\'') {
            skipQuoted(c);
            return c == u'"' ? u"\"\""_s : u"''"_s;
        }
        for (const char *punctuator : punctuators) {
            const QLatin1String text(punctuator);
            if (QStringView(m_source).mid(m_at, text.size()) == text) {
                m_at += text.size();
                return text;
            }
        }
        ++m_at;
        return QString(c);
    }

    const QString &m_source;
    qsizetype m_at = 0;
    int m_line = 1;
};

bool isOpener(const QString &text)
{
    return text == u"(" || text == u"[" || text == u"{";
}

bool isCloser(const QString &text)
{
    return text == u")" || text == u"]" || text == u"}";
}

// For every bracket, the index of its partner, or -1 when it has none (an unbalanced
// preprocessor branch, say).
QList<qsizetype> partners(const QList<Token> &tokens)
{
    QList<qsizetype> partner(tokens.size(), -1);
    QList<qsizetype> open;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString &text = tokens.at(i).text;
        if (isOpener(text)) {
            open.append(i);
        } else if (isCloser(text) && !open.isEmpty()) {
            const QChar wanted = text == u")" ? u'(' : text == u"]" ? u'[' : u'{';
            if (tokens.at(open.last()).text.at(0) != wanted)
                continue;
            partner[i] = open.last();
            partner[open.takeLast()] = i;
        }
    }
    return partner;
}

class Finder
{
public:
    explicit Finder(const QString &source) : m_tokens(Lexer(source).tokens()), m_partner(partners(m_tokens))
    {
        m_place.resize(m_tokens.size());
    }

    QList<AwaitFinding> findInConditions()
    {
        // Conditions first: a ?: inside one is still named by its statement.
        for (qsizetype i = 0; i < m_tokens.size(); ++i)
            markCondition(i);
        for (qsizetype i = 0; i < m_tokens.size(); ++i) {
            if (m_tokens.at(i).text == u"?")
                markConditional(i);
        }
        QList<AwaitFinding> found;
        for (qsizetype i = 0; i < m_tokens.size(); ++i) {
            if (!m_place.at(i).isEmpty())
                found.append({QString(), m_tokens.at(i).line, AwaitFinding::Kind::InCondition, m_place.at(i)});
        }
        return found;
    }

    QList<AwaitFinding> findBracedTemporaries()
    {
        QList<qsizetype> braces;
        for (qsizetype i = 0; i < m_tokens.size(); ++i) {
            if (text(i) == u"co_await")
                collectBraces(i, braces);
        }
        std::sort(braces.begin(), braces.end());
        braces.erase(std::unique(braces.begin(), braces.end()), braces.end());
        QList<AwaitFinding> found;
        for (qsizetype brace : std::as_const(braces))
            found.append({QString(), m_tokens.at(brace).line, AwaitFinding::Kind::BracedTemporary, QString()});
        return found;
    }

private:
    const QString &text(qsizetype index) const { return m_tokens.at(index).text; }

    // The opening braces of the temporaries in the expression of the co_await at `await`: on to
    // the end of its statement or argument, or to the bracket that encloses it.
    void collectBraces(qsizetype await, QList<qsizetype> &braces) const
    {
        int depth = 0;
        for (qsizetype i = await + 1; i < m_tokens.size(); ++i) {
            const QString &token = text(i);
            if (token == u"{") {
                if (m_partner.at(i) < i)
                    return;
                if (!isLambdaBody(i))
                    braces.append(i);
                i = m_partner.at(i);
            } else if (token == u"(" || token == u"[") {
                ++depth;
            } else if (isCloser(token)) {
                if (depth == 0)
                    return;
                --depth;
            } else if (depth == 0 && (token == u";" || token == u",")) {
                return;
            }
        }
    }

    // Whether the brace opens a lambda's body: [captures] {, or [captures](parameters) with
    // perhaps specifiers and a trailing return type before it.
    bool isLambdaBody(qsizetype brace) const
    {
        qsizetype at = brace - 1;
        // A trailing return type: back over its words to the arrow, if there is one.
        qsizetype arrow = at;
        while (arrow >= 0 && isTypeToken(text(arrow)))
            --arrow;
        if (arrow >= 0 && arrow < at && text(arrow) == u"->")
            at = arrow - 1;
        static const QStringList specifiers{u"mutable"_s, u"constexpr"_s, u"consteval"_s, u"noexcept"_s,
                                            u"static"_s};
        while (at >= 0) {
            if (specifiers.contains(text(at)))
                --at;
            else if (text(at) == u")" && m_partner.at(at) > 0 && text(m_partner.at(at) - 1) == u"noexcept")
                at = m_partner.at(at) - 2;
            else
                break;
        }
        if (at >= 0 && text(at) == u")" && m_partner.at(at) >= 0)
            at = m_partner.at(at) - 1;
        return at >= 0 && text(at) == u"]" && m_partner.at(at) >= 0 && isLambdaIntroducer(m_partner.at(at));
    }

    // A [ that starts a lambda rather than a subscript: nothing that could be subscripted
    // stands before it.
    bool isLambdaIntroducer(qsizetype open) const
    {
        if (open == 0)
            return true;
        const QString &before = text(open - 1);
        return !(isIdentifierStart(before.at(0)) || before.at(0).isDigit() || before == u")" || before == u"]"
                 || before == u"\"\""_s)
               || before == u"return" || before == u"co_return" || before == u"co_await" || before == u"co_yield";
    }

    static bool isTypeToken(const QString &token)
    {
        return isIdentifierStart(token.at(0)) || token == u"::" || token == u"<" || token == u">" || token == u"*"
               || token == u"&" || token == u"&&" || token == u">>";
    }

    void mark(qsizetype from, qsizetype to, const QString &place)
    {
        for (qsizetype i = from; i <= to; ++i) {
            if (text(i) == u"co_await" && m_place.at(i).isEmpty())
                m_place[i] = place;
        }
    }

    void markCondition(qsizetype keyword)
    {
        static const QStringList keywords{u"if"_s, u"while"_s, u"switch"_s, u"for"_s};
        const QString &word = text(keyword);
        if (!keywords.contains(word))
            return;
        qsizetype open = keyword + 1;
        if (open < m_tokens.size() && text(open) == u"constexpr")
            ++open;
        if (open >= m_tokens.size() || text(open) != u"(" || m_partner.at(open) < 0)
            return;
        const qsizetype close = m_partner.at(open);
        if (word != u"for") {
            mark(open + 1, close - 1, (word == u"if" ? u"an "_s : u"a "_s) + word + u" condition"_s);
            return;
        }
        // for (init; condition; step): only the condition. A range for has no condition.
        QList<qsizetype> semicolons;
        for (qsizetype i = open + 1; i < close; ++i) {
            if (isOpener(text(i)) && m_partner.at(i) > i)
                i = m_partner.at(i);
            else if (text(i) == u";")
                semicolons.append(i);
        }
        if (semicolons.size() == 2)
            mark(semicolons.at(0) + 1, semicolons.at(1) - 1, u"a for condition"_s);
    }

    // The whole of the ?: whose question mark this is: back to where its condition starts,
    // on past its colon to where the second branch ends.
    void markConditional(qsizetype question)
    {
        static const QStringList startsBefore{
            u";"_s,  u","_s,  u"{"_s,  u"}"_s,  u"("_s,  u"["_s,   u"?"_s,   u":"_s,      u"="_s,
            u"+="_s, u"-="_s, u"*="_s, u"/="_s, u"%="_s, u"&="_s,  u"|="_s,  u"^="_s,     u"<<="_s,
            u">>="_s, u"return"_s, u"co_return"_s, u"co_yield"_s, u"throw"_s, u"case"_s, u"else"_s, u"do"_s};
        qsizetype first = question - 1;
        while (first >= 0) {
            if ((text(first) == u")" || text(first) == u"]") && m_partner.at(first) >= 0)
                first = m_partner.at(first) - 1;
            else if (startsBefore.contains(text(first)))
                break;
            else
                --first;
        }
        int open = 1; // question marks still waiting for their colon
        qsizetype last = question + 1;
        for (; last < m_tokens.size(); ++last) {
            const QString &token = text(last);
            if (isOpener(token) && m_partner.at(last) > last) {
                last = m_partner.at(last);
            } else if (token == u"?") {
                ++open;
            } else if (token == u":") {
                if (open == 0)
                    break; // an enclosing ?:'s colon
                --open;
            } else if (token == u";" || token == u"," || isCloser(token) || isOpener(token)) {
                break;
            }
        }
        mark(first + 1, last - 1, u"a ?: expression"_s);
    }

    QList<Token> m_tokens;
    QList<qsizetype> m_partner;
    QStringList m_place;
};

} // namespace

QString AwaitFinding::describe() const
{
    if (line == 0)
        return QStringLiteral("%1: cannot be read").arg(file);
    if (kind == Kind::BracedTemporary)
        return QStringLiteral("%1:%2: braced temporary inside a co_await expression; name it before the await")
            .arg(file)
            .arg(line);
    return QStringLiteral("%1:%2: co_await inside %3; await into a value first").arg(file).arg(line).arg(place);
}

QList<AwaitFinding> awaitsInConditions(const QString &source)
{
    return Finder(source).findInConditions();
}

QList<AwaitFinding> bracedTemporariesInAwaits(const QString &source)
{
    return Finder(source).findBracedTemporaries();
}

QList<AwaitFinding> checkAwaits(const QString &root, const QStringList &paths, AwaitCheck check)
{
    QDir base(root);
    base.makeAbsolute();
    QStringList files;
    for (const QString &path : paths) {
        const QString full = base.filePath(path);
        // A path that names no folder is read as a file: one that is not there is reported.
        if (!QFileInfo(full).isDir()) {
            files.append(base.relativeFilePath(full));
            continue;
        }
        QDirIterator found(full, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (found.hasNext())
            files.append(base.relativeFilePath(found.next()));
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    QList<AwaitFinding> all;
    for (const QString &path : std::as_const(files)) {
        QFile file(base.filePath(path));
        if (!file.open(QIODevice::ReadOnly)) {
            all.append({path, 0, AwaitFinding::Kind::InCondition, {}});
            continue;
        }
        const QString source = QString::fromUtf8(file.readAll());
        const QList<AwaitFinding> findings = check == AwaitCheck::Conditions ? awaitsInConditions(source)
                                                                             : bracedTemporariesInAwaits(source);
        for (AwaitFinding found : findings) {
            found.file = path;
            all.append(found);
        }
    }
    return all;
}

} // namespace korvath::tools
