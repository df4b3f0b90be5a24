#pragma once

#include <QCoroTask>
#include <QJsonValue>

#include <chrono>
#include <functional>

namespace korvath {

// The reply of the request `start` starts, or a PortalFailure ("the server did not answer in
// time") when the application clock reaches the limit first; the request is then abandoned,
// which frees its connection. `write` marks the failure's outcome as unknown (the server may
// have applied the request).
QCoro::Task<QJsonValue> withinTime(std::function<QCoro::Task<QJsonValue>()> start, std::chrono::milliseconds limit,
                                   bool write = false);

} // namespace korvath
