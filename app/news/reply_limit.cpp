#include "news/reply_limit.h"

#include "core/state/clock.h"
#include "core/channel/next_signal.h"
#include "core/net/portal_failure.h"

#include <QObject>

#include <exception>
#include <memory>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Whichever of the request and the limit ends first settles the race.
class Race : public QObject
{
    Q_OBJECT

public:
    void settle(QJsonValue value, std::exception_ptr error)
    {
        if (done)
            return;
        done = true;
        this->value = std::move(value);
        this->error = std::move(error);
        Q_EMIT settled();
    }

    bool done = false;
    QJsonValue value;
    std::exception_ptr error;

Q_SIGNALS:
    void settled();
};

QCoro::Task<> follow(QCoro::Task<QJsonValue> request, std::shared_ptr<Race> race)
{
    try {
        const QJsonValue value = co_await request;
        race->settle(value, nullptr);
    } catch (...) {
        race->settle(QJsonValue(), std::current_exception());
    }
}

} // namespace

QCoro::Task<QJsonValue> withinTime(QCoro::Task<QJsonValue> request, std::chrono::milliseconds limit, bool write)
{
    auto race = std::make_shared<Race>();
    Race *raw = race.get();
    ClockTimer *timer = Clock::current().createTimer(raw);
    timer->setSingleShot(true);
    QObject::connect(timer, &ClockTimer::timeout, raw, [raw, write] {
        raw->settle(QJsonValue(), std::make_exception_ptr(PortalFailure(u"سرور به‌موقع پاسخ نداد؛ اتصال را بررسی کنید."_s, write)));
    });
    timer->start(limit);
    follow(std::move(request), race);
    if (!race->done) {
        NextSignal settled(raw, &Race::settled);
        co_await settled;
    }
    timer->stop();
    if (race->error)
        std::rethrow_exception(race->error);
    co_return QJsonValue(race->value);
}

} // namespace korvath

#include "reply_limit.moc"
