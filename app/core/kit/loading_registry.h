#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

namespace korvath {

// The labels of the blocking loaders that hold the start-up cover, in the order they first
// registered. One registry belongs to each AppLoadingHost; loaders find it through the host
// above them (AppLoadingHost::registryFor).
class LoadingRegistry : public QObject
{
    Q_OBJECT

public:
    using Identity = quint64;

    explicit LoadingRegistry(QObject *parent = nullptr);
    ~LoadingRegistry() override;

    // A fresh identity for one loader.
    static Identity newIdentity();

    // With a label: stores it (an identity already present keeps its place) and notifies,
    // unless the identity already has that very label. Without one: removes the identity's
    // entry and notifies only when there was one. Nothing at all once disposed.
    void update(Identity identity, const std::optional<QString> &label);
    // Stores a label without notifying (the host's own label at start).
    void seed(Identity identity, const QString &label);

    bool isEmpty() const { return m_labels.isEmpty(); }
    // The label shown by the cover: the one registered first.
    std::optional<QString> firstLabel() const;
    QStringList labels() const;

    bool startupDone() const { return m_startupDone; }
    // Once set, stays set; blocking loaders stop registering from then on.
    void markStartupDone();

    bool disposed() const { return m_disposed; }
    // Empties the registry and stops all notification for good.
    void dispose();

Q_SIGNALS:
    void changed();
    void startupFinished();

private:
    QList<std::pair<Identity, QString>> m_labels;
    bool m_startupDone = false;
    bool m_disposed = false;
};

} // namespace korvath
