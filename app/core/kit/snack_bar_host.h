#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

namespace korvath {

class HeldTimer;
class TextBlock;
class TextButton;

// Shows one short message at a time at the bottom of the widget it is placed on (above the
// control the reader is at where it would cover it, else below it, wherever that control moves
// while it shows), for 4 s on the application clock, held while the reader is at it (the focus on its action, the pointer
// over it) and 4 s again once let go; a new message replaces the one shown. A focus its going
// takes returns where it was. The message is plain text and screen readers are alerted to it.
// A host on a window over another (a dialog) hands a message it still shows to the window below
// when it closes, so that the reader is told where they are.
class SnackBarHost : public QWidget
{
    Q_OBJECT

public:
    explicit SnackBarHost(QWidget *host);
    ~SnackBarHost() override;

    static constexpr std::chrono::milliseconds displayTime{4000};

    // The host nearest above a widget: one placed on the widget or on one of its ancestors.
    static SnackBarHost *find(const QWidget *widget);
    // The host that shows over the widget where the reader sees it: the nearest above it in its
    // own window, else one made on that window (a dialog has none of its own).
    static SnackBarHost *over(QWidget *widget);

    void showMessage(const QString &message, const QString &actionLabel = {}, std::function<void()> action = {});
    // The same in the theme's error colours (a failed action).
    void showError(const QString &message);
    bool showsError() const { return m_showing && m_error; }
    void dismiss();

    bool isShowing() const { return m_showing; }
    QString message() const;
    TextBlock *messageBlock() const { return m_text; }
    TextButton *actionButton() const { return m_action; }
    // Space kept below the bar (the shell raises it above its bottom bar).
    void setBottomMargin(int margin);

Q_SIGNALS:
    void messageShown(const QString &message);
    void dismissed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    // The control the reader is at: the one with the focus, or the one whose focus waits on a
    // holder of it (a page holds it while the control is disabled for its work).
    QWidget *readerControl() const;
    // Watches what moves that control within the host, while a message shows.
    void watchReader();

    QPointer<QWidget> m_host;
    // Follows the focus; ends before the bar does, whose going moves it.
    QMetaObject::Connection m_focusWatch;
    QPointer<QWidget> m_reader;
    QList<QPointer<QWidget>> m_watched;
    TextBlock *m_text;
    TextButton *m_action;
    std::function<void()> m_handler;
    HeldTimer *m_timer;
    bool m_showing = false;
    bool m_error = false;
    int m_bottomMargin = 16;
};

} // namespace korvath
