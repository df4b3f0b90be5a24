#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <memory>

namespace korvath {

class HostMessenger;
class SecureSessionChannel;

// The program's one window: fixed 460 x 740 logical pixels, centred, minimise and close only.
// It stays hidden until the application's view has drawn its first frame.
class HostWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize logicalSize{460, 740};
    static constexpr QPoint origin{10, 10};

    explicit HostWindow(QWidget *parent = nullptr);
    ~HostWindow() override;

    HostMessenger *messenger() const { return m_messenger; }

    // Places the application's view inside the window and shows the window once the view has
    // been drawn.
    void embedContent(QWidget *content);

    // Where a window of the given outer size goes in a screen's work area: centred, or at the
    // work area's left or top edge when it does not fit that way.
    static QPoint centredPosition(const QRect &workArea, const QSize &outerSize);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void centreOnScreen();

    HostMessenger *m_messenger;
    SecureSessionChannel *m_channel;
    QPointer<QWidget> m_content;
    QSize m_centredFor;               // the outer size the last centring assumed
    bool m_awaitingFirstExpose = false;
};

} // namespace korvath
