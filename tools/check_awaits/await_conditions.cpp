#include "await_conditions.h"

#include "cpp_tokens.h"

#include <QDir>
#include <QFile>

#include <algorithm>


using namespace Qt::StringLiterals;

namespace korvath::tools {

namespace {

bool isOpener(const QString &text)
{
    return text == u"(" || text == u"[" || text == u"{";
}

bool isCloser(const QString &text)
{
    return text == u")" || text == u"]" || text == u"}";
}

class Finder
{
public:
    explicit Finder(const QString &source) : m_tokens(cppTokens(source)), m_partner(bracketPartners(m_tokens))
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
                if (!opensLambdaBody(m_tokens, m_partner, i))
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

    QList<CppToken> m_tokens;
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
    const QDir base(QDir(root).absolutePath());
    const QStringList files = cppSourceFiles(root, paths);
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
