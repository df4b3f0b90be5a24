#pragma once

#include "core/kit/text_block.h"

#include <QApplication>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>
#include <QtTest>

namespace korvath::test {

// What a reader would see of a page: only children shown within the page's window count.

inline QStringList shownTexts(const QWidget *root, const QString &name)
{
    QStringList shown;
    for (const TextBlock *block : root->findChildren<TextBlock *>(name)) {
        if (block->isVisibleTo(root->window()))
            shown.append(block->text());
    }
    return shown;
}

template<typename T>
T *shownChild(const QWidget *root, const QString &name = {})
{
    for (T *child : root->findChildren<T *>(name)) {
        if (child->isVisibleTo(root->window()))
            return child;
    }
    return nullptr;
}

// The shown child once it is shown (a rebuilt view is shown on the next turn of the event loop).
template<typename T>
T *waitShown(const QWidget *root, const QString &name = {})
{
    T *found = nullptr;
    if (!korvath::test::waitUntil([&] { return (found = shownChild<T>(root, name)) != nullptr; }))
        qWarning("the widget was not shown in time");
    return found;
}

// Runs the layouts a change asked for, as the next frames would: nested lists resize their
// parents over a few rounds.
inline void settleLayouts()
{
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// Whether the keyboard focus is on the widget or inside it.
inline bool holdsFocus(const QWidget *widget)
{
    const QWidget *focused = QApplication::focusWidget();
    return widget && focused && (focused == widget || widget->isAncestorOf(focused));
}

// Where a widget stands in the view of its scroll area.
inline int viewTop(const QScrollArea *scroll, const QWidget *widget)
{
    return widget->mapTo(scroll->viewport(), QPoint(0, 0)).y();
}

// Whether a widget is shown whole inside the view of its scroll area.
inline bool inView(const QScrollArea *scroll, const QWidget *widget)
{
    return widget && widget->isVisible() && viewTop(scroll, widget) >= 0
           && viewTop(scroll, widget) + widget->height() <= scroll->viewport()->height();
}

// The scroll area that shows a widget.
inline QScrollArea *scrollAround(const QWidget *widget)
{
    for (QWidget *up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up); scroll && scroll->widget() && scroll->widget()->isAncestorOf(widget))
            return scroll;
    }
    return nullptr;
}

} // namespace korvath::test
