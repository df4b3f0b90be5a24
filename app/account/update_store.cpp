/*
 * Keeps integer markers as decimal text in the preferences. A read asks the asynchronous store
 * first and falls back to the classic one, copying a value found there forward so that later reads
 * end at the first lookup. Writes go only to the asynchronous store.
 */
#include "account/update_store.h"

#include "core/state/async_preference_store.h"
#include "core/state/preference_store.h"

namespace korvath {

namespace {

std::optional<qint64> updateMarkerValue(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    // "12" gives 12; an empty text, "12a" or a number beyond 64 bits clears ok and reads as
    // absent, not as 0.
    const qint64 value = text->toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

PreferenceUpdateStore::PreferenceUpdateStore(AsyncPreferenceStore *preferences, PreferenceStore *classic)
    : m_preferences(preferences), m_classic(classic)
{
    if (!m_preferences) {
        m_ownPreferences = std::make_unique<AsyncPreferenceStore>();
        m_preferences = m_ownPreferences.get();
    }
}

// Defaulted here because the unique_ptr needs the complete AsyncPreferenceStore to delete it, and
// the header only declares it.
PreferenceUpdateStore::~PreferenceUpdateStore() = default;

QCoro::Task<std::optional<qint64>> PreferenceUpdateStore::read(QString key)
{
    const QString name = keyOf(key);
    const std::optional<qint64> current = updateMarkerValue(co_await m_preferences->getString(name));
    if (current)
        co_return current;
    PreferenceStore &classic = m_classic ? *m_classic : PreferenceStore::shared();
    const std::optional<qint64> earlier = updateMarkerValue(classic.getString(name));
    if (!earlier)
        co_return std::nullopt;
    co_await m_preferences->setString(name, QString::number(*earlier));
    co_return earlier;
}

QCoro::Task<> PreferenceUpdateStore::write(QString key, qint64 value)
{
    co_await m_preferences->setString(keyOf(key), QString::number(value));
}

} // namespace korvath
