#pragma once

#include <QObject>

namespace korvath {

// How much the client has under way that may still change what a page shows: requests to the
// portal and proofs of work searched for. A control a page turned off while a request runs comes
// back once it is answered, or never; what waits for it (the keyboard's place) waits while
// something is under way and no longer.
class WorkUnderWay : public QObject
{
    Q_OBJECT

public:
    static WorkUnderWay &instance();

    int count() const { return m_count; }

    // Counts one piece of work for as long as it lives.
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };

Q_SIGNALS:
    // Nothing is under way any more.
    void idle();

private:
    WorkUnderWay() = default;
    int m_count = 0;
};

} // namespace korvath
