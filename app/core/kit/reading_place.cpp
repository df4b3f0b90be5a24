#include "core/kit/reading_place.h"

#include "core/kit/inside_area.h"
#include "core/kit/reading_order.h"

#include <QWidget>

#include <algorithm>

namespace korvath {

namespace {

// A parent's parts as a reader meets them: those hidden on purpose (an old card on its way out,
// a view for another state) are no longer there.
QList<QWidget *> partsOf(QWidget *parent)
{
    QList<QWidget *> parts = childrenInReadingOrder(parent);
    parts.removeIf([](const QWidget *part) { return part->isHidden() && part->testAttribute(Qt::WA_WState_ExplicitShowHide); });
    return parts;
}

// The index in `order` right after `widget` and everything inside it.
qsizetype pastAll(const QList<QWidget *> &order, qsizetype at)
{
    const QWidget *widget = order.at(at);
    qsizetype after = at + 1;
    while (after < order.size() && widget->isAncestorOf(order.at(after)))
        ++after;
    return after;
}

} // namespace

ReadingPlace::ReadingPlace(QWidget *area, QWidget *widget)
{
    if (!area || !widget || widget == area || !area->isAncestorOf(widget))
        return;
    QList<Step> steps;
    for (QWidget *part = widget; part != area; part = part->parentWidget()) {
        const qsizetype position = partsOf(part->parentWidget()).indexOf(part);
        // Hidden itself, or inside a part hidden: it stands nowhere a reader sees.
        if (position < 0)
            return;
        steps.prepend({part, position, part->metaObject()});
    }
    m_area = area;
    m_steps = steps;
}

ReadingPlace::Standing ReadingPlace::standing() const
{
    if (!m_area || m_steps.isEmpty())
        return {};
    // The deepest part that is still there, under what is still there above it.
    QWidget *at = m_area;
    qsizetype from = 0;
    for (qsizetype i = qsizetype(m_steps.size()) - 1; i >= 0; --i) {
        QWidget *part = m_steps.at(i).part;
        if (part && insideArea(m_area, part) && partsOf(part->parentWidget()).contains(part)) {
            bool shownAbove = true;
            for (QWidget *up = part->parentWidget(); up != m_area && shownAbove; up = up->parentWidget())
                shownAbove = partsOf(up->parentWidget()).contains(up);
            if (shownAbove) {
                at = part;
                from = i + 1;
                break;
            }
        }
    }
    // Below it, what stands at the same positions now.
    for (qsizetype i = from; i < m_steps.size(); ++i) {
        const QList<QWidget *> parts = partsOf(at);
        const qsizetype position = m_steps.at(i).position;
        if (position >= parts.size())
            return {at, true, false};
        at = parts.at(position);
        // Something else stands there now: the place is what stands there.
        if (at->metaObject() != m_steps.at(i).kind)
            return {at, false, false};
    }
    return {at, false, true};
}

QWidget *ReadingPlace::standingThere() const
{
    const Standing there = standing();
    return there.whole ? there.widget : nullptr;
}

qsizetype ReadingPlace::indexIn(const QList<QWidget *> &order) const
{
    const Standing there = standing();
    QWidget *at = there.widget;
    const bool past = there.past;
    if (!at)
        return order.size();
    const qsizetype found = order.indexOf(at);
    if (found < 0)
        return at == m_area ? (past ? order.size() : 0) : order.size();
    return past ? pastAll(order, found) : found;
}

QWidget *ReadingPlace::nearest(const std::function<bool(QWidget *)> &takes) const
{
    if (!m_area)
        return nullptr;
    const QList<QWidget *> order = widgetsInReadingOrder(m_area);
    const qsizetype place = indexIn(order);
    for (qsizetype i = place; i < order.size(); ++i) {
        if (takes(order.at(i)))
            return order.at(i);
    }
    for (qsizetype i = std::min(place, qsizetype(order.size())) - 1; i >= 0; --i) {
        if (takes(order.at(i)))
            return order.at(i);
    }
    return nullptr;
}

} // namespace korvath
