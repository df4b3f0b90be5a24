#include "admin_console/console_page.h"

#include "admin_console/editor_footer.h"
#include "admin_console/page_closing.h"

#include "core/kit/kit_buttons.h"

#include <QApplication>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

// The editing page's footer: answers where the user acted, the buttons kept in place while
// answers come and go, and a refused save's field brought to the user.
namespace korvath {

EditorFooter *ConsolePage::makeFooter(const QString &mainLabel, const QString &mainIcon, const QString &backLabel)
{
    auto *footer = new EditorFooter(mainLabel, mainIcon, backLabel);
    m_footer = footer;
    // Pinned before the page's own handler runs, which may answer at once.
    connect(footer, &EditorFooter::mainClicked, this, [this] {
        if (m_footer)
            pressedAt(AnswerSpot{m_footer.data(), m_footer->answerColumn(), m_footer->mainButton()});
    });
    connect(footer, &EditorFooter::backClicked, this, &ConsolePage::leaveByUser);
    // A banner or a message that comes or goes moves the footer, or the list's size, when the
    // layout runs: that is when it is put back.
    footer->installEventFilter(this);
    footer->mainButton()->installEventFilter(this);
    m_scroll->widget()->installEventFilter(this);
    return footer;
}

QWidget *ConsolePage::makeAnswerSpot(QAbstractButton *button, std::function<void()> action)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Empty, it takes no room (and no spacing).
    auto *answer = new QVBoxLayout;
    answer->setContentsMargins(0, 0, 0, 0);
    answer->setSpacing(12);
    column->addLayout(answer);
    column->addWidget(button);
    QPointer<QWidget> guard(holder);
    connect(button, &QAbstractButton::clicked, this, [this, guard, answer, button, action = std::move(action)] {
        if (guard)
            pressedAt(AnswerSpot{guard, answer, button});
        action();
    });
    holder->installEventFilter(this);
    button->installEventFilter(this);
    m_scroll->widget()->installEventFilter(this);
    return holder;
}

void ConsolePage::pressedAt(const AnswerSpot &spot)
{
    m_answerAtFooter = true;
    m_spot = spot;
    m_pinnedFooter.reset();
    if (spot.holder && spot.button && spot.holder->isVisible() && m_scroll->isVisible()) {
        layOutNow();
        m_pinnedFooter = footerTop();
    }
}

EditorFooter *ConsolePage::footer() const
{
    return m_footer;
}

QAbstractButton *ConsolePage::footerMainButton() const
{
    return m_footer ? m_footer->mainButton() : nullptr;
}

QAbstractButton *ConsolePage::footerBackButton() const
{
    return m_footer ? m_footer->backButton() : nullptr;
}

QAbstractButton *ConsolePage::makeBackButton(const QString &label)
{
    auto *back = new TonalButton(label);
    connect(back, &QAbstractButton::clicked, this, &ConsolePage::leaveByUser);
    m_backButtons.append(back);
    return back;
}

void ConsolePage::leaveByUser()
{
    if (!m_busy)
        leavePage(this);
}

void ConsolePage::beginAction()
{
    m_busy = true;
    m_error.reset();
    m_notice.reset();
    rebuild();
}

namespace {

// The first control inside a widget that the keyboard can reach, in the order Tab takes them.
QWidget *securityFocusTarget(QWidget *field)
{
    QWidget *candidate = field;
    for (int step = 0; candidate && step < 1000; ++step) {
        if ((candidate == field || field->isAncestorOf(candidate)) && (candidate->focusPolicy() & Qt::TabFocus)
            && candidate->isVisible() && candidate->isEnabled())
            return candidate;
        candidate = candidate->nextInFocusChain();
        if (candidate == field)
            break;
    }
    return field;
}

} // namespace

void ConsolePage::refuseAt(QWidget *field)
{
    rebuild();
    if (!field || !isAncestorOf(field) || !field->isVisible())
        return;
    QWidget *target = securityFocusTarget(field);
    target->setFocus(Qt::OtherFocusReason);
    layOutNow();
    QWidget *viewport = m_scroll->viewport();
    const int top = field->mapTo(viewport, QPoint(0, 0)).y();
    if (top >= 0 && top + field->height() <= viewport->height())
        return;
    // Out of view: brought into it, which is a move of the user's list, so the footer is free.
    m_pinnedFooter.reset();
    if (field->height() + 48 <= viewport->height()) {
        m_scroll->ensureWidgetVisible(field, 0, 24);
        return;
    }
    // Taller than the view: its top comes first, where its message stands above its controls.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    bar->setValue(qBound(0, field->mapTo(m_scroll->widget(), QPoint(0, 0)).y() - 24, bar->maximum()));
}

void ConsolePage::layOutNow()
{
    if (m_layingOut)
        return;
    m_layingOut = true;
    // A layout that changes a widget's size asks its parent's layout again: twice catches up.
    for (int pass = 0; pass < 2; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_layingOut = false;
}

int ConsolePage::footerTop() const
{
    // The pressed button is where the pointer is; the answer above it is what moves.
    return m_spot.button->mapTo(m_scroll->viewport(), QPoint(0, 0)).y();
}

bool ConsolePage::eventFilter(QObject *watched, QEvent *event)
{
    const bool footerMoved = m_spot.button && (watched == m_spot.holder || watched == m_spot.button);
    if (m_pinnedFooter && ((footerMoved && event->type() == QEvent::Move)
                           || (watched == m_scroll->widget() && event->type() == QEvent::Resize)))
        holdFooter();
    return QWidget::eventFilter(watched, event);
}

void ConsolePage::holdFooter()
{
    if (!m_pinnedFooter || !m_spot.holder || !m_spot.button || m_holding || !m_spot.holder->isVisible()
        || !m_scroll->isVisible())
        return;
    m_holding = true;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int wanted = bar->value() + footerTop() - *m_pinnedFooter;
    if (wanted == bar->value()) {
        m_holding = false;
        return;
    }
    // A list too short to scroll that far gets the room it lacks below its end.
    QWidget *list = m_scroll->widget();
    const int natural = list->layout()->hasHeightForWidth() ? list->layout()->totalHeightForWidth(list->width())
                                                            : list->minimumSizeHint().height();
    // Shown, the room also brings the column's spacing before it.
    const int spacing = qMax(0, m_column->spacing());
    const int taken = m_room->isHidden() ? 0 : m_room->height() + spacing;
    const int lacking = wanted + m_scroll->viewport()->height() - (natural - taken);
    if (lacking <= 0) {
        m_room->setFixedHeight(0);
        m_room->hide();
    } else {
        m_room->setFixedHeight(qMax(0, lacking - spacing));
        m_room->show();
    }
    // Run from the list's resize, this comes before the scroll area widens its range to the
    // new height: the range it will take is taken now, or the value would be cut to the old.
    const int reach = qMax(0, list->height() - m_scroll->viewport()->height());
    if (bar->maximum() < reach)
        bar->setMaximum(reach);
    // The range may grow only once the list is laid out with its room: then this runs again.
    bar->setValue(qBound(0, wanted, bar->maximum()));
    m_holding = false;
}

} // namespace korvath
