#include "endpoint_rules.h"

#include "cpp_tokens.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvath::tools {

namespace {

// "Area/Action", then any "/segment" or "/{slot}".
const QRegularExpression actionForm(u"^[A-Z][A-Za-z0-9]*/[A-Z][A-Za-z0-9]*(/([A-Za-z0-9]+|\\{[A-Za-z0-9]+\\}))*$"_s);
// The same in any case, for the actions of a described area ("post/getPostList").
const QRegularExpression anyCaseActionForm(u"^[A-Za-z][A-Za-z0-9]*/[A-Za-z][A-Za-z0-9]*(/([A-Za-z0-9]+|\\{[A-Za-z0-9]+\\}))*$"_s);
const QRegularExpression prefixForm(u"(^|/)api/"_s, QRegularExpression::CaseInsensitiveOption);

// What may stand between two literals that still make one text: a "+", an append, a string
// type or maker around a literal.
const QSet<QString> joiners{u"+"_s,       u"+="_s,          u"("_s,          u")"_s,           u"::"_s,
                            u"."_s,       u"->"_s,          u"<<"_s,         u"QString"_s,     u"QStringLiteral"_s,
                            u"QLatin1String"_s, u"QLatin1StringView"_s, u"QStringView"_s, u"QLatin1Char"_s,
                            u"QChar"_s,   u"QByteArray"_s,  u"QByteArrayLiteral"_s, u"QByteArrayView"_s,
                            u"std"_s,     u"string"_s,      u"string_view"_s, u"u16string"_s,  u"wstring"_s,
                            u"fromLatin1"_s, u"fromUtf8"_s, u"fromUtf16"_s,  u"fromStdString"_s, u"append"_s};

// The words before a call that make no variable of it.
const QSet<QString> notDeclaring{u"return"_s, u"co_return"_s, u"co_await"_s, u"co_yield"_s, u"throw"_s, u"else"_s,
                                 u"case"_s,   u"new"_s,       u"delete"_s,   u"if"_s,       u"while"_s, u"for"_s,
                                 u"switch"_s, u"sizeof"_s,    u"do"_s};

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c.toLower() >= u'a' && c.toLower() <= u'f');
}

// A literal's characters as the compiler reads them: its escapes decoded; a raw literal's as
// they are written. An escape that names no character (\q) stands for the character after it.
QString decoded(const CppToken &token)
{
    if (token.raw)
        return token.value;
    const QString &value = token.value;
    QString text;
    for (qsizetype at = 0; at < value.size(); ++at) {
        const QChar c = value.at(at);
        if (c != u'\\' || at + 1 >= value.size()) {
            text.append(c);
            continue;
        }
        const QChar e = value.at(++at);
        auto number = [&](qsizetype start, qsizetype most, int base, auto accepts) {
            qsizetype end = start;
            while (end < value.size() && end - start < most && accepts(value.at(end)))
                ++end;
            bool ok = false;
            const uint code = value.mid(start, end - start).toUInt(&ok, base);
            at = end - 1;
            if (ok)
                text.append(QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1));
        };
        if (e == u'x') {
            number(at + 1, value.size(), 16, isHex);
        } else if (e == u'u' || e == u'U') {
            number(at + 1, e == u'u' ? 4 : 8, 16, isHex);
        } else if (e >= u'0' && e <= u'7') {
            number(at, 3, 8, [](QChar d) { return d >= u'0' && d <= u'7'; });
        } else {
            static const QHash<QChar, QChar> simple{{u'n', u'\n'}, {u't', u'\t'}, {u'r', u'\r'}, {u'a', u'\a'},
                                                    {u'b', u'\b'}, {u'f', u'\f'}, {u'v', u'\v'}};
            text.append(simple.value(e, e));
        }
    }
    return text;
}

// A slash that joins pieces of a path: one not spaced out on both sides ("a / b" is prose).
bool holdsPathSlash(const QString &text)
{
    for (qsizetype at = text.indexOf(u'/'); at >= 0; at = text.indexOf(u'/', at + 1)) {
        const bool spaceBefore = at > 0 && text.at(at - 1).isSpace();
        const bool spaceAfter = at + 1 < text.size() && text.at(at + 1).isSpace();
        if (!(spaceBefore && spaceAfter))
            return true;
    }
    return false;
}

// One string literal as the compiler reads it: adjacent pieces make one.
struct Literal
{
    int line = 0;
    QStringList pieces; // as written
    QString text;       // as read
    qsizetype statement = 0;
    // The variable the literal starts, when it is all a declaration or an assignment puts in
    // one ("std::string path = "Post";"); empty otherwise.
    QString variable;
    // Whether it is compared (== or !=) rather than joined to anything.
    bool compared = false;

    QString shown() const
    {
        QStringList quoted;
        for (const QString &piece : pieces)
            quoted.append(u'"' + piece + u'"');
        return quoted.join(u' ');
    }
};

// Literals, or characters, that stand one after the other joined into one text.
struct Run
{
    struct Part
    {
        qsizetype literal = -1; // the literal, or -1 for a character
        QString written;
        QString text;
    };
    int line = 0;
    QList<Part> parts;
};

// The code between two semicolons or the braces of a block.
struct Statement
{
    int depth = 0;  // the braces open where it starts
    int lowest = 0; // the fewest braces open anywhere in it
    bool pathSlash = false;
    QSet<QString> words;
};

struct Source
{
    QList<Literal> literals;
    QList<Run> runs;
    QList<Statement> statements;
};

// The variable a literal at `at` is put into: `name = lit`, `name += lit`, `name{lit}`,
// `Type name(lit)` or `name.append(lit)`, string makers around the literal allowed
// (`std::string("Post")`); empty for anything else.
QString variableOf(const QList<CppToken> &tokens, qsizetype at, qsizetype statementStart)
{
    static const QSet<QString> makers{u"("_s,           u"::"_s,          u"QString"_s,       u"QStringLiteral"_s,
                                      u"QLatin1String"_s, u"QLatin1StringView"_s, u"QStringView"_s, u"QByteArray"_s,
                                      u"QByteArrayLiteral"_s, u"std"_s, u"string"_s,      u"string_view"_s,
                                      u"u16string"_s,   u"wstring"_s,     u"fromLatin1"_s,    u"fromUtf8"_s,
                                      u"fromUtf16"_s,   u"fromStdString"_s};
    qsizetype before = at - 1;
    while (before >= statementStart && makers.contains(tokens.at(before).text))
        --before;
    if (before < statementStart)
        return {};
    const CppToken &stop = tokens.at(before);
    if ((stop.text == u"="_s || stop.text == u"+="_s || stop.text == u"{"_s) && before - 1 >= statementStart
        && tokens.at(before - 1).kind == CppToken::Kind::Word) {
        if (stop.text != u"{"_s)
            return tokens.at(before - 1).text;
        --before; // a declaration with braces: its type comes before the name
    } else if (stop.kind != CppToken::Kind::Word || before + 1 >= at || tokens.at(before + 1).text != u"("_s) {
        return {};
    }
    const QString name = tokens.at(before).text;
    // name.append(lit): the object the text goes into.
    if (name == u"append"_s)
        return before - 2 >= statementStart && (tokens.at(before - 1).text == u"."_s || tokens.at(before - 1).text == u"->"_s)
                && tokens.at(before - 2).kind == CppToken::Kind::Word
            ? tokens.at(before - 2).text
            : QString();
    // A declaration names a type before the variable; a call does not.
    if (before - 1 < statementStart)
        return {};
    const CppToken &type = tokens.at(before - 1);
    const bool declares = (type.kind == CppToken::Kind::Word && !notDeclaring.contains(type.text))
        || type.text == u">"_s || type.text == u"*"_s || type.text == u"&"_s;
    return declares ? name : QString();
}

Source parse(const QString &text)
{
    Source source;
    const QList<CppToken> tokens = cppTokens(text);
    source.statements.append(Statement{});
    int depth = 0;
    // Per open brace, whether it opened a block (a body) rather than a braced list.
    QList<bool> blocks;
    qsizetype statementStart = 0;
    qsizetype lastLiteralToken = -2; // the token of the last literal or character of a run
    int includeLine = -1;
    for (qsizetype at = 0; at < tokens.size(); ++at) {
        const CppToken &token = tokens.at(at);
        // An include's file name is no text of the program.
        if (token.text == u"#"_s && at + 1 < tokens.size() && tokens.at(at + 1).text == u"include"_s)
            includeLine = token.line;
        if (token.line == includeLine)
            continue;
        Statement &statement = source.statements.last();
        switch (token.kind) {
        case CppToken::Kind::String:
        case CppToken::Kind::Character: {
            const QString value = decoded(token);
            const bool isString = token.kind == CppToken::Kind::String;
            statement.pathSlash = statement.pathSlash || (isString ? holdsPathSlash(value) : value == u"/"_s);
            const bool adjacent = isString && lastLiteralToken == at - 1 && at - 1 >= statementStart
                && tokens.at(at - 1).kind == CppToken::Kind::String;
            bool joined = lastLiteralToken >= statementStart;
            for (qsizetype between = lastLiteralToken + 1; joined && between < at; ++between)
                joined = joiners.contains(tokens.at(between).text);
            if (!joined)
                source.runs.append(Run{token.line, {}});
            lastLiteralToken = at;
            if (adjacent) {
                Literal &literal = source.literals.last();
                literal.pieces.append(token.value);
                literal.text += value;
                Run::Part &part = source.runs.last().parts.last();
                part.written += u" \""_s + token.value + u'"';
                part.text += value;
            } else if (isString) {
                const auto comparison = [&tokens](qsizetype next) {
                    return next >= 0 && next < tokens.size() && (tokens.at(next).text == u"=="_s || tokens.at(next).text == u"!="_s);
                };
                source.literals.append(Literal{token.line, {token.value}, value, source.statements.size() - 1,
                                               variableOf(tokens, at, statementStart), comparison(at - 1) || comparison(at + 1)});
                source.runs.last().parts.append({source.literals.size() - 1, u'"' + token.value + u'"', value});
            } else {
                source.runs.last().parts.append({-1, u'\'' + token.value + u'\'', value});
            }
            break;
        }
        case CppToken::Kind::Word:
            statement.words.insert(token.text);
            break;
        case CppToken::Kind::Number:
            break;
        case CppToken::Kind::Punctuation: {
            bool ends = token.text == u";"_s;
            if (token.text == u"{"_s) {
                static const QSet<QString> bodyAfter{u")"_s,     u"]"_s,     u";"_s,        u"}"_s,       u":"_s,
                                                     u"else"_s,  u"do"_s,    u"try"_s,      u"const"_s,   u"override"_s,
                                                     u"final"_s, u"mutable"_s, u"noexcept"_s};
                const QString &previous = at > 0 ? tokens.at(at - 1).text : QString();
                const bool block = at == 0 || bodyAfter.contains(previous)
                    || (previous == u"{"_s && !blocks.isEmpty() && blocks.last());
                blocks.append(block);
                ++depth;
                ends = block;
            } else if (token.text == u"}"_s) {
                --depth;
                statement.lowest = std::min(statement.lowest, depth);
                ends = !blocks.isEmpty() && blocks.takeLast();
            }
            if (ends) {
                source.statements.append(Statement{depth, depth, false, {}});
                statementStart = at + 1;
            }
            break;
        }
        }
    }
    return source;
}

bool isEndpointsHeader(const QString &file)
{
    return file.endsWith(u"_endpoints.h"_s);
}

QString withoutLeadingSlash(const QString &text)
{
    return text.startsWith(u'/') ? text.mid(1) : text;
}

bool isAction(const QString &text)
{
    return actionForm.match(withoutLeadingSlash(text)).hasMatch();
}

bool startsWithArea(const QString &text, const QSet<QString> &areas)
{
    const QString path = withoutLeadingSlash(text);
    const qsizetype slash = path.indexOf(u'/');
    return slash > 0 && areas.contains(path.left(slash));
}

// An action written out: "Area/Action" as it is, or after a slash when its area is described
// (a folder such as "/Korvath/Updates" is no action); a described area's action in any case.
bool isWrittenAction(const QString &text, const QSet<QString> &areas, const QSet<QString> &lowerAreas)
{
    if (isAction(text) && (!text.startsWith(u'/') || startsWithArea(text, areas)))
        return true;
    return anyCaseActionForm.match(withoutLeadingSlash(text)).hasMatch() && startsWithArea(text.toLower(), lowerAreas);
}

QString placeOf(const QString &file, int line)
{
    return file + u':' + QString::number(line);
}

// Whether the variable a literal went into is joined with a slash later in its block.
bool joinedLater(const Source &source, const Literal &literal)
{
    if (literal.variable.isEmpty())
        return false;
    const int depth = source.statements.at(literal.statement).depth;
    for (qsizetype next = literal.statement + 1; next < source.statements.size(); ++next) {
        const Statement &statement = source.statements.at(next);
        if (statement.lowest < depth)
            return false;
        if (statement.pathSlash && statement.words.contains(literal.variable))
            return true;
    }
    return false;
}

// An area's name split over two or more pieces of a run and followed by a slash ("Po" +
// "st/"), or so split in any case and followed by an action: the pieces that make it.
std::optional<QList<qsizetype>> spreadAction(const Run &run, const QRegularExpression &area, const QRegularExpression &anyCase)
{
    if (run.parts.size() < 2)
        return std::nullopt;
    QString text;
    QList<qsizetype> ends;
    for (const Run::Part &part : run.parts) {
        text += part.text;
        ends.append(text.size());
    }
    for (const QRegularExpression *form : {&area, &anyCase}) {
        for (auto found = form->globalMatch(text); found.hasNext();) {
            const QRegularExpressionMatch match = found.next();
            // The area's name itself is split: a whole name in one piece is the name's own rule.
            QList<qsizetype> named;
            QList<qsizetype> covered;
            qsizetype start = 0;
            for (qsizetype i = 0; i < run.parts.size(); ++i) {
                if (ends.at(i) > match.capturedStart(1) && start < match.capturedEnd(1))
                    named.append(i);
                if (ends.at(i) > match.capturedStart() && start < match.capturedEnd())
                    covered.append(i);
                start = ends.at(i);
            }
            if (named.size() > 1)
                return covered;
        }
    }
    return std::nullopt;
}

QSet<QString> lowerCase(const QSet<QString> &names)
{
    QSet<QString> lower;
    for (const QString &name : names)
        lower.insert(name.toLower());
    return lower;
}

// Any of the areas' names, not inside a longer word, followed by `after`.
QRegularExpression areaForm(const QSet<QString> &areas, const QString &after, QRegularExpression::PatternOptions options)
{
    QStringList names;
    for (const QString &area : areas)
        names.append(QRegularExpression::escape(area));
    // The longest first, so that "CorporateAssets" is not read as "Corporate".
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    const QString alternatives = names.isEmpty() ? u"(?!)"_s : names.join(u'|');
    return QRegularExpression(u"(?<![A-Za-z0-9_])("_s + alternatives + u")"_s + after, options);
}

// The runs of a file that spread an action over their pieces, but for a literal told already.
QList<EndpointFault> spreadFaults(const QString &file, const Source &source, const QSet<qsizetype> &told,
                                  const QRegularExpression &areaSlash, const QRegularExpression &anyCaseAction)
{
    QList<EndpointFault> faults;
    for (const Run &run : source.runs) {
        const std::optional<QList<qsizetype>> covered = spreadAction(run, areaSlash, anyCaseAction);
        if (!covered)
            continue;
        QStringList shown;
        bool again = false;
        for (qsizetype part : *covered) {
            shown.append(run.parts.at(part).written);
            again = again || told.contains(run.parts.at(part).literal);
        }
        if (!again)
            faults.append({file, run.line, u"an action built in pieces: "_s + shown.join(u" + "_s)});
    }
    return faults;
}

} // namespace

QString EndpointFault::describe() const
{
    if (line == 0)
        return file + u": "_s + what;
    return placeOf(file, line) + u": "_s + what;
}

QList<EndpointFault> endpointFaults(const QList<SourceText> &sources, const QString &prefixHome)
{
    QList<Source> parsed;
    for (const SourceText &source : sources)
        parsed.append(parse(source.text));
    QList<QList<EndpointFault>> faults(sources.size());

    // The described actions and their areas first: a piece anywhere is judged by them.
    QHash<QString, QString> describedAt;
    QSet<QString> areas;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        if (!isEndpointsHeader(sources.at(i).file))
            continue;
        for (const Literal &literal : std::as_const(parsed.at(i).literals)) {
            if (literal.pieces.size() != 1 || !isAction(literal.text))
                continue;
            if (describedAt.contains(literal.text)) {
                faults[i].append({sources.at(i).file, literal.line,
                                  literal.shown() + u" is described again (first at "_s + describedAt.value(literal.text) + u')'});
                continue;
            }
            describedAt.insert(literal.text, placeOf(sources.at(i).file, literal.line));
            areas.insert(literal.text.section(u'/', 0, 0));
        }
    }
    const QSet<QString> lowerAreas = lowerCase(areas);
    const QRegularExpression areaSlash = areaForm(areas, u"/"_s, {});
    const QRegularExpression anyCaseAction = areaForm(areas, u"/[A-Za-z]"_s, QRegularExpression::CaseInsensitiveOption);

    bool prefixSeen = false;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QString &file = sources.at(i).file;
        const Source &source = parsed.at(i);
        QSet<qsizetype> faulted;
        for (qsizetype l = 0; l < source.literals.size(); ++l) {
            const Literal &literal = source.literals.at(l);
            const QString &text = literal.text;
            auto fault = [&](const QString &what) {
                faults[i].append({file, literal.line, what + literal.shown()});
                faulted.insert(l);
            };
            if (prefixForm.match(text).hasMatch()) {
                if (file == prefixHome && !prefixSeen)
                    prefixSeen = true;
                else
                    fault(u"the API's prefix, written once in "_s + prefixHome + u" alone: "_s);
                continue;
            }
            const bool inPieces = literal.pieces.size() > 1
                && (isWrittenAction(text, areas, lowerAreas) || startsWithArea(text, areas)
                    || std::any_of(literal.pieces.begin(), literal.pieces.end(),
                                   [&areas](const QString &piece) { return startsWithArea(piece, areas); }));
            if (inPieces)
                fault(u"an action built in pieces: "_s);
            else if (isEndpointsHeader(file))
                continue;
            else if (isWrittenAction(text, areas, lowerAreas))
                fault(u"an action written in place of its endpoint: "_s);
            else if (startsWithArea(text, areas))
                fault(u"an action built in pieces: "_s);
            else if (lowerAreas.contains(text.toLower()) && !literal.compared
                     && (source.statements.at(literal.statement).pathSlash || joinedLater(source, literal)))
                fault(u"an area's name joined into a path: "_s);
        }
        if (!isEndpointsHeader(file))
            faults[i].append(spreadFaults(file, source, faulted, areaSlash, anyCaseAction));
    }

    QList<EndpointFault> all;
    for (QList<EndpointFault> &found : faults) {
        std::stable_sort(found.begin(), found.end(),
                         [](const EndpointFault &a, const EndpointFault &b) { return a.line < b.line; });
        all.append(found);
    }
    return all;
}

QList<EndpointFault> checkEndpoints(const QString &root, const QString &prefixHome)
{
    QDir base(root);
    base.makeAbsolute();
    QStringList files;
    QDirIterator found(base.filePath(u"app"_s), {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (found.hasNext())
        files.append(base.relativeFilePath(found.next()));
    std::sort(files.begin(), files.end());
    QList<SourceText> sources;
    QList<EndpointFault> unread;
    for (const QString &path : std::as_const(files)) {
        QFile file(base.filePath(path));
        if (!file.open(QIODevice::ReadOnly)) {
            unread.append({path, 0, u"cannot be read"_s});
            continue;
        }
        sources.append({path, QString::fromUtf8(file.readAll())});
    }
    return unread + endpointFaults(sources, prefixHome);
}

} // namespace korvath::tools
