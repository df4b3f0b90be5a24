#pragma once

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

    explicit HostWindow(QWidget *parent = nullptr);
    ~HostWindow() override;

    HostMessenger *messenger() const { return m_messenger; }

    // Places the application's view inside the window and shows the window once the view has
    // been drawn.
    void embedContent(QWidget *content);

private:
    void centreOnScreen();

    HostMessenger *m_messenger;
    SecureSessionChannel *m_channel;
    QWidget *m_content = nullptr;
};

} // namespace korvath
