#include "admin_console/console_page.h"

#include "admin_console/action_answer.h"
#include "admin_console/answer_places.h"
#include "admin_console/answer_spot.h"
#include "admin_console/editor_footer.h"
#include "admin_console/page_closing.h"
#include "admin_console/scroll_hold.h"

#include "core/kit/kit_buttons.h"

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
    connect(footer->answer()->makeRetry(retryLabel()), &QAbstractButton::clicked, this, &ConsolePage::retry);
    // Before the page's own handler runs, which may answer at once.
    m_places->add(footer->answer());
    connect(footer, &EditorFooter::pressed, this, [this, footer] { m_places->takenAt(footer->answer()); });
    connect(footer, &EditorFooter::backClicked, this, &ConsolePage::leaveByUser);
    return footer;
}

AnswerSpot *ConsolePage::makeAnswerSpot(QAbstractButton *button, std::function<void()> action)
{
    auto *spot = new AnswerSpot;
    connect(spot->answer()->makeRetry(retryLabel()), &QAbstractButton::clicked, this, &ConsolePage::retry);
    m_places->add(spot->answer());
    if (button)
        addToAnswerSpot(spot, button, std::move(action));
    return spot;
}

void ConsolePage::addToAnswerSpot(AnswerSpot *spot, QAbstractButton *button, std::function<void()> action)
{
    if (!spot)
        return;
    if (!spot->isAncestorOf(button))
        spot->addControl(button);
    // Held before the action runs, which may answer at once.
    spot->answerPresses(button);
    connect(button, &QAbstractButton::clicked, this, [this, spot, action = std::move(action)] {
        m_places->takenAt(spot->answer());
        // The action's beginAction answers here, not at the top.
        m_spotPressed = true;
        action();
        m_spotPressed = false;
    });
}

ActionAnswer *ConsolePage::makeRowAnswer(const QString &rowKey)
{
    auto *answer = new ActionAnswer;
    // Read again from the row, the list kept where it stands.
    connect(answer->makeRetry(retryLabel()), &QAbstractButton::clicked, this, [this] {
        keepPlace(m_scroll->verticalScrollBar()->value());
        retry();
    });
    m_places->addRow(answer, rowKey);
    return answer;
}

void ConsolePage::actAtRow(QAbstractButton *button, const QString &rowKey, std::function<void()> action)
{
    connect(button, &QAbstractButton::clicked, this, [this, button, rowKey, action = std::move(action)] {
        // Before the action runs, which may answer at once; the button stays where it was
        // pressed.
        m_places->takenAtRow(rowKey, button);
        action();
    });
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
    if (!isBusy())
        leavePage(this);
}

void ConsolePage::beginAction()
{
    if (!m_spotPressed)
        m_places->takenAt(nullptr);
    beginRowAction();
}

void ConsolePage::beginRowAction()
{
    // The list's place, for the reload that may follow.
    m_writePlace = m_scroll->verticalScrollBar()->value();
    m_write.setBusy(true);
    m_write.setError(std::nullopt);
    m_write.setNotice(std::nullopt);
    rebuild();
}

void ConsolePage::refuseAt(QWidget *field)
{
    rebuild();
    if (field && isAncestorOf(field))
        m_hold->refuseAt(field);
}

} // namespace korvath
