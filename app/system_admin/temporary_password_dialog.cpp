/*
 * Shows one password in a selectable label and lets go of it when the dialog ends. done() wipes
 * before the base class finishes the dialog, and the destructor wipes for a dialog destroyed
 * without done(). When both run, the second wipe just meets empty text.
 */
#include "system_admin/temporary_password_dialog.h"

#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

TemporaryPasswordDialog::TemporaryPasswordDialog(QString password, QWidget *parent)
    : KitDialog(u"رمز موقت کاربر"_s, parent), m_password(std::move(password)), m_label(new QLabel)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new TextBlock(u"این رمز را امن به صاحب حساب تحویل دهید؛ تغییر رمز در ورود بعدی الزامی است."_s));
    // Plain text keeps a password holding characters such as < or & from being taken for markup by
    // QLabel's automatic detection.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(m_password);
    m_label->setLayoutDirection(Qt::LeftToRight);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_label->setWordWrap(true);
    TextStyle style = currentTheme().titleMedium;
    style.weight = QFont::Bold;
    m_label->setFont(style.font());
    column->addWidget(m_label);
    setBody(body);
    addAction(new FilledButton(u"بستن"_s), QDialog::Accepted);
}

TemporaryPasswordDialog::~TemporaryPasswordDialog()
{
    // The label is a child widget, deleted later by the QWidget destructor, so it can still be
    // cleared here.
    wipe();
}

void TemporaryPasswordDialog::done(int result)
{
    wipe();
    KitDialog::done(result);
}

void TemporaryPasswordDialog::wipe()
{
    // The label lets go of its copy first, so the one left is overwritten in place.
    m_label->clear();
    m_password.fill(QChar(u'\0'));
    m_password.clear();
}

} // namespace korvath
