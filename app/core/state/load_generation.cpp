#include "core/state/load_generation.h"

#include <QObject>
#include <QPointer>

namespace korvath {

void LoadGeneration::advance()
{
    // Counted first: whatever the ending reaches at once finds its load overtaken already.
    ++m_value;
    if (const std::shared_ptr<AbandonScope> scope = std::exchange(m_scope, nullptr))
        scope->abandon();
}

void LoadGeneration::letGo(int mine)
{
    if (isCurrent(mine))
        m_scope.reset();
}

std::shared_ptr<AbandonScope> LoadGeneration::scopeOf(int mine)
{
    if (!isCurrent(mine)) {
        const std::shared_ptr<AbandonScope> ended = AbandonScope::detached();
        ended->abandon();
        return ended;
    }
    if (!m_scope)
        m_scope = AbandonScope::nestedForReads();
    return m_scope;
}

QCoro::Task<> LoadGeneration::run(int mine, QObject *owner, std::function<QCoro::Task<QJsonValue>()> read,
                                  std::function<void(const QJsonValue &)> apply, std::function<void()> failed,
                                  std::function<void()> finished)
{
    // The generation lives in its owner: it is read only while the owner does.
    QPointer<QObject> self(owner);
    try {
        QCoro::Task<QJsonValue> reading = within(mine, read);
        const QJsonValue data = co_await reading;
        if (self && m_value == mine)
            apply(data);
    } catch (...) {
        if (self && m_value == mine)
            failed();
    }
    if (!self || m_value != mine)
        co_return;
    finished();
}

} // namespace korvath
