#pragma once

#include "core/state/load_generation.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace korvath {

class ClockAnimation;
class HeldTimer;
class TextBlock;

// The shell's dismissible message strip for a failed session restore or profile check: the
// no-connection icon, the message and a close button, in the error-container colours. It
// closes itself 6 s after its latest message (on the application Clock; held while the focus is
// on its close button or the pointer over it, and 6 s again once let go) and runs onDismissed
// once it has closed: sliding up, fading and shrinking over 280 ms, or at once with reduced
// motion. A new message shows it fully again and restarts the 6 s; the same message changes
// nothing. A focus its closing takes returns where it was. The banner is a live region.
class TransientSessionBanner : public QWidget
{
    Q_OBJECT

public:
    TransientSessionBanner(const QString &message, std::function<void()> onDismissed, QWidget *parent = nullptr);

    static constexpr int closeAfterMs = 6000;
    static constexpr int motionMs = 280;

    // A new configuration from the parent.
    void setMessage(const QString &message);
    QString message() const { return m_message; }
    void setOnDismissed(std::function<void()> onDismissed) { m_onDismissed = std::move(onDismissed); }

    // Closes the banner (the close button does this).
    void dismiss();
    bool isDismissing() const { return m_dismissing; }
    // 1 when fully shown, 0 when closed.
    qreal shown() const;
    QAbstractButton *closeButton() const { return m_close; }
    TextBlock *messageBlock() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void schedule();
    void closed(int generation);
    void placeContent();
    int fullHeight(int width) const;

    QString m_message;
    std::function<void()> m_onDismissed;
    QWidget *m_content;
    TextBlock *m_text;
    QAbstractButton *m_close;
    ClockAnimation *m_controller;
    HeldTimer *m_timer;
    bool m_dismissing = false;
    // The message shown: a close begun for an earlier one reports nothing.
    LoadGeneration m_shown;
};

} // namespace korvath
