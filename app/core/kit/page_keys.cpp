#include "core/kit/page_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <optional>

namespace korvath {

namespace {

QPointer<PageKeys> installedKeys;

// What a key does to the bar of the page it moves; none for another key.
std::optional<QAbstractSlider::SliderAction> pageMove(const QKeyEvent *key)
{
    if (key->modifiers() & ~Qt::KeypadModifier)
        return std::nullopt;
    switch (key->key()) {
    case Qt::Key_PageUp:
        return QAbstractSlider::SliderPageStepSub;
    case Qt::Key_PageDown:
        return QAbstractSlider::SliderPageStepAdd;
    case Qt::Key_Up:
        return QAbstractSlider::SliderSingleStepSub;
    case Qt::Key_Down:
        return QAbstractSlider::SliderSingleStepAdd;
    case Qt::Key_Home:
        return QAbstractSlider::SliderToMinimum;
    case Qt::Key_End:
        return QAbstractSlider::SliderToMaximum;
    default:
        return std::nullopt;
    }
}

// A scroll area that moves up and down, not a strip that moves only sideways.
bool movesDown(const QScrollArea *area)
{
    return area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && area->widget();
}

bool holds(const QScrollArea *area, const QWidget *widget)
{
    return widget == area || widget == area->viewport() || (area->widget() && area->widget()->isAncestorOf(widget));
}

} // namespace

void PageKeys::install()
{
    if (installedKeys || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    installedKeys = new PageKeys(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installedKeys);
}

QScrollArea *PageKeys::pageFor(QWidget *focused)
{
    if (!focused)
        return nullptr;
    // Inside a page: the innermost area around the focus that moves up and down.
    for (QWidget *up = focused; up; up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        if (area && movesDown(area) && holds(area, focused))
            return area;
        if (up->isWindow())
            break;
    }
    // Around none (the page itself, its app bar): the largest shown in the nearest holder of one.
    for (QWidget *up = focused; up; up = up->parentWidget()) {
        QScrollArea *largest = nullptr;
        for (QScrollArea *area : up->findChildren<QScrollArea *>()) {
            if (area->window() != focused->window() || !area->isVisible() || !movesDown(area))
                continue;
            if (!largest || area->viewport()->height() > largest->viewport()->height())
                largest = area;
        }
        if (largest)
            return largest;
        if (up->isWindow())
            break;
    }
    return nullptr;
}

bool PageKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const std::optional<QAbstractSlider::SliderAction> move = pageMove(key);
    if (!move)
        return false;
    auto *receiver = static_cast<QWidget *>(watched);
    QScrollArea *page = nullptr;
    if (receiver->isWindow()) {
        // The key went up to the window: no control below it took it.
        QWidget *focused = QApplication::focusWidget();
        page = pageFor(focused && focused->window() == receiver ? focused : receiver);
    } else if (auto *strip = qobject_cast<QScrollArea *>(receiver); strip && !movesDown(strip) && key->key() != Qt::Key_Home
               && key->key() != Qt::Key_End) {
        // A strip would take the up and down keys for the bar it does not show.
        page = strip->parentWidget() ? pageFor(strip->parentWidget()) : nullptr;
    }
    if (!page)
        return false;
    page->verticalScrollBar()->triggerAction(*move);
    return true;
}

} // namespace korvath
