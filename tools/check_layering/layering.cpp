/*
 * Checks which folder-based unit may include which, working from a text table and the include
 * lines found on disk. LayeringTable::parse turns the table into a hash from each unit to the set
 * of units it may use, and refuses a table whose units form a circle. checkLayering then walks the
 * sources, asks unitOf for the unit of the including file and of the file the include resolves to,
 * and records a violation where allows says no. Paths stay relative to the source root, because
 * unitOf recognises a unit by its leading folders.
 */
#include "layering.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace korvath::tools {

namespace {

// These units are folders at the source root, while the others are looked up below app/. They
// count as units even if the table does not declare them, and allows() then lets them use nothing
// but themselves.
const QStringList topUnits{QStringLiteral("host"), QStringLiteral("devserver")};

bool under(const QString &path, const QString &folder)
{
    // The slash keeps longer names apart: newsroom/x.h is not under news.
    return path.startsWith(folder + QLatin1Char('/'));
}

// The first circle of units that may use one another ("a", "b", "a"), or nothing: floors stack
// only when no unit can reach itself. A unit may always use itself, so that is no circle.
QStringList firstCycle(const QHash<QString, QSet<QString>> &allowed)
{
    // A depth-first search: Open units lie on the current path, Done ones were left without
    // finding a circle and need no second visit.
    enum class Mark { Open, Done };
    QHash<QString, Mark> marks;
    QStringList path;
    // QHash and QSet have no fixed order; sorting makes the same table report the same circle on
    // every run.
    const auto sorted = [](const auto &units) {
        QStringList list(units.cbegin(), units.cend());
        list.sort();
        return list;
    };
    const std::function<QStringList(const QString &)> visit = [&](const QString &unit) -> QStringList {
        marks.insert(unit, Mark::Open);
        path.append(unit);
        for (const QString &next : sorted(allowed.value(unit))) {
            if (next == unit)
                continue;
            const auto mark = marks.constFind(next);
            if (mark == marks.cend()) {
                if (QStringList cycle = visit(next); !cycle.isEmpty())
                    return cycle;
            } else if (*mark == Mark::Open) {
                // Meeting an Open unit closes the circle, and mid() drops what led up to it. If a
                // uses b, b uses c and c uses b, path is a, b, c when b turns up again, and the
                // result is b, c, b.
                return path.mid(path.indexOf(next)) << next;
            }
        }
        path.removeLast();
        marks.insert(unit, Mark::Done);
        return {};
    };
    for (const QString &unit : sorted(allowed.keys())) {
        if (marks.contains(unit))
            continue;
        if (QStringList cycle = visit(unit); !cycle.isEmpty())
            return cycle;
    }
    return {};
}

} // namespace

QString LayeringViolation::describe() const
{
    // checkLayering leaves toUnit empty for an including file without a unit; an include that
    // reaches such a file carries "(no unit)" and takes the longer text.
    if (toUnit.isEmpty())
        return QStringLiteral("%1:%2: the file belongs to no unit of the layering table").arg(file).arg(line);
    return QStringLiteral("%1:%2: includes \"%3\": %4 may not use %5").arg(file).arg(line).arg(include, fromUnit, toUnit);
}

std::optional<LayeringTable> LayeringTable::parse(const QString &text, QString *error)
{
    LayeringTable table;
    QHash<QString, QStringList> declared;
    int lineNumber = 0;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        // Blank and comment lines count too, so the number in an error matches the table's own
        // lines.
        ++lineNumber;
        const QString line = raw.section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        const QString unit = colon < 0 ? QString() : line.left(colon).trimmed();
        // A line without a colon arrives here with an empty unit and fails like a malformed or
        // repeated name.
        if (unit.isEmpty() || unit.contains(QLatin1Char(' ')) || declared.contains(unit)) {
            if (error)
                *error = QStringLiteral("line %1: expected \"<unit>: <units it may use>\" once per unit").arg(lineNumber);
            return std::nullopt;
        }
        // Nothing after the colon is valid: such a unit may use only itself.
        declared.insert(unit, line.mid(colon + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }
    // Targets are resolved after the whole text is read, so a line may name a unit declared
    // further down.
    for (auto it = declared.cbegin(); it != declared.cend(); ++it) {
        if (!topUnits.contains(it.key()))
            table.m_appUnits.append(it.key());
    }
    // "core" names every floor of the core.
    QStringList coreFloors;
    for (const QString &unit : std::as_const(table.m_appUnits)) {
        if (under(unit, QStringLiteral("core")))
            coreFloors.append(unit);
    }
    for (auto it = declared.cbegin(); it != declared.cend(); ++it) {
        QSet<QString> allowed;
        for (const QString &target : it.value()) {
            // A core floor that lists "core" gets itself in its set, which firstCycle ignores; two
            // floors that both list it form a circle.
            if (target == QLatin1String("core")) {
                for (const QString &floor : std::as_const(coreFloors))
                    allowed.insert(floor);
            } else if (declared.contains(target)) {
                allowed.insert(target);
            } else {
                if (error)
                    *error = QStringLiteral("%1 may use \"%2\", which the table does not declare").arg(it.key(), target);
                return std::nullopt;
            }
        }
        table.m_allowed.insert(it.key(), allowed);
    }
    if (const QStringList cycle = firstCycle(table.m_allowed); !cycle.isEmpty()) {
        if (error)
            *error = QStringLiteral("the table goes round in a circle: %1").arg(cycle.join(QStringLiteral(" -> ")));
        return std::nullopt;
    }
    // With news/feed ahead of news, unitOf gives app/news/feed/x.h to the inner unit. The order
    // among equal lengths does not matter, since two different names of one length cannot both
    // lead the same path.
    std::sort(table.m_appUnits.begin(), table.m_appUnits.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return table;
}

QString LayeringTable::unitOf(const QString &relativePath) const
{
    for (const QString &unit : topUnits) {
        if (under(relativePath, unit))
            return unit;
    }
    if (!under(relativePath, QStringLiteral("app")))
        return {};
    // Drops "app/", since the table names these units without it.
    const QString inApp = relativePath.mid(4);
    for (const QString &unit : m_appUnits) {
        if (under(inApp, unit))
            return unit;
    }
    return {};
}

bool LayeringTable::allows(const QString &from, const QString &to) const
{
    // Edges are not followed further: if a may use b and b may use c, a still needs c in its own
    // line.
    return from == to || m_allowed.value(from).contains(to);
}

QList<LayeringViolation> checkLayering(const QString &sourceRoot, const LayeringTable &table)
{
    // Both forms: app/ is a public include folder, so <news/x.h> reaches an area as "news/x.h" does.
    static const QRegularExpression includeLine(QStringLiteral(R"re(^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>))re"));
    const QDir root(sourceRoot);
    QList<LayeringViolation> violations;
    for (const QString &top : {QStringLiteral("app"), QStringLiteral("host"), QStringLiteral("devserver")}) {
        QDirIterator files(root.filePath(top), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                           QDirIterator::Subdirectories);
        QStringList paths;
        while (files.hasNext())
            paths.append(root.relativeFilePath(files.next()));
        // The iterator promises no order; sorting keeps the report stable.
        std::sort(paths.begin(), paths.end());
        for (const QString &path : std::as_const(paths)) {
            const QString from = table.unitOf(path);
            if (from.isEmpty()) {
                violations.append({path, 1, {}, {}, {}});
                continue;
            }
            QFile file(root.filePath(path));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString folder = QFileInfo(path).path();
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (qsizetype index = 0; index < lines.size(); ++index) {
                const QRegularExpressionMatch match = includeLine.match(lines.at(index));
                if (!match.hasMatch())
                    continue;
                const bool quoted = match.hasCaptured(1);
                const QString include = quoted ? match.captured(1) : match.captured(2);
                // The angle form is not looked up beside the including file.
                QStringList candidates{QStringLiteral("app/") + include, include};
                if (quoted)
                    candidates.prepend(folder + QLatin1Char('/') + include);
                QString target;
                for (const QString &candidate : std::as_const(candidates)) {
                    // Cleaning resolves the dots before unitOf sees the path: "../core/y.h" in
                    // app/news/x.cpp becomes app/core/y.h. A path that still starts with ../
                    // leaves the source root and is not tried.
                    const QString clean = QDir::cleanPath(candidate);
                    if (!clean.startsWith(QLatin1String("../")) && QFileInfo(root.filePath(clean)).isFile()) {
                        target = clean;
                        break;
                    }
                }
                if (target.isEmpty())
                    continue;
                const QString to = table.unitOf(target);
                // A target outside app/, host/ and devserver/ has no unit and passes; one under
                // app/ without a unit is reported by the next branch.
                if (!to.isEmpty() && !table.allows(from, to))
                    violations.append({path, int(index + 1), include, from, to});
                else if (to.isEmpty() && under(target, QStringLiteral("app")))
                    violations.append({path, int(index + 1), include, from, QStringLiteral("(no unit)")});
            }
        }
    }
    return violations;
}

} // namespace korvath::tools
