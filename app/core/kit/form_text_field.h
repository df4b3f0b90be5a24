#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

namespace korvath {

class LengthLimit;
class TextBlock;

// A labelled text input of the forms: the label above the field, the field (one
// line, or several lines that scroll), the validation message below it in the error
// colour, and under that the note of its length limit (LengthLimit: a count near the limit,
// a line when an edit was cut). A character limit and an input filter apply to every change
// the user makes.
class FormTextField : public QWidget
{
    Q_OBJECT

public:
    // `lines` above 1 makes a multi-line field that many lines high.
    explicit FormTextField(const QString &label, int lines = 1, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QString text() const;
    // Cut to the limit.
    void setText(const QString &text);
    // A stored text, shown whole even past the limit; edits may then shorten it, never
    // lengthen it past the larger of the limit and its length.
    void showStoredText(const QString &text);

    void setPlaceholder(const QString &text);
    // At most this many characters (UTF-16 units) by typing or pasting; longer input is cut,
    // and the field says so.
    void setMaxLength(int length);
    int maxLength() const;
    LengthLimit *lengthLimit() const { return m_limit; }
    // Rewrites every change the user makes (kept characters, converted digits…).
    void setInputFilter(std::function<QString(const QString &)> filter);
    void setTextDirection(Qt::LayoutDirection direction);
    void setInputHints(Qt::InputMethodHints hints);
    // A fixed text on the input's own line, before what is typed in the input's direction (a
    // dialling code before a number); it stays beside the input whatever shows below it.
    void setLeadingText(const QString &text);
    TextBlock *leadingText() const { return m_leading; }

    void setErrorText(const QString &text);
    QString errorText() const { return m_error; }

    // One of them is null.
    QLineEdit *lineEdit() const { return m_line; }
    QPlainTextEdit *textEdit() const { return m_lines; }
    QWidget *input() const;

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    void applyPlaceholder();

    QString m_label;
    QString m_error;
    QString m_placeholder;
    std::function<QString(const QString &)> m_filter;
    TextBlock *m_labelBlock;
    QWidget *m_inputRow = nullptr;
    TextBlock *m_leading = nullptr;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_lines = nullptr;
    TextBlock *m_errorBlock;
    LengthLimit *m_limit = nullptr;
};

} // namespace korvath
