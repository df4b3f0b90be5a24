#include "core/state/native_theme_preference_store.h"

namespace korvath {

NativeThemePreferenceStore::NativeThemePreferenceStore(AsyncPreferenceStore &preferences)
    : m_preferences(preferences)
{
}

QCoro::Task<std::optional<QString>> NativeThemePreferenceStore::read()
{
    // An unreadable store is a failure here, so the settings can say so.
    auto stored = m_preferences.readString(QString::fromLatin1(key));
    co_return co_await stored;
}

QCoro::Task<> NativeThemePreferenceStore::write(QString mode)
{
    auto stored = m_preferences.setString(QString::fromLatin1(key), std::move(mode));
    co_await stored;
}

} // namespace korvath
