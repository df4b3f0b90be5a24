#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace korvath {

class PreferenceStore;

// Where the installation tracker keeps the installation's owner id and the key of the last
// acknowledged report.
class InstallationStore
{
public:
    virtual ~InstallationStore() = default;

    virtual QCoro::Task<std::optional<QString>> owner() = 0;
    virtual QCoro::Task<> saveOwner(QString owner) = 0;
    virtual QCoro::Task<std::optional<QString>> acknowledged() = 0;
    virtual QCoro::Task<> acknowledge(QString key) = 0;
};

// The owner id in the user's secure store (the Secret Service here), and nowhere else; the
// acknowledgement and a presence marker in the device preferences. A secure entry that
// outlived the preferences (left by an earlier installation) is dropped once, unread.
// Failures of either store are thrown.
class NativeInstallationStore : public InstallationStore
{
public:
    static constexpr char defaultService[] = "lumeno.installation.v1";
    static constexpr char ownerEntry[] = "owner";
    static constexpr char acknowledgementKey[] = "vesk-installation-v1-ack";
    static constexpr char presenceKey[] = "vesk-installation-v1-present";

    // Null preferences mean the application's; the service name lets tests keep apart.
    explicit NativeInstallationStore(PreferenceStore *preferences = nullptr,
                                     QString service = QString::fromLatin1(defaultService));

    QCoro::Task<std::optional<QString>> owner() override;
    QCoro::Task<> saveOwner(QString owner) override;
    QCoro::Task<std::optional<QString>> acknowledged() override;
    QCoro::Task<> acknowledge(QString key) override;

private:
    PreferenceStore &preferences() const;

    PreferenceStore *m_preferences;
    QString m_service;
};

} // namespace korvath
