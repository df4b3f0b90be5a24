#include "admin_console/answer_places.h"

#include "admin_console/action_answer.h"
#include "admin_console/scroll_hold.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QVBoxLayout>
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

void AnswerPlaces::takenAtRow(const QString &rowKey)
{
    m_at = nullptr;
    m_row = rowKey;
    for (const auto &[place, key] : std::as_const(m_rowPlaces)) {
        if (place && key == rowKey)
            m_at = place;
    }
}

ActionAnswer *AnswerPlaces::makePlace(const std::optional<AnswerRetry> &retry)
{
    auto *place = new ActionAnswer;
    if (retry)
        connect(place->makeRetry(retry->label), &QAbstractButton::clicked, this, retry->action);
    return place;
}

ActionAnswer *AnswerPlaces::makeRow(const QString &rowKey, const std::optional<AnswerRetry> &retry)
{
    ActionAnswer *place = makePlace(retry);
    addRow(place, rowKey);
    return place;
}

void AnswerPlaces::actAtRow(QAbstractButton *button, const QString &rowKey, std::function<void()> action)
{
    connect(button, &QAbstractButton::clicked, this, [this, rowKey, action = std::move(action)] {
        // Before the action runs, which may answer at once.
        takenAtRow(rowKey);
        action();
    });
}

QWidget *AnswerPlaces::makeSpot(QAbstractButton *button, std::function<void()> action,
                                const std::optional<AnswerRetry> &retry)
{
    auto *spot = new QWidget;
    auto *column = new QVBoxLayout(spot);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    ActionAnswer *place = makePlace(retry);
    column->addWidget(place);
    add(place);
    addToSpot(spot, button, std::move(action));
    return spot;
}

void AnswerPlaces::addToSpot(QWidget *spot, QAbstractButton *button, std::function<void()> action)
{
    auto *place = spot ? spot->findChild<ActionAnswer *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!place || !spot->layout())
        return;
    spot->layout()->addWidget(button);
    connect(button, &QAbstractButton::clicked, this, [this, spot, place, button, action = std::move(action)] {
        // Held before the action runs, which may answer at once; the answer is the spot's.
        if (ScrollHold *hold = ScrollHold::around(button))
            hold->pin(button, spot);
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
