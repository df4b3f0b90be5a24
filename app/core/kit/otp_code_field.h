#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace korvath {

class ClockAnimation;

// The entry of a numeric one-time code: a row of `length` digit boxes drawn over one hidden
// text input, always left to right. Typed or pasted text is reduced to ASCII digits and then
// limited to `length` (while full, more input is ignored; otherwise a longer input is cut).
// A change the user makes that completes the code reports it once through onCompleted (again
// only after the code was changed); changes the caller makes with setText only redraw. Nothing
// is reported while the field is disabled.
class OtpCodeField : public QWidget
{
    Q_OBJECT

public:
    OtpCodeField(int length, std::function<void(const QString &code)> onCompleted, QWidget *parent = nullptr);
    ~OtpCodeField() override;

    static constexpr int fieldHeight = 60;
    static constexpr int boxGap = 6;
    static constexpr int borderMs = 140;

    int length() const { return m_length; }
    QString text() const;
    // The caller's own change: redraws, reports nothing.
    void setText(const QString &text);
    void setOnCompleted(std::function<void(const QString &code)> onCompleted) { m_onCompleted = std::move(onCompleted); }

    // The hidden input (object name "registration-otp").
    QLineEdit *input() const { return m_input; }
    // The box that takes the next digit (the last one once the code is full).
    int activeBox() const;
    // Whether the input, or something inside it, has the focus.
    bool inputHasFocus() const;
    // How strongly box i is highlighted now, 0 (thin, faint border) to 1 (thick primary border).
    qreal boxEmphasis(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class OtpBoxes;
    void edited(const QString &text);
    void refreshBoxes();

    int m_length;
    std::function<void(const QString &)> m_onCompleted;
    std::optional<QString> m_lastCompleted;
    QLineEdit *m_input;
    QWidget *m_boxes;
    QList<ClockAnimation *> m_emphasis;
    bool m_focusedOnce = false;
    bool m_callerChanging = false;
    QString m_shownText;
};

} // namespace korvath
