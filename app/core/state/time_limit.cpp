#include "core/state/time_limit.h"

#include "core/state/clock.h"
#include "core/channel/next_signal.h"

#include <QObject>

#include <exception>
#include <memory>

namespace korvath {

namespace {

class Race : public QObject
{
    Q_OBJECT

public:
    bool finished = false;
    bool timedOut = false;
    std::exception_ptr error;

Q_SIGNALS:
    void settled();
};

QCoro::Task<> follow(QCoro::Task<> task, std::shared_ptr<Race> race)
{
    try {
        co_await task;
    } catch (...) {
        race->error = std::current_exception();
    }
    race->finished = true;
    Q_EMIT race->settled();
}

} // namespace

QCoro::Task<bool> finishesWithin(QCoro::Task<> task, std::chrono::milliseconds limit)
{
    auto race = std::make_shared<Race>();
    std::unique_ptr<ClockTimer> timer(Clock::current().createTimer(nullptr));
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &ClockTimer::timeout, race.get(), [raw = race.get()] {
        raw->timedOut = true;
        Q_EMIT raw->settled();
    });
    timer->start(limit);
    follow(std::move(task), race);
    while (!race->finished && !race->timedOut) {
        NextSignal wake(race.get(), &Race::settled);
        co_await wake;
    }
    if (race->finished) {
        if (race->error)
            std::rethrow_exception(race->error);
        co_return true;
    }
    co_return false;
}

} // namespace korvath

#include "time_limit.moc"
