#include "core/state/async_preference_store.h"

#include <stdexcept>

namespace korvath {

AsyncPreferenceStore::AsyncPreferenceStore(PreferenceStore *store) : m_store(store) {}

PreferenceStore &AsyncPreferenceStore::store() const
{
    return m_store ? *m_store : PreferenceStore::shared();
}

QCoro::Task<std::optional<QString>> AsyncPreferenceStore::getString(QString key)
{
    co_return store().getString(key);
}

QCoro::Task<std::optional<QString>> AsyncPreferenceStore::readString(QString key)
{
    if (!store().readable())
        throw std::runtime_error("The preferences could not be read.");
    co_return store().getString(key);
}

QCoro::Task<> AsyncPreferenceStore::setString(QString key, QString value)
{
    if (!store().setString(key, value))
        throw std::runtime_error("The preference could not be stored.");
    co_return;
}

QCoro::Task<> AsyncPreferenceStore::remove(QString key)
{
    if (!store().remove(key))
        throw std::runtime_error("The preference could not be removed.");
    co_return;
}

} // namespace korvath
