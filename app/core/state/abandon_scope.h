#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace korvath {

// Work that its caller may give up on. While a scope is current (only during a synchronous
// call, see Activation), work that starts enlists the way to stop itself; abandoning the scope
// stops all of it at once, and whatever enlists later is stopped as it enlists. A caller that
// stops waiting thus also stops holding what the work holds (a request's connection).
//
// A scope is made for one caller's wait and lives on the thread that made it. Work shared by
// many callers is started under a detached scope, or under none, so one caller's giving up
// never reaches the others.
//
// A load's scope (LoadGeneration's) reaches only reads: a write started under it, or under a
// scope made under it, belongs to no scope at all, so a newer load never cuts a write short.
class AbandonScope : public std::enable_shared_from_this<AbandonScope>
{
public:
    // A scope that is abandoned with the current one (if any) as well as on its own; made
    // under a load's scope, it reaches only reads as well.
    static std::shared_ptr<AbandonScope> nested();
    // A load's scope: nested, and reaching only reads.
    static std::shared_ptr<AbandonScope> nestedForReads();
    // A scope that no caller's abandonment reaches.
    static std::shared_ptr<AbandonScope> detached();
    // The scope current on this thread; null when none is.
    static std::shared_ptr<AbandonScope> current();
    // The scope that work starting now belongs to: the current one, but none for a write
    // (`reads` false) under a load's scope.
    static std::shared_ptr<AbandonScope> currentFor(bool reads);

    AbandonScope(const AbandonScope &) = delete;
    AbandonScope &operator=(const AbandonScope &) = delete;
    ~AbandonScope();

    // The abort of one piece of work; it is dropped when the handle goes (the work ended). The
    // work keeps its scope, and so its place under the scope it was made in, while it runs.
    class Enlistment
    {
    public:
        Enlistment() = default;
        Enlistment(Enlistment &&other) noexcept;
        Enlistment &operator=(Enlistment &&other) noexcept;
        ~Enlistment();

    private:
        friend class AbandonScope;
        Enlistment(std::shared_ptr<AbandonScope> scope, quint64 id) : m_scope(std::move(scope)), m_id(id) {}
        void release();

        std::shared_ptr<AbandonScope> m_scope;
        quint64 m_id = 0;
    };

    // Enlists the abort with the scope; on an abandoned scope it runs at once. A null scope
    // enlists nothing.
    [[nodiscard]] static Enlistment enlist(const std::shared_ptr<AbandonScope> &scope, std::function<void()> abort);

    // Runs every enlisted abort, once; later enlistments abort at once.
    void abandon();
    bool abandoned() const { return m_abandoned; }

    // Makes the scope (or none) current for its own lifetime; the one before comes back after.
    // Never held across a co_await: what resumes later is not the call that set it.
    class Activation
    {
    public:
        explicit Activation(std::shared_ptr<AbandonScope> scope);
        ~Activation();
        Activation(const Activation &) = delete;
        Activation &operator=(const Activation &) = delete;

    private:
        std::shared_ptr<AbandonScope> m_scope;
        AbandonScope *m_previous;
    };

    // Calls `start` with the scope current: the work it starts belongs to the scope.
    template<typename Start>
    static decltype(auto) within(std::shared_ptr<AbandonScope> scope, Start &&start)
    {
        Activation active(std::move(scope));
        return std::forward<Start>(start)();
    }

private:
    AbandonScope() = default;

    struct Abort
    {
        quint64 id;
        std::function<void()> run;
    };

    std::vector<Abort> m_aborts;
    quint64 m_nextId = 1;
    bool m_abandoned = false;
    bool m_onlyReads = false;
    // The nested scope's place in its parent.
    Enlistment m_inParent;
};

} // namespace korvath
