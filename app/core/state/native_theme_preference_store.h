#pragma once

#include "core/state/async_preference_store.h"
#include "core/state/session_stores.h"

namespace korvath {

// The device copy of the theme mode, one key in the preferences.
class NativeThemePreferenceStore : public ThemePreferenceStore
{
public:
    static constexpr char key[] = "korvath.theme.v1";

    explicit NativeThemePreferenceStore(AsyncPreferenceStore &preferences);

    QCoro::Task<std::optional<QString>> read() override;
    QCoro::Task<> write(QString mode) override;

private:
    AsyncPreferenceStore &m_preferences;
};

} // namespace korvath
