#pragma once

#include "admin_console/action_answer.h"
#include "core/kit/error_feedback.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/status_feedback.h"
#include "shown_widgets.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QString>
#include <QWidget>

#include <functional>

namespace korvath::test {

// Watches a row of a staff list while a change made from it is answered. The row is asked for
// each time (a list makes its cards anew), and so is where the page shows its answer now and,
// for a page that makes its whole list anew, the scroll area.
class RowWatch
{
public:
    RowWatch(std::function<QScrollArea *()> scroll, std::function<QWidget *()> row, std::function<ActionAnswer *()> answer)
        : m_scrollArea(std::move(scroll)), m_row(std::move(row)), m_answer(std::move(answer))
    {
    }
    RowWatch(QScrollArea *scroll, std::function<QWidget *()> row, std::function<ActionAnswer *()> answer)
        : RowWatch([scroll] { return scroll; }, std::move(row), std::move(answer))
    {
    }

    QWidget *row() const { return m_row(); }

    // Scrolls the row into the middle of the view, the list past its top; false when the list
    // does not reach that far.
    bool scrollToMiddle()
    {
        const bool reached = QTest::qWaitFor(
            [&] {
                settleLayouts();
                QScrollArea *scroll = m_scrollArea();
                if (QWidget *card = row())
                    scroll->ensureWidgetVisible(card, 0, scroll->viewport()->height() / 3);
                return scroll->verticalScrollBar()->value() > 0;
            },
            5000);
        settleLayouts();
        return reached;
    }

    // From now on the list and the row are to stand where they do now.
    void note()
    {
        settleLayouts();
        m_scrolled = m_scrollArea()->verticalScrollBar()->value();
        m_rowAt = viewTop(m_scrollArea(), row());
    }

    // The answer, while the page shows it in the row.
    ActionAnswer *answerInRow() const
    {
        ActionAnswer *answer = m_answer();
        QWidget *card = row();
        return answer && card && card->isAncestorOf(answer) ? answer : nullptr;
    }

    // How the list or the row moved since note(); empty when neither did.
    QString moved() const
    {
        settleLayouts();
        QScrollArea *scroll = m_scrollArea();
        const int scrolled = scroll->verticalScrollBar()->value();
        if (scrolled != m_scrolled)
            return QStringLiteral("the list scrolled from %1 to %2").arg(m_scrolled).arg(scrolled);
        QWidget *card = row();
        if (!card)
            return QStringLiteral("the row is gone");
        if (viewTop(scroll, card) != m_rowAt)
            return QStringLiteral("the row moved from %1 to %2").arg(m_rowAt).arg(viewTop(scroll, card));
        return {};
    }

    // How the row moved in the view since note(), the list scrolled or not; empty when it did not.
    QString rowMoved() const
    {
        settleLayouts();
        QWidget *card = row();
        if (!card)
            return QStringLiteral("the row is gone");
        const int at = viewTop(m_scrollArea(), card);
        return at == m_rowAt ? QString() : QStringLiteral("the row moved from %1 to %2").arg(m_rowAt).arg(at);
    }

    // Whether the widget is shown whole in the list's view.
    bool shows(const QWidget *widget) const { return inView(m_scrollArea(), widget); }

private:
    std::function<QScrollArea *()> m_scrollArea;
    std::function<QWidget *()> m_row;
    std::function<ActionAnswer *()> m_answer;
    int m_scrolled = 0;
    int m_rowAt = 0;
};

} // namespace korvath::test
