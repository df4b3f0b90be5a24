/*
 * Builds a labelled input around a QLineEdit and passes its text changes and Return presses on as
 * its own signals. The icon, suffix and eye button are created only when first asked for, so their
 * pointers stay null until then and are tested before use. Visibility and error state are kept
 * here, but the owner drives both: pressing the eye only emits a signal, and the validator runs
 * only through validate().
 */
#include "account/account_text_field.h"

#include "core/kit/field_icon.h"
#include "core/kit/field_message.h"
#include "core/kit/icons.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/length_limit.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

// m_limit is built from m_edit, so m_edit must stay declared before it in the class. The column
// layout belongs to this widget, which makes it the parent of the widgets placed in it.
AccountTextField::AccountTextField(const QString &label, QWidget *parent)
    : QWidget(parent), m_label(label), m_labelBlock(new TextBlock(label)), m_edit(new QLineEdit),
      m_errorBlock(fieldMessageLine()), m_limit(new LengthLimit(m_edit, 0))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_labelBlock->setTextStyle(currentTheme().labelLarge);
    m_labelBlock->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    column->addWidget(m_labelBlock);

    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    m_edit->setAccessibleName(label);
    m_edit->setMinimumHeight(48);
    m_row->addWidget(m_edit, 1);
    column->addLayout(m_row);

    column->addWidget(m_errorBlock);
    column->addWidget(m_limit->note());

    // textChanged also fires for setText(), so listeners hear changes made by code as well as
    // typing.
    connect(m_edit, &QLineEdit::textChanged, this, &AccountTextField::textChanged);
    connect(m_edit, &QLineEdit::returnPressed, this, &AccountTextField::submitted);
    // The eye's icon is drawn in a colour taken from the theme at that moment, so it has to be
    // made again when the theme changes.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, [this] { refreshEye(); });
}

QString AccountTextField::text() const
{
    return m_edit->text();
}

void AccountTextField::setText(const QString &text)
{
    m_edit->setText(text);
}

void AccountTextField::setMaxLength(int length)
{
    m_limit->setLimit(length);
}

void AccountTextField::setIconName(const QString &name)
{
    // Later calls swap the picture on the existing icon, so the field does not collect a second
    // one.
    if (!m_icon)
        m_icon = new FieldIcon(m_edit, name, m_label);
    else
        m_icon->setIconName(name);
}

void AccountTextField::setSuffix(const QString &suffix)
{
    if (!m_suffix) {
        m_suffix = new QLabel;
        m_suffix->setTextFormat(Qt::PlainText);
        m_suffix->setLayoutDirection(Qt::LeftToRight);
        m_suffix->setFont(currentTheme().bodyLarge.font());
        m_row->addWidget(m_suffix);
    }
    // The text is wrapped in a left-to-right isolate (U+2066) and its closing mark (U+2069), which
    // keeps the plus of "+98" in front inside right-to-left text.
    m_suffix->setText(QChar(0x2066) + suffix + QChar(0x2069));
}

QString AccountTextField::suffix() const
{
    // Drops the two invisible marks added by setSuffix(): five stored characters give back the
    // three of "+98".
    return m_suffix ? m_suffix->text().mid(1).chopped(1) : QString();
}

void AccountTextField::setLeftToRight()
{
    m_edit->setLayoutDirection(Qt::LeftToRight);
    m_edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The suffix stays at the field's right end.
    m_row->setDirection(QBoxLayout::LeftToRight);
}

// Can be called again with the same value: the eye is added once and removed once. Each call ends
// with the visible flag off, so a password that was being shown is hidden again.
void AccountTextField::setPassword(bool password)
{
    m_edit->setInputMethodHints(password ? Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase
                                         : Qt::ImhNone);
    if (password && !m_eye) {
        m_eye = new QAction(this);
        m_edit->addAction(m_eye, QLineEdit::TrailingPosition);
        // Tab goes from the field to its eye; a click on the eye leaves the caret in the field.
        makeFieldActionPressable(m_edit, m_eye);
        connect(m_eye, &QAction::triggered, this, &AccountTextField::passwordVisibilityToggled);
    }
    if (!password && m_eye) {
        m_edit->removeAction(m_eye);
        delete m_eye;
        // The pointer must be cleared, since setPasswordVisible() just below and refreshEye() use
        // it to tell whether an eye exists.
        m_eye = nullptr;
    }
    setPasswordVisible(false);
}

// The owner calls this in answer to passwordVisibilityToggled; the press itself changes nothing in
// the field.
void AccountTextField::setPasswordVisible(bool visible)
{
    m_visible = visible;
    if (m_eye)
        m_edit->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
    refreshEye();
}

void AccountTextField::refreshEye()
{
    if (!m_eye)
        return;
    // Icon and tooltip name what the next press will do, not the present state: a visible password
    // gets the "off" icon and the text for hiding.
    m_eye->setIcon(themedIcon(m_visible ? u"round/visibility_off"_s : u"round/visibility"_s,
                              currentTheme().colors.onSurfaceVariant));
    m_eye->setToolTip(m_visible ? u"پنهان‌کردن رمز"_s : u"نمایش رمز"_s);
    m_eye->setText(m_eye->toolTip());
}

// Replacing the check does not run it, so a message already shown stays until the next validate()
// or setErrorText().
void AccountTextField::setValidator(std::function<QString(const QString &)> validator)
{
    m_validator = std::move(validator);
}

bool AccountTextField::validate()
{
    // Without a validator the text passes, and a passing check also clears the earlier message.
    setErrorText(m_validator ? m_validator(text()) : QString());
    return m_error.isEmpty();
}

// Also open to the form for messages that do not come from the validator. Typing does not clear
// the message, and an empty text hides the line.
void AccountTextField::setErrorText(const QString &text)
{
    m_error = text;
    m_errorBlock->setText(text);
    m_errorBlock->setVisible(!text.isEmpty());
}

} // namespace korvath
