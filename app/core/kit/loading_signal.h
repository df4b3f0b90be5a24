#pragma once

#include "core/kit/loading_registry.h"
#include "core/state/load_generation.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace korvath {

// Declares a loader to the start-up cover of the AppLoadingHost above it. A blocking signal
// registers its label while the host's start-up has not finished and its page is the top
// route; the cover then stands for it and it draws nothing in place. Otherwise it shows its
// child (always, when it has one) or its placeholder. Registry changes are made after the
// current event-loop turn, and a generation counter drops changes that went stale meanwhile.
class LoadingSignal : public QWidget
{
    Q_OBJECT

public:
    LoadingSignal(bool blocking, const QString &label, QWidget *parent = nullptr);
    ~LoadingSignal() override;

    // A new configuration from the parent.
    void configure(bool blocking, const QString &label);
    bool isBlocking() const { return m_blocking; }
    QString label() const { return m_label; }

    // Shown in place whenever given; the signal owns it.
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }
    // Shown when there is no child and the cover does not stand for the signal; owned.
    void setPlaceholder(QWidget *placeholder);
    QWidget *placeholder() const { return m_placeholder; }

    // The cover stands for the signal: it draws nothing in place.
    bool isCoveredByHost() const;
    LoadingRegistry *registry() const { return m_registry; }
    bool isRouteCurrent() const { return m_routeCurrent; }

protected:
    bool event(QEvent *event) override;

private:
    // Finds the registry and the route again (after a move in the tree or a route change).
    void lookUp();
    void synchronise();
    void redraw();
    void place(QWidget *widget);

    bool m_blocking;
    QString m_label;
    QPointer<QWidget> m_child;
    QPointer<QWidget> m_placeholder;
    QPointer<LoadingRegistry> m_registry;
    QMetaObject::Connection m_startupConnection;
    QList<QMetaObject::Connection> m_routeConnections;
    LoadingRegistry::Identity m_identity;
    // The latest update for the registry wins: one queued before it is dropped.
    LoadGeneration m_updates;
    bool m_routeCurrent = true;
};

} // namespace korvath
