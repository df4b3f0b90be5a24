/*
 * Ties a widget in the page tree to the registry of the host above it and shows or hides its child
 * and placeholder to match. Construction, reparenting, showing and a change of the top route all
 * lead to lookUp, which finds the registry and the route state again and then calls synchronise
 * and redraw. synchronise posts its change to the event loop, while redraw acts at once.
 */
#include "core/kit/loading_signal.h"

#include "core/kit/app_loading_host.h"
#include "core/kit/page_navigator.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace korvath {

LoadingSignal::LoadingSignal(bool blocking, const QString &label, QWidget *parent)
    : QWidget(parent), m_blocking(blocking), m_label(label), m_identity(LoadingRegistry::newIdentity())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    lookUp();
}

LoadingSignal::~LoadingSignal()
{
    m_updates.advance();
    for (const auto &connection : std::as_const(m_routeConnections))
        disconnect(connection);
    disconnect(m_startupConnection);
    // The removal runs after this object is gone, so it holds copies of the registry pointer and
    // the identity and has the registry, not this, as its context.
    if (QPointer<LoadingRegistry> registry = m_registry) {
        const LoadingRegistry::Identity identity = m_identity;
        QTimer::singleShot(0, registry, [registry, identity] {
            if (registry)
                registry->update(identity, std::nullopt);
        });
    }
}

void LoadingSignal::configure(bool blocking, const QString &label)
{
    m_blocking = blocking;
    m_label = label;
    synchronise();
    redraw();
}

void LoadingSignal::setChild(QWidget *child)
{
    if (child == m_child)
        return;
    if (m_child)
        m_child->deleteLater();
    m_child = child;
    if (child)
        place(child);
    redraw();
}

void LoadingSignal::setPlaceholder(QWidget *placeholder)
{
    if (placeholder == m_placeholder)
        return;
    if (m_placeholder)
        m_placeholder->deleteLater();
    m_placeholder = placeholder;
    if (placeholder)
        place(placeholder);
    redraw();
}

void LoadingSignal::place(QWidget *widget)
{
    widget->setParent(this);
    static_cast<QVBoxLayout *>(layout())->addWidget(widget);
}

bool LoadingSignal::isCoveredByHost() const
{
    return m_blocking && m_registry && !m_registry->startupDone();
}

bool LoadingSignal::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
        // An ancestor may have moved under (or away from) a host or a navigator meanwhile.
        lookUp();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void LoadingSignal::lookUp()
{
    LoadingRegistry *registry = AppLoadingHost::registryFor(this);
    if (registry != m_registry) {
        disconnect(m_startupConnection);
        // The entry left in the former registry has to go, or its label would go on holding that
        // host's cover. A registry already destroyed reads as null here and needs nothing.
        if (QPointer<LoadingRegistry> previous = m_registry) {
            const LoadingRegistry::Identity identity = m_identity;
            QTimer::singleShot(0, previous, [previous, identity] {
                if (previous)
                    previous->update(identity, std::nullopt);
            });
        }
        m_registry = registry;
        if (registry) {
            m_startupConnection = connect(registry, &LoadingRegistry::startupFinished, this, [this] {
                synchronise();
                redraw();
            });
        }
    }

    // The top route of every navigator above: a page under a pushed page, even in an outer
    // navigator, is not current.
    for (const auto &connection : std::as_const(m_routeConnections))
        disconnect(connection);
    m_routeConnections.clear();
    bool current = true;
    for (PageNavigator *navigator = parentWidget() ? PageNavigator::of(parentWidget()) : nullptr; navigator;
         navigator = navigator->parentWidget() ? PageNavigator::of(navigator->parentWidget()) : nullptr) {
        // The loop climbs on even once the answer is false, so that every navigator above is
        // watched and a change in any of them brings lookUp back.
        current = current && navigator->isCurrent(this);
        // Queued, because lookUp drops and rebuilds these very connections; it runs once the
        // navigator has finished emitting.
        m_routeConnections.append(connect(navigator, &PageNavigator::topChanged, this, &LoadingSignal::lookUp,
                                          Qt::QueuedConnection));
    }
    m_routeCurrent = current;
    synchronise();
    redraw();
}

void LoadingSignal::synchronise()
{
    // After configure with "A" and then "B" in one turn, the first timer finds its generation
    // outdated and returns, so only "B" reaches the registry. Blocking, route and label are read
    // when the timer fires, not when it is set.
    const int generation = m_updates.start();
    QTimer::singleShot(0, this, [this, generation] {
        if (!m_updates.isCurrent(generation) || !m_registry)
            return;
        const bool holds = m_blocking && !m_registry->startupDone() && m_routeCurrent;
        m_registry->update(m_identity, holds ? std::optional<QString>(m_label) : std::nullopt);
    });
}

void LoadingSignal::redraw()
{
    if (m_child) {
        m_child->show();
        if (m_placeholder)
            m_placeholder->hide();
        return;
    }
    if (m_placeholder)
        m_placeholder->setVisible(!isCoveredByHost());
}

} // namespace korvath
