#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace korvath::tools {

// A catch path that shows or keeps a result without asking the guard its success path asks.
//
// A try block that waits is a success path, with what follows the try up to its next wait: after
// the first co_await, the conditions of its ifs and whiles name the guards it asks before it
// takes a result, of three kinds:
//   - the owner's life: a QPointer made from `this` (or one named self) tested as it is;
//   - the account: a word naming an owner or an account epoch (currentOwnerKey() != owner,
//     ownerHolds(), m_accountEpoch == epoch), or a call of holds() or owns();
//   - the load's generation: a word naming a generation, or a call of isCurrent(), active()
//     or current().
// Each catch clause of that try must ask, in its own conditions, a guard of every kind its
// success path asks. A catch that only leaves (co_return, return, throw) shows nothing; one that
// only records into locals (failed = true, error = std::current_exception(), read.reset()) hands
// the result to the code after the try, whose conditions then count with its own, to the end of
// the enclosing block; an if that guards one such statement, with no block or else, counts as
// that statement. A lambda written in the try is code that runs elsewhere: its conditions are
// its own.
struct CatchFinding
{
    enum class Guard { Lifetime, Account, Generation };

    QString file; // as the caller names it
    int line = 0; // of the catch; 0: the file cannot be read
    Guard guard = Guard::Account;
    QString asked; // the success path's guard as written, spaces between its words only

    QString describe() const;
};

// The catch paths of one C++ source text that lack a guard of their success path (file left
// empty), in order of the catch, then of the guard's kind.
QList<CatchFinding> catchesWithoutGuards(const QString &source);

// Every such finding in the .h and .cpp files under the given folders (and in the given files,
// whatever their names), each path relative to the root; files in path order.
QList<CatchFinding> checkCatches(const QString &root, const QStringList &paths);

} // namespace korvath::tools
