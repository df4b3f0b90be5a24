#include "admin_console/editor_footer.h"

#include "core/kit/kit_buttons.h"

#include <QAbstractButton>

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
    : AnswerSpot(parent), m_ownLabel(mainLabel), m_ownIcon(mainIcon)
{
    auto *main = new FilledButton(mainLabel);
    main->setIconName(mainIcon);
    m_main = main;
    addControl(main);
    answerPresses(main);
    connect(main, &QAbstractButton::clicked, this, &EditorFooter::mainClicked);
    if (!backLabel.isEmpty()) {
        auto *back = new TonalButton(backLabel);
        m_back = back;
        connect(back, &QAbstractButton::clicked, this, &EditorFooter::backClicked);
        addTrailing(back);
    }
}

void EditorFooter::addButton(QAbstractButton *button)
{
    addControl(button);
    m_extra.append(button);
    // Held before the page's own handler, connected later, runs: it may answer at once.
    answerPresses(button);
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
