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
const QRegularExpression prefixForm(u"(^|/)api/"_s, QRegularExpression::CaseInsensitiveOption);

// One string literal as the compiler reads it: adjacent pieces make one.
struct Literal
{
    int line = 0;
    QStringList pieces;

    QString joined() const { return pieces.join(QString()); }
    QString shown() const
    {
        QStringList quoted;
        for (const QString &piece : pieces)
            quoted.append(u'"' + piece + u'"');
        return quoted.join(u' ');
    }
};

QList<Literal> literalsOf(const QString &source)
{
    QList<Literal> literals;
    bool continues = false;
    for (const CppToken &token : cppTokens(source)) {
        if (token.kind != CppToken::Kind::String) {
            continues = false;
            continue;
        }
        if (!continues)
            literals.append(Literal{token.line, {}});
        literals.last().pieces.append(token.value);
        continues = true;
    }
    return literals;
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
// (a folder such as "/Korvath/Updates" is no action).
bool isWrittenAction(const QString &text, const QSet<QString> &areas)
{
    return isAction(text) && (!text.startsWith(u'/') || startsWithArea(text, areas));
}

QString placeOf(const QString &file, int line)
{
    return file + u':' + QString::number(line);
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
    QList<QList<Literal>> literals;
    for (const SourceText &source : sources)
        literals.append(literalsOf(source.text));
    QList<QList<EndpointFault>> faults(sources.size());

    // The described actions and their areas first: a piece anywhere is judged by them.
    QHash<QString, QString> describedAt;
    QSet<QString> areas;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        if (!isEndpointsHeader(sources.at(i).file))
            continue;
        for (const Literal &literal : std::as_const(literals.at(i))) {
            if (literal.pieces.size() != 1 || !isAction(literal.joined()))
                continue;
            const QString action = literal.joined();
            if (describedAt.contains(action)) {
                faults[i].append({sources.at(i).file, literal.line,
                                  literal.shown() + u" is described again (first at "_s + describedAt.value(action) + u')'});
                continue;
            }
            describedAt.insert(action, placeOf(sources.at(i).file, literal.line));
            areas.insert(action.section(u'/', 0, 0));
        }
    }

    bool prefixSeen = false;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QString &file = sources.at(i).file;
        for (const Literal &literal : std::as_const(literals.at(i))) {
            const QString text = literal.joined();
            auto fault = [&](const QString &what) { faults[i].append({file, literal.line, what + literal.shown()}); };
            if (prefixForm.match(text).hasMatch()) {
                if (file == prefixHome && !prefixSeen)
                    prefixSeen = true;
                else
                    fault(u"the API's prefix, written once in "_s + prefixHome + u" alone: "_s);
                continue;
            }
            const bool inPieces = literal.pieces.size() > 1
                && (isWrittenAction(text, areas) || startsWithArea(text, areas)
                    || std::any_of(literal.pieces.begin(), literal.pieces.end(),
                                   [&areas](const QString &piece) { return startsWithArea(piece, areas); }));
            if (inPieces)
                fault(u"an action built in pieces: "_s);
            else if (isEndpointsHeader(file))
                continue;
            else if (isWrittenAction(text, areas))
                fault(u"an action written in place of its endpoint: "_s);
            else if (startsWithArea(text, areas))
                fault(u"an action built in pieces: "_s);
        }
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
