#include "host/host_window.h"

#include "host/host_messenger.h"
#include "host/secure_session.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace korvath {

HostWindow::HostWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_messenger(new HostMessenger(this)),
      m_channel(new SecureSessionChannel(m_messenger, this, this))
{
    setWindowTitle(QStringLiteral("کوروات"));
    setFixedSize(logicalSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

HostWindow::~HostWindow()
{
    // The channel goes before the view, as on close.
    delete m_channel;
    m_channel = nullptr;
    delete m_content;
    m_content = nullptr;
}

void HostWindow::embedContent(QWidget *content)
{
    m_content = content;
    layout()->addWidget(content);
    content->setFocus();
    // Draw the view once off screen before the window appears, so it never shows empty.
    QTimer::singleShot(0, this, [this] {
        if (m_content) {
            QImage frame(logicalSize, QImage::Format_ARGB32_Premultiplied);
            m_content->resize(logicalSize);
            m_content->render(&frame);
        }
        centreOnScreen();
        // The frame the system puts around the window is known only once it is on screen.
        create();
        m_awaitingFirstExpose = true;
        windowHandle()->installEventFilter(this);
        showNormal();
    });
}

bool HostWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (m_awaitingFirstExpose && watched == windowHandle() && event->type() == QEvent::Expose
        && windowHandle()->isExposed()) {
        m_awaitingFirstExpose = false;
        windowHandle()->removeEventFilter(this);
        if (frameGeometry().size() != m_centredFor)
            centreOnScreen();
    }
    return QWidget::eventFilter(watched, event);
}

QPoint HostWindow::centredPosition(const QRect &workArea, const QSize &outerSize)
{
    const int freeWidth = workArea.width() - outerSize.width();
    const int freeHeight = workArea.height() - outerSize.height();
    const int left = freeWidth > 0 ? workArea.left() + freeWidth / 2 : workArea.left();
    const int top = freeHeight > 0 ? workArea.top() + freeHeight / 2 : workArea.top();
    return {left, top};
}

void HostWindow::centreOnScreen()
{
    // The screen that holds the window's creation origin, else the primary one.
    QScreen *screen = QGuiApplication::screenAt(origin);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    m_centredFor = frameGeometry().size();
    move(centredPosition(screen->availableGeometry(), m_centredFor));
}

} // namespace korvath
