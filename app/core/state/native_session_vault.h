#pragma once

#include "core/state/session_stores.h"

namespace korvath {

// The remembered-session text kept by the host behind the session channel. Channel errors
// reach the caller unchanged.
class NativeSessionVault : public SessionVault
{
public:
    QCoro::Task<std::optional<QString>> read() override;
    QCoro::Task<> write(QString text) override;
    QCoro::Task<> clear() override;
};

} // namespace korvath
