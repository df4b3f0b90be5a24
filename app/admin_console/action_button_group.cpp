/*
 * Lays action buttons out in rows and, when collapsed, offers all but the first through a sheet.
 * place() both measures and positions: heightForWidth() runs it without applying and resizeEvent()
 * with, so the height asked for and the rows drawn come from the same arithmetic. The sheet holds
 * copies; pressing one closes it with a number, and the coroutine then clicks the original button,
 * so the original's own handlers do the work.
 */
#include "admin_console/action_button_group.h"

#include "admin_console/admin_sheet.h"
#include "admin_console/lookup_sheet.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_scale.h"

#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

constexpr int actionsAcross = 8;
constexpr int actionsDown = 12;

// Taken by value as QPointers, because the group or a button may be deleted while the sheet is
// open.
QCoro::Task<> openActionSheet(QPointer<ActionButtonGroup> group, QList<QPointer<QAbstractButton>> others)
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(12);
    QList<QPointer<QAbstractButton>> listed;
    for (const QPointer<QAbstractButton> &source : others) {
        if (!source)
            continue;
        auto *copy = new FilledButton(source->text());
        if (auto *kit = qobject_cast<KitButton *>(source.data())) {
            copy->setIconName(kit->iconName());
            copy->setDestructive(kit->isDestructive());
        }
        copy->setEnabled(source->isEnabled());
        column->addWidget(copy);
        // Grows in step with the copies, so a skipped source shifts both lists alike and copy i
        // still stands for entry i.
        listed.append(source);
    }
    auto *sheet = new AdminSheet(u"عملیات حساب"_s, list);
    const QList<QAbstractButton *> copies = list->findChildren<QAbstractButton *>();
    // Answers count from 1, leaving 0 for a sheet closed without a choice: the second copy answers
    // 2, which picks listed.at(1).
    for (qsizetype i = 0; i < copies.size(); ++i)
        QObject::connect(copies.at(i), &QAbstractButton::clicked, sheet, [sheet, i] { sheet->done(int(i) + 1); });
    const int answer = co_await showAdminSheet(group, sheet);
    // The sheet is closed first; then the chosen action runs, if it may.
    if (!group || answer < 1 || answer > listed.size())
        co_return;
    // Looked at again after the wait, since the button may have been deleted or disabled since it
    // was copied.
    QAbstractButton *chosen = listed.at(answer - 1);
    if (chosen && chosen->isEnabled())
        chosen->click();
}

} // namespace

ActionButtonGroup::ActionButtonGroup(const QList<QAbstractButton *> &actions, bool collapse, QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    for (QAbstractButton *action : actions) {
        action->setParent(this);
        m_actions.append(action);
    }
    // With two actions, the extra button would only take the place of the one it hides.
    if (collapse && actions.size() > 2) {
        auto *more = new TonalButton(u"عملیات حساب"_s, this);
        more->setIconName(u"round/more_horiz"_s);
        m_more = more;
        connect(more, &QAbstractButton::clicked, this, &ActionButtonGroup::openMore);
        m_shown = {actions.first(), more};
        for (QAbstractButton *action : actions.mid(1))
            action->hide();
    } else {
        m_shown = actions;
    }
}

int ActionButtonGroup::columnsAt(int width)
{
    return textScaleFactor() > 1.2 || width < 300 ? 1 : 2;
}

QList<QAbstractButton *> ActionButtonGroup::shownButtons() const
{
    return m_shown;
}

void ActionButtonGroup::openMore()
{
    openActionSheet(this, m_actions.mid(1));
}

int ActionButtonGroup::place(int width, bool apply) const
{
    const int columns = columnsAt(width);
    // Two columns at width 320 give cells of (320 - 8) / 2 = 156, the second starting at 164. At
    // 301 the division rounds down to 146 and one pixel stays unused.
    const int cell = (width - (columns - 1) * actionsAcross) / columns;
    int y = 0;
    int rowHeight = 0;
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        QAbstractButton *button = m_shown.at(i);
        const int column = int(i % columns);
        // A row is as tall as its tallest button: after heights 40 and 48 the next row starts at
        // 48 + 12 = 60.
        if (column == 0 && i > 0) {
            y += rowHeight + actionsDown;
            rowHeight = 0;
        }
        const int height = button->sizeHint().height();
        rowHeight = qMax(rowHeight, height);
        if (apply) {
            const QRect logical(column * (cell + actionsAcross), y, cell, height);
            // Mirrors the cell for right-to-left layouts: at width 320 the first column then
            // starts at x = 164 instead of 0.
            button->setGeometry(QStyle::visualRect(layoutDirection(), QRect(0, 0, width, 0), logical));
            // setParent() in the constructor hid the buttons. Collapsed ones are not in m_shown
            // and stay hidden.
            button->show();
        }
    }
    return m_shown.isEmpty() ? 0 : y + rowHeight;
}

int ActionButtonGroup::heightForWidth(int width) const
{
    return place(width, false);
}

QSize ActionButtonGroup::sizeHint() const
{
    return QSize(320, heightForWidth(320));
}

void ActionButtonGroup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(width(), true);
}

} // namespace korvath
