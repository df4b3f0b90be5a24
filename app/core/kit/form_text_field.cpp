#include "core/kit/form_text_field.h"

#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/text/display_text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QValidator>
#include <QVBoxLayout>

#include <cmath>

namespace korvath {

namespace {

// Runs the field's filter and limit inside the line edit's own edit, so the caret stays put.
class RewritingValidator : public QValidator
{
public:
    RewritingValidator(std::function<QString(const QString &)> rewrite, QObject *parent)
        : QValidator(parent), m_rewrite(std::move(rewrite))
    {
    }

    State validate(QString &input, int &position) const override
    {
        const QString before = input.left(position);
        const QString rewritten = m_rewrite(input);
        if (rewritten != input) {
            // The caret follows the characters that were kept before it.
            position = int(qMin<qsizetype>(m_rewrite(before).size(), rewritten.size()));
            input = rewritten;
        }
        return Acceptable;
    }

private:
    std::function<QString(const QString &)> m_rewrite;
};

} // namespace

FormTextField::FormTextField(const QString &label, int lines, QWidget *parent)
    : QWidget(parent), m_label(label), m_labelBlock(new TextBlock(label, this)), m_errorBlock(new TextBlock(QString(), this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_labelBlock->setTextStyle(currentTheme().labelLarge);
    m_labelBlock->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    column->addWidget(m_labelBlock);

    if (lines > 1) {
        m_lines = new QPlainTextEdit(this);
        m_lines->setAccessibleName(label);
        m_lines->setTabChangesFocus(true);
        const qreal lineHeight = QFontMetricsF(m_lines->font()).lineSpacing();
        m_lines->setFixedHeight(int(std::ceil(lineHeight * lines)) + 16);
        column->addWidget(m_lines);
        connect(m_lines, &QPlainTextEdit::textChanged, this, &FormTextField::edited);
    } else {
        m_line = new QLineEdit(this);
        m_line->setAccessibleName(label);
        column->addWidget(m_line);
        connect(m_line, &QLineEdit::textChanged, this, &FormTextField::edited);
    }

    TextStyle errorStyle = currentTheme().bodySmall;
    errorStyle.size = 12;
    m_errorBlock->setTextStyle(errorStyle);
    m_errorBlock->setColor([](const Theme &theme) { return theme.colors.error; });
    m_errorBlock->hide();
    column->addWidget(m_errorBlock);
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
    m_allowance = 0;
    applyLineLimit();
    if (m_line)
        m_line->setText(text);
    else
        m_lines->setPlainText(text);
}

void FormTextField::showStoredText(const QString &text)
{
    // Stored text is not cut on the way in: what is shown is what a save sends back.
    m_allowance = int(text.size());
    applyLineLimit();
    if (m_line)
        m_line->setText(text);
    else
        m_lines->setPlainText(text);
}

int FormTextField::currentLimit() const
{
    return m_maxLength > 0 ? qMax(m_maxLength, m_allowance) : 0;
}

void FormTextField::applyLineLimit()
{
    // Without a limit of its own the line edit's is the caller's business.
    if (m_line && m_maxLength > 0)
        m_line->setMaxLength(currentLimit());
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
    m_maxLength = length;
    m_allowance = 0;
    if (m_line)
        m_line->setMaxLength(length > 0 ? length : 32767);
    else
        edited();
}

void FormTextField::setInputFilter(std::function<QString(const QString &)> filter)
{
    m_filter = std::move(filter);
    if (m_line) {
        delete m_line->validator();
        m_line->setValidator(m_filter ? new RewritingValidator(m_filter, m_line) : nullptr);
    } else {
        edited();
    }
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
    m_error = text;
    m_errorBlock->setText(text);
    m_errorBlock->setVisible(!text.isEmpty());
}

void FormTextField::edited()
{
    if (m_rewriting)
        return;
    if (m_lines) {
        // The multi-line field has no validator: rewrite the document in place.
        QString text = m_lines->toPlainText();
        QString rewritten = m_filter ? m_filter(text) : text;
        if (m_maxLength > 0 && rewritten.size() > currentLimit())
            rewritten.truncate(currentLimit());
        if (rewritten != text) {
            m_rewriting = true;
            const int position = m_lines->textCursor().position();
            m_lines->setPlainText(rewritten);
            QTextCursor cursor = m_lines->textCursor();
            cursor.setPosition(qMin(position, int(rewritten.size())));
            m_lines->setTextCursor(cursor);
            m_rewriting = false;
        }
    }
    // Once shortened, a text past the limit may not grow back.
    if (m_allowance > m_maxLength && text().size() < m_allowance) {
        m_allowance = int(text().size());
        applyLineLimit();
    }
    Q_EMIT textChanged(text());
}

} // namespace korvath
