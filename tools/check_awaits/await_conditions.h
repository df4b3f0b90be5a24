#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace korvath::tools {

// One co_await written where g++ 12 mishandles it: inside the parentheses of an if, a while or
// a switch, in the condition of a for, or anywhere in a ?: expression; or one whose expression
// holds a braced temporary (f(x, {.body = b}), Options{…}), which it destroys twice.
struct AwaitFinding
{
    enum class Kind { InCondition, BracedTemporary };

    QString file; // as the caller names it
    int line = 0;
    Kind kind = Kind::InCondition;
    QString place; // of a co_await in a condition: "an if condition", "a ?: expression", ...

    QString describe() const;
};

// What checkAwaits looks for.
enum class AwaitCheck { Conditions, BracedTemporaries };

// The co_awaits of one C++ source text that sit in a condition (file left empty). Comments,
// string and character literals are not code; a lambda written inside a condition counts as
// part of it.
QList<AwaitFinding> awaitsInConditions(const QString &source);

// The braced temporaries written inside a co_await expression (from the co_await to the end of
// its statement, argument or enclosing brackets), each once, on the line of its opening brace. A
// lambda's body is no temporary: it is code that runs elsewhere, and its own co_awaits count on
// their own.
QList<AwaitFinding> bracedTemporariesInAwaits(const QString &source);

// Every such finding in the .h and .cpp files under the given folders (and in the given files,
// whatever their names), each path relative to the root; files in path order. A file that
// cannot be read (or a path that names nothing) comes back with line 0.
QList<AwaitFinding> checkAwaits(const QString &root, const QStringList &paths,
                                AwaitCheck check = AwaitCheck::Conditions);

} // namespace korvath::tools
