#pragma once

#include <QObject>

namespace korvath {

// Gathers several signals into one, so a coroutine can wait for whichever comes first and
// then look at what changed.
class SignalLatch : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    template<typename Sender, typename Signal>
    void watch(Sender *sender, Signal signal)
    {
        connect(sender, signal, this, &SignalLatch::fired);
    }

Q_SIGNALS:
    void fired();
};

} // namespace korvath
