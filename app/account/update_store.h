#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace korvath {

class AsyncPreferenceStore;
class PreferenceStore;

// The update service's integer markers ("seen", "installed", "announced").
class UpdateStore
{
public:
    virtual ~UpdateStore() = default;
    virtual QCoro::Task<std::optional<qint64>> read(QString key) = 0;
    // Completes when stored; throws when it could not be.
    virtual QCoro::Task<> write(QString key, qint64 value) = 0;
};

// The markers in the device preferences under "vesk-update-" + key, read through the
// asynchronous interface; a marker found only through the classic interface is copied over
// on first read. A stored text that is not a whole number counts as absent.
class PreferenceUpdateStore : public UpdateStore
{
public:
    // Null means the application's preferences, looked up at every call.
    explicit PreferenceUpdateStore(AsyncPreferenceStore *preferences = nullptr, PreferenceStore *classic = nullptr);
    ~PreferenceUpdateStore() override;

    static QString keyOf(const QString &marker) { return QStringLiteral("vesk-update-") + marker; }

    QCoro::Task<std::optional<qint64>> read(QString key) override;
    QCoro::Task<> write(QString key, qint64 value) override;

private:
    std::unique_ptr<AsyncPreferenceStore> m_ownPreferences;
    AsyncPreferenceStore *m_preferences;
    PreferenceStore *m_classic;
};

} // namespace korvath
