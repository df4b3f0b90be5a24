#pragma once

#include "core/state/preference_store.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace korvath {

// The preferences as asynchronous calls, the way the stores built on them use them.
class AsyncPreferenceStore
{
public:
    // Null means PreferenceStore::shared(), looked up at every call.
    explicit AsyncPreferenceStore(PreferenceStore *store = nullptr);

    QCoro::Task<std::optional<QString>> getString(QString key);
    // The same, but throws std::runtime_error when the store itself cannot be read (an
    // unreadable or malformed file), where getString answers none.
    QCoro::Task<std::optional<QString>> readString(QString key);
    // Throws std::runtime_error when the store could not keep the value.
    QCoro::Task<> setString(QString key, QString value);
    // Throws std::runtime_error when the store could not drop the value.
    QCoro::Task<> remove(QString key);

private:
    PreferenceStore &store() const;

    PreferenceStore *m_store;
};

} // namespace korvath
