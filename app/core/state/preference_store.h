#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace korvath {

// The device's small key-value preferences. Keys are arbitrary text and round-trip exactly.
class PreferenceStore
{
public:
    virtual ~PreferenceStore() = default;

    virtual std::optional<QString> getString(const QString &key) const = 0;
    // False when the value could not be stored.
    virtual bool setString(const QString &key, const QString &value) = 0;
    // False when the removal could not be stored; removing a missing key succeeds.
    virtual bool remove(const QString &key) = 0;
    virtual QStringList keys() const = 0;
    // False when the store itself cannot be read (getString then answers none for every key).
    virtual bool readable() const { return true; }

    // The application's store: the preferences file unless a test installed another.
    static PreferenceStore &shared();
    // Installs a store (the caller keeps ownership); null goes back to the preferences file.
    static void setShared(PreferenceStore *store);
};

// Preferences in an INI file. Every call opens the file afresh, so two stores on one file see
// each other's writes.
class SettingsPreferenceStore : public PreferenceStore
{
public:
    // An empty path means the user's Korvath/preferences.ini.
    explicit SettingsPreferenceStore(QString path = {});

    const QString &path() const { return m_path; }

    std::optional<QString> getString(const QString &key) const override;
    bool setString(const QString &key, const QString &value) override;
    bool remove(const QString &key) override;
    QStringList keys() const override;
    // False for a file that exists but cannot be read or parsed; a missing file is readable.
    bool readable() const override;

    static QString defaultPath();

private:
    QString m_path;
};

} // namespace korvath
