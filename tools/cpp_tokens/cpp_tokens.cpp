#include "cpp_tokens.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace korvath::tools {

bool isIdentifierStart(QChar c)
{
    return c == u'_' || (c.unicode() < 128 && c.isLetter());
}

namespace {

bool isIdentifierPart(QChar c)
{
    return isIdentifierStart(c) || (c.unicode() < 128 && c.isDigit());
}

// Longest first, so that "<<=" is not read as "<<" and "=".
constexpr std::array punctuators{"<=>", "<<=", ">>=", "->*", "...", "::", "->", "==", "!=", "<=", ">=", "&&",
                                 "||",  "+=",  "-=",  "*=",  "/=",  "%=", "&=", "|=", "^=", "<<", ">>", "++",
                                 "--",  ".*",  "##"};

class Lexer
{
public:
    explicit Lexer(const QString &source) : m_source(source) {}

    QList<CppToken> tokens()
    {
        QList<CppToken> tokens;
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
                CppToken token;
                token.line = m_line;
                readToken(token);
                tokens.append(token);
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

    // A quoted literal from its opening quote; an unclosed one ends with its line. Returns
    // what stands between the quotes.
    QString readQuoted(QChar quote)
    {
        const qsizetype start = ++m_at;
        while (m_at < m_source.size()) {
            const QChar c = m_source.at(m_at);
            if (c == u'\\') {
                if (peek(1) == u'\n')
                    ++m_line;
                m_at += 2;
            } else if (c == quote) {
                ++m_at;
                return m_source.mid(start, m_at - 1 - start);
            } else if (c == u'\n') {
                break;
            } else {
                ++m_at;
            }
        }
        return m_source.mid(start, std::min(m_at, m_source.size()) - start);
    }

    // R"delimiter( ... )delimiter" from its opening quote; returns what stands inside.
    QString readRaw()
    {
        const qsizetype open = m_source.indexOf(u'(', m_at);
        if (open < 0) {
            m_at = m_source.size();
            return QString();
        }
        const QString close = u')' + m_source.mid(m_at + 1, open - m_at - 1) + u'"';
        const qsizetype found = m_source.indexOf(close, open + 1);
        const qsizetype inside = found < 0 ? m_source.size() : found;
        const qsizetype end = found < 0 ? m_source.size() : found + close.size();
        m_line += int(QStringView(m_source).mid(m_at, end - m_at).count(u'\n'));
        m_at = end;
        return m_source.mid(open + 1, inside - open - 1);
    }

    // A user-defined suffix written right after a literal.
    QString readSuffix()
    {
        const qsizetype start = m_at;
        if (m_at < m_source.size() && isIdentifierStart(m_source.at(m_at))) {
            while (m_at < m_source.size() && isIdentifierPart(m_source.at(m_at)))
                ++m_at;
        }
        return m_source.mid(start, m_at - start);
    }

    void readLiteral(CppToken &token, QChar quote, bool raw)
    {
        token.kind = quote == u'"' ? CppToken::Kind::String : CppToken::Kind::Character;
        token.text = quote == u'"' ? u"\"\""_s : u"''"_s;
        token.raw = raw;
        token.value = raw ? readRaw() : readQuoted(quote);
        token.suffix = readSuffix();
    }

    void readToken(CppToken &token)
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
                readLiteral(token, u'"', true);
                return;
            }
            if ((next == u'"' || next == u'\'') && prefixes.contains(word)) {
                readLiteral(token, next, false);
                return;
            }
            token.kind = CppToken::Kind::Word;
            token.text = word;
            return;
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
            token.kind = CppToken::Kind::Number;
            token.text = u"0"_s;
            return;
        }
        if (c == u'"' || c == u'\'') {
            readLiteral(token, c, false);
            return;
        }
        token.kind = CppToken::Kind::Punctuation;
        for (const char *punctuator : punctuators) {
            const QLatin1String text(punctuator);
            if (QStringView(m_source).mid(m_at, text.size()) == text) {
                m_at += text.size();
                token.text = text;
                return;
            }
        }
        ++m_at;
        token.text = QString(c);
    }

    const QString &m_source;
    qsizetype m_at = 0;
    int m_line = 1;
};

} // namespace

QList<CppToken> cppTokens(const QString &source)
{
    return Lexer(source).tokens();
}

namespace {

bool isOpeningBracket(const QString &text)
{
    return text == u"(" || text == u"[" || text == u"{";
}

bool isClosingBracket(const QString &text)
{
    return text == u")" || text == u"]" || text == u"}";
}

// A [ that starts a lambda rather than a subscript: nothing that could be subscripted stands
// before it.
bool isLambdaIntroducer(const QList<CppToken> &tokens, qsizetype open)
{
    if (open == 0)
        return true;
    const QString &before = tokens.at(open - 1).text;
    return !(isIdentifierStart(before.at(0)) || before.at(0).isDigit() || before == u")" || before == u"]"
             || before == u"\"\""_s)
           || before == u"return" || before == u"co_return" || before == u"co_await" || before == u"co_yield";
}

bool isTypeToken(const QString &token)
{
    return isIdentifierStart(token.at(0)) || token == u"::" || token == u"<" || token == u">" || token == u"*"
           || token == u"&" || token == u"&&" || token == u">>";
}

} // namespace

QList<qsizetype> bracketPartners(const QList<CppToken> &tokens)
{
    QList<qsizetype> partner(tokens.size(), -1);
    QList<qsizetype> open;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString &text = tokens.at(i).text;
        if (isOpeningBracket(text)) {
            open.append(i);
        } else if (isClosingBracket(text) && !open.isEmpty()) {
            const QChar wanted = text == u")" ? u'(' : text == u"]" ? u'[' : u'{';
            if (tokens.at(open.last()).text.at(0) != wanted)
                continue;
            partner[i] = open.last();
            partner[open.takeLast()] = i;
        }
    }
    return partner;
}

bool opensLambdaBody(const QList<CppToken> &tokens, const QList<qsizetype> &partners, qsizetype brace)
{
    const auto text = [&tokens](qsizetype index) -> const QString & { return tokens.at(index).text; };
    qsizetype at = brace - 1;
    // A trailing return type: back over its words to the arrow, if there is one.
    qsizetype arrow = at;
    while (arrow >= 0 && isTypeToken(text(arrow)))
        --arrow;
    if (arrow >= 0 && arrow < at && text(arrow) == u"->")
        at = arrow - 1;
    static const QStringList specifiers{u"mutable"_s, u"constexpr"_s, u"consteval"_s, u"noexcept"_s, u"static"_s};
    while (at >= 0) {
        if (specifiers.contains(text(at)))
            --at;
        else if (text(at) == u")" && partners.at(at) > 0 && text(partners.at(at) - 1) == u"noexcept")
            at = partners.at(at) - 2;
        else
            break;
    }
    if (at >= 0 && text(at) == u")" && partners.at(at) >= 0)
        at = partners.at(at) - 1;
    return at >= 0 && text(at) == u"]" && partners.at(at) >= 0 && isLambdaIntroducer(tokens, partners.at(at));
}

QStringList cppSourceFiles(const QString &root, const QStringList &paths)
{
    QDir base(root);
    base.makeAbsolute();
    QStringList files;
    for (const QString &path : paths) {
        const QString full = base.filePath(path);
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
    return files;
}

} // namespace korvath::tools
