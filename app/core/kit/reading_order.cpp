#include "core/kit/reading_order.h"

#include <QGridLayout>
#include <QLayout>
#include <QSet>
#include <QWidget>

#include <algorithm>

namespace korvath {

namespace {

// The widgets a layout holds (in its inner layouts too), in its order; a grid's by rows.
void layoutWidgetsInOrder(QLayout *layout, QList<QWidget *> &into)
{
    QList<QLayoutItem *> items;
    for (int i = 0; i < layout->count(); ++i)
        items.append(layout->itemAt(i));
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        // Items are kept in the order they were added: a grid is read by its rows.
        QList<std::pair<std::pair<int, int>, QLayoutItem *>> placed;
        for (int i = 0; i < items.size(); ++i) {
            int row = 0;
            int column = 0;
            int rows = 0;
            int columns = 0;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            placed.append({{row, column}, items.at(i)});
        }
        std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        items.clear();
        for (const auto &each : std::as_const(placed))
            items.append(each.second);
    }
    for (QLayoutItem *item : std::as_const(items)) {
        if (QWidget *widget = item->widget())
            into.append(widget);
        else if (QLayout *inner = item->layout())
            layoutWidgetsInOrder(inner, into);
    }
}

void collectInReadingOrder(QWidget *parent, QList<QWidget *> &into)
{
    for (QWidget *child : childrenInReadingOrder(parent)) {
        into.append(child);
        collectInReadingOrder(child, into);
    }
}

QWidget *deepestProxy(QWidget *widget)
{
    QWidget *proxy = widget->focusProxy();
    for (int depth = 0; proxy && proxy->focusProxy() && depth < 32; ++depth)
        proxy = proxy->focusProxy();
    return proxy;
}

// Qt's own rules for a stop of its focus chain.
bool takesTabStop(QWidget *candidate, QWidget *focused, QWidget *window, bool next)
{
    QWidget *proxy = deepestProxy(candidate);
    const QWidget *taker = proxy ? proxy : candidate;
    if (!taker->isEnabled() || !(taker->focusPolicy() & Qt::TabFocus))
        return false;
    // A compound widget is entered from its own side only, or Tab would go round inside it.
    if (proxy && (next ? proxy->isAncestorOf(candidate) : candidate->isAncestorOf(proxy)))
        return false;
    return candidate->isEnabled() && candidate->isVisibleTo(window) && proxy != focused;
}

} // namespace

QList<QWidget *> childrenInReadingOrder(QWidget *parent)
{
    QList<QWidget *> children;
    if (QLayout *layout = parent->layout())
        layoutWidgetsInOrder(layout, children);
    QSet<QWidget *> laidOut(children.cbegin(), children.cend());
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && !laidOut.contains(widget))
            children.append(widget);
    }
    // A layout may hold a widget of another parent for a moment; it is read under its own.
    children.removeIf([parent](const QWidget *child) { return child->parentWidget() != parent || child->isWindow(); });
    return children;
}

QList<QWidget *> widgetsInReadingOrder(QWidget *window)
{
    QList<QWidget *> widgets;
    if (window)
        collectInReadingOrder(window, widgets);
    return widgets;
}

QWidget *nextInReadingOrder(QWidget *focused, bool next)
{
    if (!focused)
        return nullptr;
    QWidget *window = focused->window();
    QList<QWidget *> order = widgetsInReadingOrder(window);
    order.prepend(window);
    const qsizetype at = order.indexOf(focused);
    if (at < 0)
        return nullptr;
    const qsizetype count = order.size();
    for (qsizetype step = 1; step < count; ++step) {
        QWidget *candidate = order.at((at + (next ? step : count - step)) % count);
        if (takesTabStop(candidate, focused, window, next))
            return candidate;
    }
    return nullptr;
}

} // namespace korvath
