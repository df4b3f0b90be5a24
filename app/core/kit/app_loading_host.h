#pragma once

#include "core/kit/branded_loading.h"
#include "core/kit/loading_registry.h"

#include <QBasicTimer>
#include <QPointer>
#include <QWidget>

namespace korvath {

class ClockAnimation;

// Sits around the application navigator and lays the branded loading view over the whole
// application while it starts: first with its own label "در حال آماده‌سازی کوروات", then for as
// long as a blocking LoadingSignal of the current page is registered. When the labels run out
// the cover fades out over 240 ms (at once with reduced motion) and never returns during the
// run. While the cover stands the content below is disabled: no pointer input, no focus.
class AppLoadingHost : public QWidget
{
    Q_OBJECT

public:
    explicit AppLoadingHost(QWidget *child, bool overlay = true, QWidget *parent = nullptr);
    ~AppLoadingHost() override;

    static constexpr int fadeMs = 240;

    // The registry of the nearest host above a widget (the host's own cover excluded), or null.
    static LoadingRegistry *registryFor(const QWidget *widget);

    LoadingRegistry *registry() const { return m_registry; }
    QWidget *child() const { return m_child; }

    // Whether the cover may be shown at all (the application root sets it).
    void setOverlay(bool overlay);
    bool overlay() const { return m_overlay; }

    // The cover is in place (true from the start until it has faded out).
    bool isCoverVisible() const { return m_visible; }
    // The cover stands over the content: visible and allowed.
    bool coverStands() const { return m_visible && m_overlay; }
    // The loading view of the standing cover, or null.
    BrandedLoadingView *coverView() const { return m_view; }
    // The cover layer's current opacity.
    qreal coverOpacity() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void fadeEnded();
    void placeLayer();

    QWidget *m_child;
    LoadingRegistry *m_registry;
    LoadingRegistry::Identity m_identity;
    bool m_overlay;
    bool m_visible = true;
    bool m_firstFrameSeen = false;
    QBasicTimer m_rebuildTimer;
    QPointer<QWidget> m_layer;
    QPointer<BrandedLoadingView> m_view;
    ClockAnimation *m_fade;
};

} // namespace korvath
