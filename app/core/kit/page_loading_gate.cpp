/*
 * Hides a page's child behind a skeleton until its first load ends, then shows it for good. The
 * constructor and setLoading both go through rebuild(), which creates the skeleton once and drops
 * it on release. A null child is replaced by an empty widget.
 */
#include "core/kit/page_loading_gate.h"

#include "core/kit/content_skeleton.h"
#include "core/kit/vesk_surface.h"

#include <QVBoxLayout>

namespace korvath {

PageLoadingGate::PageLoadingGate(bool loading, QWidget *child, const QString &label, QWidget *parent)
    : QWidget(parent), m_loading(loading), m_label(label), m_child(child ? child : new QWidget)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_child->setParent(this);
    layout->addWidget(m_child);
    rebuild();
}

void PageLoadingGate::setLoading(bool loading)
{
    m_loading = loading;
    rebuild();
}

void PageLoadingGate::rebuild()
{
    // Nothing here clears m_released, so a later setLoading(true) leaves the child in view instead
    // of covering it again.
    if (!m_loading)
        m_released = true;
    if (m_released) {
        if (m_skeleton) {
            m_skeleton->hide();
            m_skeleton->deleteLater();
            m_skeleton = nullptr;
        }
        m_child->show();
        return;
    }
    m_child->hide();
    if (m_skeleton)
        return;
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(new ContentSkeleton(m_label, true, inner));
    column->addStretch(1);
    m_skeleton = new VeskSurface(inner, true, this);
    layout()->addWidget(m_skeleton);
    m_skeleton->show();
}

} // namespace korvath
