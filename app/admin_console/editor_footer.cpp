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
    : EditorFooter(mainLabel, mainIcon, backLabel, FooterAnswer::AboveButtons, parent)
{
}

EditorFooter::EditorFooter(const QString &mainLabel, const QString &mainIcon, const QString &backLabel,
                           FooterAnswer answerAt, QWidget *parent)
    : QWidget(parent), m_ownLabel(mainLabel), m_ownIcon(mainIcon), m_answerAt(answerAt)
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
    if (m_answerAt == FooterAnswer::AboveButtons)
        m_column->addWidget(m_answer);
    m_column->addWidget(main);
    if (m_answerAt == FooterAnswer::BelowMain)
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
    m_extra.append(button);
    m_column->insertWidget(m_back ? m_column->indexOf(m_back) : m_column->count(), button);
    // Held before the page's own handler, connected later, runs: it may answer at once.
    connect(button, &QAbstractButton::clicked, this, [this, button] { press(button); });
}

void EditorFooter::press(QAbstractButton *button)
{
    // The answer stands above the buttons, at the footer's top, or right below the main one.
    if (ScrollHold *hold = ScrollHold::around(this))
        hold->pin(button, m_answerAt == FooterAnswer::AboveButtons ? static_cast<QWidget *>(this) : m_answer);
    Q_EMIT pressed(button);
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
