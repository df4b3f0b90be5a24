#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace korvath {

class FieldIcon;
class LengthLimit;
class TextBlock;

// A labelled one-line input of the account forms: the label above, the field (with an optional
// icon at its start, a fixed suffix at its end, or an eye button for a password), under it
// the message of a failed check in the error colour, and under that the note of its length
// limit (LengthLimit). Checks run only when the form asks.
class AccountTextField : public QWidget
{
    Q_OBJECT

public:
    explicit AccountTextField(const QString &label, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return m_edit; }
    // At most this many characters by typing or pasting; longer input is cut, and the field
    // says so.
    void setMaxLength(int length);
    LengthLimit *lengthLimit() const { return m_limit; }

    // A Material icon at the start of the field.
    void setIconName(const QString &name);
    // A fixed text at the end of the field, left to right ("+98").
    void setSuffix(const QString &suffix);
    QString suffix() const;
    // Hides what is typed, with an eye button that asks to show it (see passwordVisibilityToggled).
    void setPassword(bool password);
    void setPasswordVisible(bool visible);
    bool passwordVisible() const { return m_visible; }
    QAction *eyeAction() const { return m_eye; }
    // Left to right and left aligned (addresses, numbers, codes).
    void setLeftToRight();

    // The check: the message for a text, empty when it passes.
    void setValidator(std::function<QString(const QString &text)> validator);
    // Runs the check and shows its message; true when it passes.
    bool validate();
    QString errorText() const { return m_error; }
    void setErrorText(const QString &text);

Q_SIGNALS:
    void textChanged(const QString &text);
    void submitted();
    // The eye button was pressed; the form decides who shows the password.
    void passwordVisibilityToggled();

private:
    void refreshEye();

    QString m_label;
    QString m_error;
    TextBlock *m_labelBlock;
    QLineEdit *m_edit;
    QHBoxLayout *m_row;
    QLabel *m_suffix = nullptr;
    FieldIcon *m_icon = nullptr;
    QAction *m_eye = nullptr;
    TextBlock *m_errorBlock;
    LengthLimit *m_limit;
    std::function<QString(const QString &)> m_validator;
    bool m_visible = false;
};

} // namespace korvath
