#include "admin_console/editor_footer.h"

#include "admin_console/action_answer.h"
#include "admin_console/scroll_hold.h"
#include "core/kit/kit_buttons.h"

#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

QString EditorFooter::backText()
{
    return u"بازگشت"_s;
}

QString EditorFooter::cancelText()
{
    return u"انصراف"_s;
}

EditorFooter::EditorFooter(const QString &mainLabel, const QString &mainIcon, const QString &backLabel, QWidget *parent)
    : QWidget(parent), m_ownLabel(mainLabel), m_ownIcon(mainIcon)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    m_answer = new ActionAnswer;
    auto *main = new FilledButton(mainLabel);
    main->setIconName(mainIcon);
    m_main = main;
    connect(main, &QAbstractButton::clicked, this, [this] {
        press(m_main);
        Q_EMIT mainClicked();
    });
    m_column->addWidget(main);
    m_column->addWidget(m_answer);
    if (!backLabel.isEmpty()) {
        auto *back = new TonalButton(backLabel);
        m_back = back;
        connect(back, &QAbstractButton::clicked, this, &EditorFooter::backClicked);
        m_column->addWidget(back);
    }
}

void EditorFooter::addButton(QAbstractButton *button)
{
    m_column->insertWidget(m_column->indexOf(lastOwnButton()) + 1, button);
    m_extra.append(button);
    // Held before the page's own handler, connected later, runs: it may answer at once.
    connect(button, &QAbstractButton::clicked, this, [this, button] { press(button); });
}

void EditorFooter::press(QAbstractButton *button)
{
    // Where nothing can scroll to hold the button, nothing above it may change: the answer
    // goes below the buttons. Where the page scrolls, an answer below a button at the end of
    // the view would push the button up to show it; above, the list scrolls by its height.
    ScrollHold *hold = ScrollHold::around(this);
    const bool below = !hold || hold->fitsWithout(m_answer);
    placeAnswer(below);
    if (hold)
        hold->pin(button, below ? static_cast<QWidget *>(m_answer) : this);
    Q_EMIT pressed(button);
}

void EditorFooter::placeAnswer(bool below)
{
    if (m_column->indexOf(m_answer) == (below ? m_column->indexOf(lastOwnButton()) + 1 : 0))
        return;
    m_column->removeWidget(m_answer);
    m_column->insertWidget(below ? m_column->indexOf(lastOwnButton()) + 1 : 0, m_answer);
}

QWidget *EditorFooter::lastOwnButton() const
{
    return m_extra.isEmpty() ? static_cast<QWidget *>(m_main) : m_extra.constLast();
}

void EditorFooter::setMain(const QString &label, const QString &icon)
{
    m_main->setText(label);
    m_main->setIconName(icon);
}

void EditorFooter::setState(bool busy, bool mainEnabled)
{
    m_main->setEnabled(!busy && mainEnabled);
    for (QAbstractButton *button : std::as_const(m_extra))
        button->setEnabled(!busy);
    if (m_back)
        m_back->setEnabled(!busy);
}

} // namespace korvath
