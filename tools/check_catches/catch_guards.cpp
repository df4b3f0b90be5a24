#include "catch_guards.h"

#include "cpp_tokens.h"

#include <QDir>
#include <QFile>

#include <optional>

using namespace Qt::StringLiterals;

namespace korvath::tools {

namespace {

using Guard = CatchFinding::Guard;

// A stretch of tokens: [from, to).
struct Span
{
    qsizetype from = 0;
    qsizetype to = 0;
};

class CatchScan
{
public:
    explicit CatchScan(const QString &source) : m_tokens(cppTokens(source)), m_partner(bracketPartners(m_tokens))
    {
        notePointers();
    }

    QList<CatchFinding> findings() const
    {
        QList<CatchFinding> found;
        for (qsizetype i = 0; i + 1 < m_tokens.size(); ++i) {
            if (text(i) == u"try" && text(i + 1) == u"{" && m_partner.at(i + 1) > i + 1)
                checkTry(i, found);
        }
        return found;
    }

private:
    const QString &text(qsizetype index) const { return m_tokens.at(index).text; }
    bool isWord(qsizetype index) const { return m_tokens.at(index).kind == CppToken::Kind::Word; }
    // A bracket's partner when it opens a pair that closes, else -1.
    qsizetype closing(qsizetype index) const
    {
        const qsizetype partner = m_partner.at(index);
        return partner > index ? partner : -1;
    }
    bool opensLambda(qsizetype index) const
    {
        return text(index) == u"{" && closing(index) > 0 && opensLambdaBody(m_tokens, m_partner, index);
    }

    // The QPointers the file makes: those made from `this` (and any named self) stand for the
    // owner's life; the others hold something borrowed, which is no account.
    void notePointers()
    {
        m_owners.append(u"self"_s);
        for (qsizetype i = 0; i + 2 < m_tokens.size(); ++i) {
            if (text(i) != u"QPointer" || text(i + 1) != u"<")
                continue;
            qsizetype at = i + 2;
            int depth = 1;
            for (; at < m_tokens.size() && depth > 0; ++at) {
                if (text(at) == u"<")
                    ++depth;
                else if (text(at) == u">")
                    --depth;
                else if (text(at) == u">>")
                    depth -= 2;
            }
            if (depth != 0 || at >= m_tokens.size() || !isWord(at))
                continue;
            const QString &name = text(at);
            m_pointers.append(name);
            const bool fromThis = at + 2 < m_tokens.size()
                                  && (text(at + 1) == u"(" || text(at + 1) == u"{" || text(at + 1) == u"=")
                                  && text(at + 2) == u"this";
            if (fromThis)
                m_owners.append(name);
        }
    }

    // The terms of the conditions of the ifs and whiles in the span, a lambda's left out.
    QList<Span> conditionTerms(Span span) const
    {
        QList<Span> terms;
        for (qsizetype i = span.from; i < span.to; ++i) {
            if (opensLambda(i)) {
                i = closing(i);
                continue;
            }
            if (text(i) != u"if" && text(i) != u"while")
                continue;
            qsizetype open = i + 1;
            if (open < span.to && text(open) == u"constexpr")
                ++open;
            if (open < span.to && text(open) == u"(" && closing(open) > 0)
                splitTerms({open + 1, closing(open)}, terms);
        }
        return terms;
    }

    // A condition cut at its && and || (and an if's initializer at its ;), each part without
    // its negations and the parentheses around it.
    void splitTerms(Span span, QList<Span> &terms) const
    {
        qsizetype start = span.from;
        for (qsizetype i = span.from; i <= span.to; ++i) {
            if (i < span.to && closing(i) > 0) {
                i = closing(i);
                continue;
            }
            if (i < span.to && text(i) != u"&&" && text(i) != u"||" && text(i) != u";")
                continue;
            qsizetype from = start;
            while (from < i && text(from) == u"!")
                ++from;
            if (from < i && text(from) == u"(" && closing(from) == i - 1)
                splitTerms({from + 1, i - 1}, terms);
            else if (from < i)
                terms.append({from, i});
            start = i + 1;
        }
    }

    std::optional<Guard> guardOf(Span term) const
    {
        const qsizetype length = term.to - term.from;
        if (m_owners.contains(text(term.from))
            && (length == 1 || (length == 5 && text(term.from + 1) == u"." && text(term.from + 2) == u"isNull")))
            return Guard::Lifetime;
        bool account = false;
        bool generation = false;
        for (qsizetype i = term.from; i < term.to; ++i) {
            if (!isWord(i) || m_pointers.contains(text(i)))
                continue;
            const QString &word = text(i);
            const bool called = i + 1 < term.to && text(i + 1) == u"(";
            account = account || word.contains(u"owner"_s, Qt::CaseInsensitive)
                      || word.contains(u"epoch"_s, Qt::CaseInsensitive)
                      || (called && (word == u"holds" || word == u"owns"));
            generation = generation || word.contains(u"generation"_s, Qt::CaseInsensitive)
                         || (called && (word == u"isCurrent" || word == u"active" || word == u"current"));
        }
        if (account)
            return Guard::Account;
        if (generation)
            return Guard::Generation;
        return std::nullopt;
    }

    QString written(Span term) const
    {
        static const QStringList spaced{u"=="_s, u"!="_s, u"<"_s, u">"_s, u"<="_s, u">="_s, u"="_s, u"+"_s, u"-"_s};
        QString words;
        for (qsizetype i = term.from; i < term.to; ++i) {
            const bool apart = i > term.from
                               && ((m_tokens.at(i - 1).kind != CppToken::Kind::Punctuation
                                    && m_tokens.at(i).kind != CppToken::Kind::Punctuation)
                                   || spaced.contains(text(i)) || spaced.contains(text(i - 1)));
            if (apart)
                words += u' ';
            words += text(i);
        }
        return words;
    }

    // The statements of a catch's body, an if without a block or an else read as the statement
    // it guards; none when the body holds more (a block, a loop, an else): such a body is read as
    // doing something.
    std::optional<QList<Span>> plainStatements(Span body) const
    {
        static const QStringList compound{u"else"_s, u"for"_s, u"while"_s, u"do"_s, u"switch"_s, u"try"_s};
        QList<Span> statements;
        qsizetype start = body.from;
        for (qsizetype i = body.from; i < body.to; ++i) {
            if (text(i) == u"{" || compound.contains(text(i)))
                return std::nullopt;
            if (i == start && text(i) == u"if" && i + 1 < body.to && closing(i + 1) > 0) {
                i = closing(i + 1);
                start = i + 1;
            } else if (closing(i) > 0) {
                i = closing(i);
            } else if (text(i) == u";") {
                statements.append({start, i});
                start = i + 1;
            }
        }
        if (start != body.to)
            return std::nullopt;
        return statements;
    }

    bool leaves(Span statement) const
    {
        const QString &first = text(statement.from);
        return first == u"co_return" || first == u"return" || first == u"throw";
    }

    // Into a local: failed = true; error = std::current_exception(); outcome.said = …;
    // read.reset(); alive.rethrowIfGone();
    bool records(Span statement) const
    {
        const qsizetype at = statement.from;
        if (statement.to - at < 2 || !isWord(at) || text(at).startsWith(u"m_"_s) || text(at) == u"this")
            return false;
        if (text(at + 1) == u"=")
            return true;
        return statement.to - at >= 4 && text(at + 1) == u"." && isWord(at + 2)
               && (text(at + 3) == u"=" || text(at + 3) == u"(");
    }

    // The end of the block that holds the token: its closing brace, or the end of the text.
    qsizetype blockEnd(qsizetype index) const
    {
        for (qsizetype i = index - 1; i >= 0; --i) {
            if ((text(i) == u"}" || text(i) == u")" || text(i) == u"]") && m_partner.at(i) >= 0 && m_partner.at(i) < i)
                i = m_partner.at(i);
            else if (text(i) == u"{" && closing(i) > index)
                return closing(i);
        }
        return m_tokens.size();
    }

    void checkTry(qsizetype keyword, QList<CatchFinding> &found) const
    {
        const Span block{keyword + 2, closing(keyword + 1)};
        qsizetype firstWait = -1;
        for (qsizetype i = block.from; i < block.to && firstWait < 0; ++i) {
            if (opensLambda(i))
                i = closing(i);
            else if (text(i) == u"co_await")
                firstWait = i;
        }
        if (firstWait < 0)
            return;
        struct Clause
        {
            qsizetype keyword;
            Span body;
        };
        QList<Clause> clauses;
        qsizetype at = block.to + 1;
        while (at + 1 < m_tokens.size() && text(at) == u"catch" && text(at + 1) == u"(" && closing(at + 1) > 0) {
            const qsizetype open = closing(at + 1) + 1;
            if (open >= m_tokens.size() || text(open) != u"{" || closing(open) < 0)
                break;
            clauses.append(Clause{at, Span{open + 1, closing(open)}});
            at = closing(open) + 1;
        }
        const Span after{at, blockEnd(keyword)};
        // The success path: the try after its first wait, and what follows the try up to its
        // next wait.
        qsizetype nextWait = after.from;
        for (; nextWait < after.to && text(nextWait) != u"co_await"; ++nextWait) {
            if (opensLambda(nextWait))
                nextWait = closing(nextWait);
        }
        std::optional<Span> asked[3];
        for (const Span &term : conditionTerms({firstWait, block.to}) + conditionTerms({after.from, nextWait})) {
            const std::optional<Guard> guard = guardOf(term);
            if (guard && !asked[int(*guard)])
                asked[int(*guard)] = term;
        }
        if (!asked[0] && !asked[1] && !asked[2])
            return;
        for (const Clause &clause : std::as_const(clauses)) {
            const std::optional<QList<Span>> statements = plainStatements(clause.body);
            bool leavesOnly = statements.has_value();
            bool recordsOnly = statements.has_value();
            if (statements) {
                for (const Span &statement : *statements) {
                    leavesOnly = leavesOnly && leaves(statement);
                    recordsOnly = recordsOnly && (leaves(statement) || records(statement));
                }
            }
            if (leavesOnly)
                continue;
            QList<Span> terms = conditionTerms(clause.body);
            if (recordsOnly)
                terms += conditionTerms(after);
            bool has[3] = {false, false, false};
            for (const Span &term : std::as_const(terms)) {
                if (const std::optional<Guard> guard = guardOf(term))
                    has[int(*guard)] = true;
            }
            for (int kind = 0; kind < 3; ++kind) {
                if (asked[kind] && !has[kind])
                    found.append({QString(), m_tokens.at(clause.keyword).line, Guard(kind), written(*asked[kind])});
            }
        }
    }

    QList<CppToken> m_tokens;
    QList<qsizetype> m_partner;
    QStringList m_owners;
    QStringList m_pointers;
};

} // namespace

QString CatchFinding::describe() const
{
    if (line == 0)
        return u"%1: cannot be read"_s.arg(file);
    const QString kind = guard == Guard::Lifetime ? u"owner's life"_s : guard == Guard::Account ? u"account"_s : u"generation"_s;
    return u"%1:%2: the catch path asks no %3 guard; its success path asks %4"_s.arg(file).arg(line).arg(kind, asked);
}

QList<CatchFinding> catchesWithoutGuards(const QString &source)
{
    return CatchScan(source).findings();
}

QList<CatchFinding> checkCatches(const QString &root, const QStringList &paths)
{
    const QDir base(QDir(root).absolutePath());
    QList<CatchFinding> all;
    for (const QString &path : cppSourceFiles(root, paths)) {
        QFile file(base.filePath(path));
        if (!file.open(QIODevice::ReadOnly)) {
            all.append({path, 0, Guard::Account, {}});
            continue;
        }
        for (CatchFinding found : catchesWithoutGuards(QString::fromUtf8(file.readAll()))) {
            found.file = path;
            all.append(found);
        }
    }
    return all;
}

} // namespace korvath::tools
