#include "core/kit/dialog_memory_release.h"

#include "core/state/heap_release.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>

namespace korvath {

void DialogMemoryRelease::install()
{
    static QPointer<DialogMemoryRelease> installed;
    if (installed || !QCoreApplication::instance())
        return;
    installed = new DialogMemoryRelease(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}

bool DialogMemoryRelease::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // A window hidden or shown by the desktop (minimised, restored) has not closed.
    if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous() || !watched->isWidgetType())
        return false;
    auto *dialog = qobject_cast<QDialog *>(watched);
    if (!dialog || !dialog->isWindow())
        return false;
    HeapRelease &release = HeapRelease::instance();
    if (type == QEvent::Show) {
        // Most of what a dialog holds goes only with it, and it may go after its close's release.
        connect(dialog, &QObject::destroyed, &release, &HeapRelease::releaseSoon, Qt::UniqueConnection);
    } else {
        release.releaseSoon();
    }
    return false;
}

} // namespace korvath
