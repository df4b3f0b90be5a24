#include "admin_console/console_page.h"

#include "admin_console/action_answer.h"
#include "admin_console/answer_places.h"
#include "admin_console/answer_spot.h"
#include "admin_console/editor_footer.h"
#include "admin_console/list_place.h"
#include "admin_console/page_closing.h"

#include "core/kit/kit_buttons.h"
#include "core/kit/unsaved_edits.h"

#include <utility>


// The editing page's footer: answers where the user acted, the buttons kept in place while
// answers come and go, and a refused save's words until the form changes.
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
    return m_places->makeSpot(button, std::move(action), AnswerRetry{retryLabel(), [this] { retry(); }});
}

void ConsolePage::addToAnswerSpot(AnswerSpot *spot, QAbstractButton *button, std::function<void()> action)
{
    m_places->addToSpot(spot, button, std::move(action));
}

ActionAnswer *ConsolePage::makeRowAnswer(const QString &rowKey)
{
    // Read again from the row, the list kept where it stands.
    return m_places->makeRow(rowKey, AnswerRetry{retryLabel(), [this] {
                                                     m_place->keepCurrent();
                                                     retry();
                                                 }});
}

void ConsolePage::actAtRow(QAbstractButton *button, const QString &rowKey, std::function<void()> action)
{
    m_places->actAtRow(button, rowKey, std::move(action));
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
    // A spot's action is answered there, not at the top.
    if (!m_places->isSpotActing())
        m_places->takenAt(nullptr);
    beginRowAction();
}

void ConsolePage::beginRowAction()
{
    // The list's place, for the reload that may follow.
    m_place->noteWrite();
    m_write.setBusy(true);
    m_write.setError(std::nullopt);
    m_write.setNotice(std::nullopt);
    rebuild();
}

void ConsolePage::showRefusal()
{
    // The refusal is the answer now, and it goes with its cause: the form's next change takes
    // it away. Changes made before it (heard a moment later) are the form it refused.
    m_write.setRefusal(false);
    UnsavedEdits *edits = UnsavedEdits::of(this);
    if (edits)
        edits->check();
    m_write.setNotice(std::nullopt);
    m_write.setRefusal(true);
    if (edits)
        connect(edits, &UnsavedEdits::edited, this, &ConsolePage::dropRefusal, Qt::UniqueConnection);
    rebuild();
}

void ConsolePage::dropRefusal()
{
    if (m_write.dropRefusal())
        rebuild();
}

} // namespace korvath
