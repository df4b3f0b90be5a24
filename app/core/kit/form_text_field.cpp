#include "core/kit/form_text_field.h"

#include "core/kit/field_message.h"
#include "core/kit/focus_in_view.h"
#include "core/kit/length_limit.h"
#include "core/kit/line_rewrite.h"
#include "core/kit/paste_guard.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/text/display_text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cmath>

namespace korvath {

FormTextField::FormTextField(const QString &label, int lines, QWidget *parent)
    : QWidget(parent), m_label(label), m_labelBlock(new TextBlock(label, this)), m_errorBlock(fieldMessageLine(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_labelBlock->setTextStyle(currentTheme().labelLarge);
    m_labelBlock->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    column->addWidget(m_labelBlock);

    if (lines > 1) {
        m_lines = new GuardedPlainTextEdit(this);
        m_lines->setAccessibleName(label);
        m_lines->setTabChangesFocus(true);
        const qreal lineHeight = QFontMetricsF(m_lines->font()).lineSpacing();
        m_lines->setFixedHeight(int(std::ceil(lineHeight * lines)) + 16);
        column->addWidget(m_lines);
    } else {
        m_line = new QLineEdit(this);
        m_line->setAccessibleName(label);
        column->addWidget(m_line);
    }
    m_limit = new LengthLimit(input(), 0);
    connect(m_limit, &LengthLimit::changed, this, &FormTextField::textChanged);

    column->addWidget(m_errorBlock);
    column->addWidget(m_limit->note());
}

QWidget *FormTextField::input() const
{
    return m_line ? static_cast<QWidget *>(m_line) : static_cast<QWidget *>(m_lines);
}

QString FormTextField::text() const
{
    return m_line ? m_line->text() : m_lines->toPlainText();
}

void FormTextField::setText(const QString &text)
{
    m_limit->setText(text);
}

void FormTextField::showStoredText(const QString &text)
{
    m_limit->showStoredText(text);
}

void FormTextField::setPlaceholder(const QString &text)
{
    m_placeholder = text;
    applyPlaceholder();
}

void FormTextField::applyPlaceholder()
{
    // The multi-line field draws its placeholder in the application's direction: a left to
    // right one (a JSON sample) keeps its order only in an isolate of its own.
    const bool isolate = !m_placeholder.isEmpty() && input()->layoutDirection() == Qt::LeftToRight;
    const QString shown = isolate ? leftToRightIsolate(m_placeholder) : m_placeholder;
    if (m_line)
        m_line->setPlaceholderText(shown);
    else
        m_lines->setPlaceholderText(shown);
}

void FormTextField::setMaxLength(int length)
{
    m_limit->setLimit(length);
}

int FormTextField::maxLength() const
{
    return m_limit->limit();
}

void FormTextField::setInputFilter(std::function<QString(const QString &)> filter)
{
    m_filter = std::move(filter);
    if (m_line)
        LineRewrite::attach(m_line, m_filter ? LineRewrite::wholeText(m_filter) : LineRewrite::Rule());
    else
        m_limit->setFilter(m_filter);
}

void FormTextField::setLeadingText(const QString &text)
{
    if (!m_leading) {
        // The input moves into a row of its own, the text before it.
        auto *column = static_cast<QVBoxLayout *>(layout());
        const int at = column->indexOf(input());
        m_inputRow = new QWidget(this);
        m_inputRow->setLayoutDirection(input()->layoutDirection());
        auto *row = new QHBoxLayout(m_inputRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        m_leading = new TextBlock(QString(), m_inputRow);
        m_leading->setTextStyle(currentTheme().bodyLarge);
        m_leading->setTextDirection(Qt::LeftToRight);
        m_leading->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        row->addWidget(m_leading, 0, Qt::AlignVCenter);
        column->removeWidget(input());
        row->addWidget(input(), 1);
        column->insertWidget(at, m_inputRow);
    }
    m_leading->setText(text);
    m_leading->setFixedWidth(m_leading->sizeHint().width());
}

void FormTextField::setTextDirection(Qt::LayoutDirection direction)
{
    input()->setLayoutDirection(direction);
    if (m_inputRow)
        m_inputRow->setLayoutDirection(direction);
    if (m_lines) {
        // The plain-text layout does not mirror a leading alignment: right to left text must
        // be aligned to the right explicitly. In a right to left field each paragraph still
        // reads in the direction of its first letter, so a Latin line keeps its order ("When
        // …?"); a left to right field holds code and reads left to right throughout.
        QTextOption option = m_lines->document()->defaultTextOption();
        option.setTextDirection(direction == Qt::RightToLeft ? Qt::LayoutDirectionAuto : direction);
        option.setAlignment((direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
        m_lines->document()->setDefaultTextOption(option);
    }
    applyPlaceholder();
}

void FormTextField::setInputHints(Qt::InputMethodHints hints)
{
    input()->setInputMethodHints(hints);
}

void FormTextField::setErrorText(const QString &text)
{
    const bool shown = !text.isEmpty() && text != m_error;
    m_error = text;
    m_errorBlock->setText(text);
    m_errorBlock->setVisible(!text.isEmpty());
    // A message that comes as the reader edits the field shows with it.
    if (QWidget *edited = input(); shown && edited && edited->hasFocus())
        bringAnswerIntoView(m_errorBlock);
}

} // namespace korvath
