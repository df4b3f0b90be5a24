#pragma once

#include <QCoroTask>
#include <QJsonValue>

#include <chrono>

namespace korvath {

// The reply of a request, or a PortalFailure ("the server did not answer in time") when the
// application clock reaches the limit first. A late reply is dropped; nothing is cancelled.
// `write` marks the failure's outcome as unknown (the server may have applied the request).
QCoro::Task<QJsonValue> withinTime(QCoro::Task<QJsonValue> request, std::chrono::milliseconds limit, bool write = false);

} // namespace korvath
