#include "admin_console/editor_footer.h"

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
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_answer = new QVBoxLayout;
    m_answer->setContentsMargins(0, 0, 0, 0);
    m_answer->setSpacing(12);
    column->addLayout(m_answer);
    auto *main = new FilledButton(mainLabel);
    main->setIconName(mainIcon);
    m_main = main;
    connect(main, &QAbstractButton::clicked, this, &EditorFooter::mainClicked);
    column->addWidget(main);
    if (!backLabel.isEmpty()) {
        auto *back = new TonalButton(backLabel);
        m_back = back;
        connect(back, &QAbstractButton::clicked, this, &EditorFooter::backClicked);
        column->addWidget(back);
    }
}

void EditorFooter::setMain(const QString &label, const QString &icon)
{
    m_main->setText(label);
    m_main->setIconName(icon);
}

void EditorFooter::setState(bool busy, bool mainEnabled)
{
    m_main->setEnabled(!busy && mainEnabled);
    if (m_back)
        m_back->setEnabled(!busy);
}

} // namespace korvath
