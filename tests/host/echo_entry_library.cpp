// A stand-in application: its entry writes what the host handed it to the file named by
// KORVATH_ECHO_FILE, one argument a line, then declines to start.
#include <QFile>
#include <QStringList>

class QWidget;

extern "C" __attribute__((visibility("default"))) QWidget *korvath_app_entry(const QStringList *arguments, void *messenger)
{
    QFile file(qEnvironmentVariable("KORVATH_ECHO_FILE"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(messenger ? "messenger\n" : "no messenger\n");
        for (const QString &argument : *arguments)
            file.write(argument.toUtf8() + '\n');
    }
    return nullptr;
}
