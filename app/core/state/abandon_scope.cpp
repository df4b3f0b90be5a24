#include "core/state/abandon_scope.h"

#include <algorithm>

namespace korvath {

namespace {

thread_local AbandonScope *currentScope = nullptr;

} // namespace

std::shared_ptr<AbandonScope> AbandonScope::detached()
{
    return std::shared_ptr<AbandonScope>(new AbandonScope);
}

std::shared_ptr<AbandonScope> AbandonScope::nested()
{
    std::shared_ptr<AbandonScope> scope = detached();
    const std::shared_ptr<AbandonScope> parent = current();
    scope->m_onlyReads = parent && parent->m_onlyReads;
    // The parent holds the child weakly: a child nobody waits on any more is simply gone.
    std::weak_ptr<AbandonScope> weak = scope;
    scope->m_inParent = enlist(parent, [weak] {
        if (const std::shared_ptr<AbandonScope> child = weak.lock())
            child->abandon();
    });
    return scope;
}

std::shared_ptr<AbandonScope> AbandonScope::nestedForReads()
{
    std::shared_ptr<AbandonScope> scope = nested();
    scope->m_onlyReads = true;
    return scope;
}

std::shared_ptr<AbandonScope> AbandonScope::current()
{
    return currentScope ? currentScope->shared_from_this() : nullptr;
}

std::shared_ptr<AbandonScope> AbandonScope::currentFor(bool reads)
{
    std::shared_ptr<AbandonScope> scope = current();
    if (!reads && scope && scope->m_onlyReads)
        return nullptr;
    return scope;
}

AbandonScope::~AbandonScope() = default;

AbandonScope::Enlistment AbandonScope::enlist(const std::shared_ptr<AbandonScope> &scope, std::function<void()> abort)
{
    if (!scope)
        return {};
    if (scope->m_abandoned) {
        abort();
        return {};
    }
    const quint64 id = scope->m_nextId++;
    scope->m_aborts.push_back({id, std::move(abort)});
    return Enlistment(scope, id);
}

void AbandonScope::abandon()
{
    if (m_abandoned)
        return;
    m_abandoned = true;
    // An abort may end other work of this scope, whose enlistments then leave the list.
    const std::vector<Abort> aborts = std::exchange(m_aborts, {});
    for (const Abort &abort : aborts)
        abort.run();
}

AbandonScope::Enlistment::Enlistment(Enlistment &&other) noexcept
    : m_scope(std::move(other.m_scope)), m_id(std::exchange(other.m_id, 0))
{
}

AbandonScope::Enlistment &AbandonScope::Enlistment::operator=(Enlistment &&other) noexcept
{
    if (this != &other) {
        release();
        m_scope = std::move(other.m_scope);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

AbandonScope::Enlistment::~Enlistment()
{
    release();
}

void AbandonScope::Enlistment::release()
{
    if (m_scope)
        std::erase_if(m_scope->m_aborts, [id = m_id](const Abort &abort) { return abort.id == id; });
    m_scope.reset();
    m_id = 0;
}

AbandonScope::Activation::Activation(std::shared_ptr<AbandonScope> scope)
    : m_scope(std::move(scope)), m_previous(currentScope)
{
    currentScope = m_scope.get();
}

AbandonScope::Activation::~Activation()
{
    currentScope = m_previous;
}

} // namespace korvath
