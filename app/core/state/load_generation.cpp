#include "core/state/load_generation.h"

#include <QObject>
#include <QPointer>

namespace korvath {

QCoro::Task<> LoadGeneration::run(int mine, QObject *owner, std::function<QCoro::Task<QJsonValue>()> read,
                                  std::function<void(const QJsonValue &)> apply, std::function<void()> failed,
                                  std::function<void()> finished)
{
    // The generation lives in its owner: it is read only while the owner does.
    QPointer<QObject> self(owner);
    try {
        const QJsonValue data = co_await read();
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
