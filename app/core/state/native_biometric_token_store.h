#pragma once

#include "core/state/session_stores.h"

namespace korvath {

// Quick-unlock records in the user's secure store (the Secret Service here). Quick unlock is
// never offered on this platform, so the store is only ever read.
class NativeBiometricTokenStore : public BiometricTokenStore
{
public:
    static constexpr char service[] = "lumeno.biometric.v1";
    static constexpr char entry[] = "account-v1";

    QCoro::Task<bool> available() override;
    // None when the entry is absent; any other failure of the secure store is thrown as
    // std::runtime_error.
    QCoro::Task<std::optional<QString>> read() override;
    QCoro::Task<> clear() override;
};

} // namespace korvath
