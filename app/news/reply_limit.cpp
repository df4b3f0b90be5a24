/*
 * Runs a request against a time limit and turns the limit's exception into a PortalFailure; other
 * exceptions reach the caller unchanged.
 */
#include "news/reply_limit.h"

#include "core/net/portal_failure.h"
#include "core/state/pending_result.h"

namespace korvath {

using namespace Qt::StringLiterals;

QCoro::Task<QJsonValue> withinTime(std::function<QCoro::Task<QJsonValue>()> start, std::chrono::milliseconds limit,
                                   bool write)
{
    QCoro::Task<QJsonValue> waiting = withinLimit(start, limit);
    try {
        const QJsonValue value = co_await waiting;
        co_return value;
    } catch (const TimeLimitReached &) {
    }
    // Reached through the empty handler alone, as a reply returns above.
    throw PortalFailure(u"سرور به‌موقع پاسخ نداد؛ اتصال را بررسی کنید."_s, write);
}

} // namespace korvath
