// The start-up bench's yardstick: what any Qt Widgets program pays to show a window. A
// 460 × 740 window with one right-to-left label in Persian, linked with Qt Widgets and nothing
// else, so that the client's start-up is compared with a real bare program and not with
// itself.

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(460, 740);
    window.setLayoutDirection(Qt::RightToLeft);
    window.setWindowTitle(QStringLiteral("کوروات"));
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(QStringLiteral("در حال آماده‌سازی کوروات"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    window.show();
    return application.exec();
}
