#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

namespace korvath {

class TextBlock;

// A labelled text input of the forms: the label above the field, the field (one
// line, or several lines that scroll), and the validation message below it in the error
// colour. A character limit and an input filter apply to every change the user makes.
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
    // At most this many characters (UTF-16 units) by typing or pasting; longer input is cut.
    void setMaxLength(int length);
    int maxLength() const { return m_maxLength; }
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
    void edited();
    // The limit edits meet now: the limit, or the length of a longer stored text as far as
    // the user has shortened it; 0 for none.
    int currentLimit() const;
    void applyLineLimit();
    void applyPlaceholder();

    QString m_label;
    QString m_error;
    QString m_placeholder;
    int m_maxLength = 0;
    int m_allowance = 0;
    std::function<QString(const QString &)> m_filter;
    TextBlock *m_labelBlock;
    QWidget *m_inputRow = nullptr;
    TextBlock *m_leading = nullptr;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_lines = nullptr;
    TextBlock *m_errorBlock;
    bool m_rewriting = false;
};

} // namespace korvath
