#include "admin_console/answer_places.h"

#include "admin_console/action_answer.h"
#include "admin_console/answer_spot.h"
#include "admin_console/scroll_hold.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QWidget>

namespace korvath {

AnswerPlaces::AnswerPlaces(ActionAnswer *top, QObject *parent) : QObject(parent), m_top(top) {}

void AnswerPlaces::add(ActionAnswer *place)
{
    // Rows' places go with their cards.
    m_places.removeIf([](const QPointer<ActionAnswer> &gone) { return !gone; });
    if (place && !m_places.contains(place))
        m_places.append(place);
}

void AnswerPlaces::takenAt(ActionAnswer *place)
{
    m_at = place;
    m_row.reset();
    m_rowHeld = false;
}

void AnswerPlaces::addRow(ActionAnswer *place, const QString &rowKey)
{
    if (!place)
        return;
    add(place);
    m_rowPlaces.removeIf([](const auto &row) { return !row.first; });
    m_rowPlaces.append({place, rowKey});
    if (m_row == rowKey)
        m_at = place;
}

void AnswerPlaces::takenAtRow(const QString &rowKey, QAbstractButton *pressed)
{
    m_at = nullptr;
    m_row = rowKey;
    for (const auto &[place, key] : std::as_const(m_rowPlaces)) {
        if (place && key == rowKey)
            m_at = place;
    }
    // The row's answer comes below its buttons; an answer above it that goes (a footer's, an
    // earlier row's) is made up for by the list. What is held is the row's buttons, which a
    // card made anew has too.
    QWidget *buttons = m_at ? rowButtons(m_at) : nullptr;
    ScrollHold *hold = ScrollHold::around(pressed);
    m_rowHeld = hold != nullptr;
    m_heldPlace = m_at;
    if (hold)
        hold->pin(buttons && buttons->isAncestorOf(pressed) ? buttons : static_cast<QWidget *>(pressed));
}

QWidget *AnswerPlaces::rowButtons(ActionAnswer *place)
{
    auto *column = place->parentWidget() ? qobject_cast<QBoxLayout *>(place->parentWidget()->layout()) : nullptr;
    const int at = column ? column->indexOf(place) : -1;
    // The item right above the place: a button, a box of them or a line of them.
    QLayoutItem *item = at > 0 ? column->itemAt(at - 1) : nullptr;
    if (!item)
        return nullptr;
    if (item->widget())
        return item->widget();
    return item->layout() && item->layout()->count() > 0 ? item->layout()->itemAt(0)->widget() : nullptr;
}

void AnswerPlaces::followRow(ActionAnswer *place)
{
    m_heldPlace = place;
    QWidget *buttons = rowButtons(place);
    if (ScrollHold *hold = ScrollHold::around(buttons))
        hold->repin(buttons);
}

void AnswerPlaces::offerRetry(ActionAnswer *place, const std::optional<AnswerRetry> &retry)
{
    if (retry)
        connect(place->makeRetry(retry->label), &QAbstractButton::clicked, this, retry->action);
}

ActionAnswer *AnswerPlaces::makeRow(const QString &rowKey, const std::optional<AnswerRetry> &retry)
{
    auto *place = new ActionAnswer;
    offerRetry(place, retry);
    addRow(place, rowKey);
    return place;
}

void AnswerPlaces::actAtRow(QAbstractButton *button, const QString &rowKey, std::function<void()> action)
{
    connect(button, &QAbstractButton::clicked, this, [this, button, rowKey, action = std::move(action)] {
        // Before the action runs, which may answer at once; the button stays where it was
        // pressed.
        takenAtRow(rowKey, button);
        action();
    });
}

AnswerSpot *AnswerPlaces::makeSpot(QAbstractButton *button, std::function<void()> action,
                                   const std::optional<AnswerRetry> &retry)
{
    auto *spot = new AnswerSpot;
    offerRetry(spot->answer(), retry);
    add(spot->answer());
    if (button)
        addToSpot(spot, button, std::move(action));
    return spot;
}

void AnswerPlaces::addToSpot(AnswerSpot *spot, QAbstractButton *button, std::function<void()> action)
{
    if (!spot || !button)
        return;
    if (!spot->isAncestorOf(button))
        spot->addControl(button);
    // Held before the action runs, which may answer at once; the answer is the spot's.
    spot->answerPresses(button);
    connect(button, &QAbstractButton::clicked, this, [this, place = QPointer(spot->answer()), action = std::move(action)] {
        if (place)
            takenAt(place);
        m_spotActing = true;
        action();
        m_spotActing = false;
    });
}

ActionAnswer *AnswerPlaces::current() const
{
    // A row's card may not have been shown yet: it is made with the list.
    if (m_row)
        return m_at ? m_at.data() : m_top;
    const QWidget *holder = m_at ? m_at->parentWidget() : nullptr;
    return holder && !holder->isHidden() ? m_at.data() : m_top;
}

void AnswerPlaces::setDetail(QWidget *detail)
{
    m_detail = detail;
    placeDetail(current());
}

ActionAnswer *AnswerPlaces::show(bool busy, const std::optional<QString> &error, bool retryShown,
                                 const std::optional<QString> &notice)
{
    ActionAnswer *shown = current();
    QList<ActionAnswer *> all;
    if (m_top)
        all.append(m_top);
    for (const QPointer<ActionAnswer> &place : std::as_const(m_places)) {
        if (place)
            all.append(place);
    }
    for (ActionAnswer *place : std::as_const(all)) {
        if (place == shown)
            continue;
        place->setBusy(false);
        place->setError(std::nullopt);
        place->setRetryShown(false);
        place->setNotice(std::nullopt);
    }
    if (!shown)
        return nullptr;
    if (m_row && m_rowHeld && shown == m_at && shown != m_heldPlace)
        followRow(shown);
    shown->setBusy(busy);
    shown->setError(error);
    shown->setRetryShown(retryShown);
    shown->setNotice(notice);
    placeDetail(shown);
    return shown;
}

void AnswerPlaces::placeDetail(ActionAnswer *shown)
{
    QWidget *holder = shown ? shown->parentWidget() : nullptr;
    auto *layout = holder ? qobject_cast<QBoxLayout *>(holder->layout()) : nullptr;
    if (!m_detail || !layout)
        return;
    if (layout->indexOf(m_detail) == layout->indexOf(shown) + 1)
        return;
    if (QWidget *from = m_detail->parentWidget(); from && from->layout())
        from->layout()->removeWidget(m_detail);
    layout->insertWidget(layout->indexOf(shown) + 1, m_detail);
    m_detail->show();
}

} // namespace korvath
