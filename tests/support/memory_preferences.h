#pragma once

#include "core/state/preference_store.h"

#include <QHash>

#include <functional>
#include <stdexcept>

namespace korvath::test {

// Preferences in memory whose writes, removals and reads can be made to fail.
class MemoryPreferences : public PreferenceStore
{
public:
    std::optional<QString> getString(const QString &key) const override
    {
        if (failReads)
            throw std::runtime_error("preferences unreadable");
        const auto found = values.constFind(key);
        if (found == values.constEnd())
            return std::nullopt;
        return *found;
    }
    bool setString(const QString &key, const QString &value) override
    {
        if (refuseWrite && refuseWrite(key, value))
            return false;
        values.insert(key, value);
        return true;
    }
    bool remove(const QString &key) override
    {
        if (refuseRemove)
            return false;
        values.remove(key);
        return true;
    }
    QStringList keys() const override { return values.keys(); }

    QHash<QString, QString> values;
    bool failReads = false;
    bool refuseRemove = false;
    std::function<bool(const QString &key, const QString &value)> refuseWrite;
};

// Installs the store as the application's for the lifetime of the object.
class SharedPreferencesScope
{
public:
    explicit SharedPreferencesScope(PreferenceStore *store) { PreferenceStore::setShared(store); }
    ~SharedPreferencesScope() { PreferenceStore::setShared(nullptr); }
};

} // namespace korvath::test
