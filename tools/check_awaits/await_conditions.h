#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace korvath::tools {

// One co_await written where g++ 12 mishandles it: inside the parentheses of an if, a while or
// a switch, in the condition of a for, or anywhere in a ?: expression.
struct AwaitInCondition
{
    QString file; // as the caller names it
    int line = 0;
    QString place; // "an if condition", "a ?: expression", ...

    QString describe() const;
};

// The co_awaits of one C++ source text that sit in a condition (file left empty). Comments,
// string and character literals are not code; a lambda written inside a condition counts as
// part of it.
QList<AwaitInCondition> awaitsInConditions(const QString &source);

// Every such co_await in the .h and .cpp files under the given folders (and in the given files,
// whatever their names), each path relative to the root; files in path order. A file that
// cannot be read (or a path that names nothing) comes back with line 0.
QList<AwaitInCondition> checkAwaits(const QString &root, const QStringList &paths);

} // namespace korvath::tools
