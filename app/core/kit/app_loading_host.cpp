#include "core/kit/app_loading_host.h"

#include "core/kit/branded_loading.h"
#include "core/kit/clock_animation.h"
#include "core/state/heap_release.h"
#include "core/state/motion.h"

#include <QGraphicsOpacityEffect>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

const QString hostLabel = u"در حال آماده\u200cسازی کوروات"_s;
const QString fallbackLabel = u"در حال آماده\u200cسازی"_s;

} // namespace

AppLoadingHost::AppLoadingHost(QWidget *child, bool overlay, QWidget *parent)
    : QWidget(parent),
      m_child(child ? child : new QWidget),
      m_registry(new LoadingRegistry(this)),
      m_identity(LoadingRegistry::newIdentity()),
      m_overlay(overlay),
      m_fade(new ClockAnimation(overlay ? 1.0 : 0.0, this))
{
    m_child->setParent(this);
    m_child->setGeometry(rect());
    m_child->show();

    connect(m_registry, &LoadingRegistry::changed, this, [this] {
        if (!m_registry->isEmpty())
            m_visible = true;
        scheduleRebuild();
    });
    // The host's own label holds the cover until the first frame is on screen.
    m_registry->seed(m_identity, hostLabel);

    connect(m_fade, &ClockAnimation::valueChanged, this, [this](qreal opacity) {
        if (!m_layer)
            return;
        auto *effect = static_cast<QGraphicsOpacityEffect *>(m_layer->graphicsEffect());
        effect->setOpacity(opacity);
        // Drawing through the effect costs a pixmap per frame; skip it when fully opaque.
        effect->setEnabled(opacity < 1.0);
    });
    // Ended fades are handled on the next turn, never inside a rebuild.
    connect(m_fade, &ClockAnimation::finished, this, &AppLoadingHost::fadeEnded, Qt::QueuedConnection);
    rebuild();
}

AppLoadingHost::~AppLoadingHost()
{
    m_registry->dispose();
}

LoadingRegistry *AppLoadingHost::registryFor(const QWidget *widget)
{
    const QWidget *below = nullptr;
    for (const QWidget *at = widget; at; below = at, at = at->parentWidget()) {
        auto *host = qobject_cast<const AppLoadingHost *>(at);
        if (host && host != widget && (!below || below != host->m_layer))
            return host->m_registry;
    }
    return nullptr;
}

void AppLoadingHost::setOverlay(bool overlay)
{
    if (overlay == m_overlay)
        return;
    m_overlay = overlay;
    rebuild();
}

qreal AppLoadingHost::coverOpacity() const
{
    return m_layer ? m_fade->value() : 0.0;
}

void AppLoadingHost::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_firstFrameSeen)
        return;
    m_firstFrameSeen = true;
    // After the first frame: the host's own label leaves (and the blocking signals that
    // registered meanwhile keep the cover).
    QTimer::singleShot(0, this, [this] { m_registry->update(m_identity, std::nullopt); });
}

void AppLoadingHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_child->setGeometry(rect());
    placeLayer();
}

void AppLoadingHost::placeLayer()
{
    if (m_layer) {
        m_layer->setGeometry(rect());
        m_layer->raise();
    }
}

void AppLoadingHost::scheduleRebuild()
{
    // Like a frame: every registry change of this turn (a page leaving and the page below
    // registering, say) is in place before the cover decides whether start-up is over.
    // A real zero timer, not a queued call: it fires only once the queue of posted calls (the
    // loaders' deferred registrations) has drained.
    if (!m_rebuildTimer.isActive())
        m_rebuildTimer.start(0, this);
}

void AppLoadingHost::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_rebuildTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_rebuildTimer.stop();
    rebuild();
}

void AppLoadingHost::rebuild()
{
    const bool empty = m_registry->isEmpty();
    const qreal target = m_overlay && !empty ? 1.0 : 0.0;
    if (m_visible && empty)
        m_registry->markStartupDone();
    const bool stands = m_visible && m_overlay;

    if (!stands) {
        if (m_layer) {
            m_layer->hide();
            m_layer->deleteLater();
            m_layer = nullptr;
            m_view = nullptr;
        }
        m_fade->setValue(target);
        m_child->setEnabled(true);
        return;
    }

    const QString label = m_registry->firstLabel().value_or(fallbackLabel);
    if (!m_layer) {
        m_layer = new QWidget(this);
        m_layer->setObjectName(QStringLiteral("app-loading-layer"));
        auto *layout = new QVBoxLayout(m_layer);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new BrandedLoadingView(label, m_layer);
        layout->addWidget(m_view);
        auto *effect = new QGraphicsOpacityEffect(m_layer);
        effect->setOpacity(m_fade->value());
        effect->setEnabled(m_fade->value() < 1.0);
        m_layer->setGraphicsEffect(effect);
        placeLayer();
        m_layer->show();
    } else {
        m_view->setLabel(label);
    }
    m_child->setEnabled(false);

    if (target != m_fade->target()) {
        m_fade->animateTo(target, Motion::duration(fadeMs));
    } else if (target == 0.0 && !m_fade->isRunning() && m_fade->value() == 0.0) {
        // Nothing left to fade (the cover was allowed only after it had emptied): it ends now
        // rather than standing invisibly over a disabled application.
        QMetaObject::invokeMethod(this, &AppLoadingHost::fadeEnded, Qt::QueuedConnection);
    }
}

void AppLoadingHost::fadeEnded()
{
    if (m_registry->isEmpty() && m_visible) {
        m_visible = false;
        // The start-up is over: what it built and dropped on the way goes back to the system.
        HeapRelease::instance().releaseSoon();
    }
    rebuild();
}

} // namespace korvath
