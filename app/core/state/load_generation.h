#pragma once

#include "core/state/abandon_scope.h"

#include <QCoroTask>
#include <QJsonValue>

#include <functional>
#include <memory>
#include <utility>

class QObject;

namespace korvath {

// The loads of one holder (a page, a section, a picture): the holder owns what its loads
// start. Each load starts a new generation and ends the one before it: the reads that load
// started through within() end at once (their connections go), and whatever it still
// completes is dropped rather than shown, since isCurrent() no longer holds for it. The holder
// going ends its current load the same way.
//
// Only reads end so: a write started under a load (or with no load at all) runs on, whatever
// load comes next. Work that many holders share is not started through within(): one holder's
// next load must not end it for the others.
class LoadGeneration
{
public:
    LoadGeneration() = default;
    LoadGeneration(const LoadGeneration &) = delete;
    LoadGeneration &operator=(const LoadGeneration &) = delete;
    ~LoadGeneration() { advance(); }

    int value() const { return m_value; }
    // Whether `mine` is still the latest load's.
    bool isCurrent(int mine) const { return m_value == mine; }
    // Ends the current load: its reads end, and results that arrive later are dropped.
    void advance();
    // A new load's generation; the load before it ends as advance() ends it.
    int start()
    {
        advance();
        return m_value;
    }

    // Calls `begin` so that the reads it starts belong to the load `mine` until it ends (a
    // newer load, advance(), the holder going). A load that has ended already starts them
    // ended. Only what `begin` starts before it first waits is reached: a read that a load
    // starts after a wait goes through within() again.
    template<typename Begin>
    decltype(auto) within(int mine, Begin &&begin)
    {
        return AbandonScope::within(scopeOf(mine), std::forward<Begin>(begin));
    }

    // The load `mine` has ended by itself: what it may have left running is no longer the
    // holder's to end.
    void letGo(int mine);

    // Reads (through within()); then, only while `owner` lives and its generation is still
    // `mine`, hands the data to apply (which may throw: the read failed) or, when the read
    // failed, calls failed; and then finished. Once the owner went or a later load started,
    // nothing more is called.
    QCoro::Task<> run(int mine, QObject *owner, std::function<QCoro::Task<QJsonValue>()> read,
                      std::function<void(const QJsonValue &)> apply, std::function<void()> failed,
                      std::function<void()> finished);

private:
    std::shared_ptr<AbandonScope> scopeOf(int mine);

    int m_value = 0;
    // The current load's, made when it first starts something.
    std::shared_ptr<AbandonScope> m_scope;
};

} // namespace korvath
