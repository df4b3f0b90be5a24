#include "core/state/preference_store.h"

#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace korvath {

namespace {

PreferenceStore *installedStore = nullptr;

// QSettings reads "/" and "\" as group separators and folds repeated ones, so keys are
// percent-encoded down to letters, digits and "-._~" before they reach it.
QString storedKey(const QString &key)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(key));
}

QString originalKey(const QString &stored)
{
    return QUrl::fromPercentEncoding(stored.toLatin1());
}

// Stores one change and, when the file cannot be written, puts the previous value back so
// that Qt's in-process cache of the file does not show a change that never reached the disk.
bool commit(QSettings &settings, const QString &key, const std::optional<QString> &previous)
{
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    if (previous)
        settings.setValue(key, *previous);
    else
        settings.remove(key);
    return false;
}

std::optional<QString> readValue(const QSettings &settings, const QString &key)
{
    if (!settings.contains(key))
        return std::nullopt;
    return settings.value(key).toString();
}

} // namespace

PreferenceStore &PreferenceStore::shared()
{
    if (installedStore)
        return *installedStore;
    static SettingsPreferenceStore fileStore;
    return fileStore;
}

void PreferenceStore::setShared(PreferenceStore *store)
{
    installedStore = store;
}

SettingsPreferenceStore::SettingsPreferenceStore(QString path)
    : m_path(path.isEmpty() ? defaultPath() : std::move(path))
{
}

QString SettingsPreferenceStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Korvath/preferences.ini");
}

std::optional<QString> SettingsPreferenceStore::getString(const QString &key) const
{
    if (key.isEmpty())
        return std::nullopt;
    const QSettings settings(m_path, QSettings::IniFormat);
    return readValue(settings, storedKey(key));
}

bool SettingsPreferenceStore::setString(const QString &key, const QString &value)
{
    // QSettings cannot hold an empty key.
    if (key.isEmpty())
        return false;
    QSettings settings(m_path, QSettings::IniFormat);
    const QString stored = storedKey(key);
    const auto previous = readValue(settings, stored);
    settings.setValue(stored, value);
    return commit(settings, stored, previous);
}

bool SettingsPreferenceStore::remove(const QString &key)
{
    if (key.isEmpty())
        return true;
    QSettings settings(m_path, QSettings::IniFormat);
    const QString stored = storedKey(key);
    const auto previous = readValue(settings, stored);
    if (!previous)
        return true;
    settings.remove(stored);
    return commit(settings, stored, previous);
}

bool SettingsPreferenceStore::readable() const
{
    const QSettings settings(m_path, QSettings::IniFormat);
    // The file is read on first use; its status tells whether that went well.
    settings.childKeys();
    return settings.status() == QSettings::NoError;
}

QStringList SettingsPreferenceStore::keys() const
{
    const QSettings settings(m_path, QSettings::IniFormat);
    QStringList result;
    const QStringList stored = settings.childKeys();
    result.reserve(stored.size());
    for (const QString &key : stored)
        result.append(originalKey(key));
    return result;
}

} // namespace korvath
