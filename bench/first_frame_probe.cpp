// Loaded by bench_startup into each program it starts (LD_PRELOAD), the bare window and the
// shipped client alike, so both are watched the same way and neither is rebuilt for the bench.
// It notes when the application object is made, when the first paint of a window on screen
// begins and when that frame has been drawn and flushed (the first turn of the event loop
// after it, ahead of anything else queued), reads the resident memory then, writes one line
// to the file named by KORVATH_PROBE_OUT and ends the process at once:
//   frame <application ms> <paint ms> <frame ms> <cpu ms> <resident MiB> <width>x<height> <rtl|ltr> <text>
// Times are CLOCK_MONOTONIC milliseconds; <cpu ms> is the processor time all the program's
// threads had used by then, which a busy machine disturbs far less than the time on the clock; <text> is the first visible Persian text the window
// shows (its accessible name), so the bench can check that both sides drew the same thing.
// With KORVATH_PROBE_SMAPS set, it copies /proc/self/smaps there too, for finding what is
// resident at that moment.

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>
#include <QWindow>

#include <ctime>
#include <unistd.h>

namespace {

double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double processCpuMs()
{
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return double(used.tv_sec) * 1e3 + double(used.tv_nsec) / 1e6;
}

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

bool arabicScript(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF)
            return true;
    }
    return false;
}

QString shownText(QWidget *window)
{
    // The window's own name is its title; the text is what it shows inside.
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!widget->isVisible())
            continue;
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
        const QString text = node ? node->text(QAccessible::Name) : QString();
        if (arabicScript(text))
            return text.simplified();
    }
    return QStringLiteral("-");
}

class FirstFrameProbe : public QObject
{
public:
    static constexpr QEvent::Type frameDrawn = QEvent::Type(QEvent::User + 731);

    explicit FirstFrameProbe(double applicationMs) : m_applicationMs(applicationMs) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_window || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        QWidget *window = static_cast<QWidget *>(watched)->window();
        // Drawing into an image (a window rendered before it is shown) is not a frame.
        if (!window->isVisible() || !window->windowHandle() || !window->windowHandle()->isExposed())
            return false;
        m_window = window;
        m_paintMs = monotonicMs();
        // Painting and flushing the window end before the event loop turns again; a
        // high-priority posted event is the first thing that turn delivers.
        QCoreApplication::postEvent(this, new QEvent(frameDrawn), Qt::HighEventPriority);
        return false;
    }

    bool event(QEvent *event) override
    {
        if (event->type() != frameDrawn)
            return QObject::event(event);
        const double frameMs = monotonicMs();
        const double cpuMs = processCpuMs();
        const double resident = residentMiB();
        const QString line = QStringLiteral("frame %1 %2 %3 %4 %5 %6x%7 %8 %9\n")
                                 .arg(m_applicationMs, 0, 'f', 3)
                                 .arg(m_paintMs, 0, 'f', 3)
                                 .arg(frameMs, 0, 'f', 3)
                                 .arg(cpuMs, 0, 'f', 3)
                                 .arg(resident, 0, 'f', 2)
                                 .arg(m_window->width())
                                 .arg(m_window->height())
                                 .arg(m_window->layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl")
                                                                                     : QStringLiteral("ltr"))
                                 .arg(shownText(m_window));
        QFile out(qEnvironmentVariable("KORVATH_PROBE_OUT"));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(line.toUtf8());
        out.close();
        if (const QString smaps = qEnvironmentVariable("KORVATH_PROBE_SMAPS"); !smaps.isEmpty()) {
            QFile from(QStringLiteral("/proc/self/smaps"));
            QFile to(smaps);
            if (from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly | QIODevice::Truncate))
                to.write(from.readAll());
        }
        // Nothing after the first frame is timed; ending here spares every run the tear-down.
        _exit(0);
    }

private:
    double m_applicationMs;
    QWidget *m_window = nullptr;
    double m_paintMs = 0;
};

void watchApplication()
{
    const double applicationMs = monotonicMs();
    QCoreApplication::instance()->installEventFilter(new FirstFrameProbe(applicationMs));
}

// Runs before the program's main(): the routine is called when its application object is made.
[[maybe_unused]] const bool registered = [] {
    if (qEnvironmentVariableIsEmpty("KORVATH_PROBE_OUT"))
        return false;
    qAddPreRoutine(watchApplication);
    return true;
}();

} // namespace
