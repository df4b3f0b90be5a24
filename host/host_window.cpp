#include "host/host_window.h"

#include "host/host_messenger.h"
#include "host/secure_session.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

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
        showNormal();
    });
}

void HostWindow::centreOnScreen()
{
    QScreen *screen = QGuiApplication::screenAt(QPoint(10, 10));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect work = screen->availableGeometry();
    const QRect frame = frameGeometry();
    const int freeWidth = work.width() - frame.width();
    const int freeHeight = work.height() - frame.height();
    const int left = freeWidth > 0 ? work.left() + freeWidth / 2 : work.left();
    const int top = freeHeight > 0 ? work.top() + freeHeight / 2 : work.top();
    move(left, top);
}

} // namespace korvath
