#include "host/platform/file_dialogs.h"

#include <QAbstractItemView>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>

namespace korvath {

namespace {

// The user's documents folder when there is one, as the system dialogs of other platforms do.
QString startFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists())
        return documents;
    return QDir::homePath();
}

// Fits Qt's own file dialog inside the window it opens over whenever it shows: at most the
// window's area less the margin, the frame the desktop draws around it included, centred over
// the window; the places as wide as their names, up to a third of the width.
class WindowFit : public QObject
{
public:
    WindowFit(QFileDialog *dialog, QWidget *window) : QObject(dialog), m_dialog(dialog), m_window(window) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show && m_window)
            fit();
        return QObject::eventFilter(watched, event);
    }

private:
    void fit()
    {
        QFileDialog &dialog = *m_dialog;
        // The desktop frames the dialog as it frames the window.
        const QRect inner = m_window->geometry();
        const QRect outer = m_window->frameGeometry();
        const QSize frame(outer.width() - inner.width(), outer.height() - inner.height());
        const QRect area(m_window->mapToGlobal(QPoint(0, 0)), m_window->size());
        const QSize room = area.adjusted(QtFileDialogs::windowMargin, QtFileDialogs::windowMargin, -QtFileDialogs::windowMargin,
                                         -QtFileDialogs::windowMargin)
                               .size() - frame;
        const QSize size = dialog.size().boundedTo(room).expandedTo(dialog.minimumSizeHint().boundedTo(room));
        dialog.resize(size);
        if (QLayout *layout = dialog.layout())
            layout->activate();
        auto *panels = dialog.findChild<QSplitter *>();
        const QList<int> shares = panels ? panels->sizes() : QList<int>();
        if (shares.size() == 2) {
            const int total = shares.at(0) + shares.at(1);
            int wanted = shares.at(0);
            if (auto *places = dialog.findChild<QAbstractItemView *>(QStringLiteral("sidebar"))) {
                places->ensurePolished();
                wanted = places->sizeHintForColumn(0) + 2 * places->frameWidth() + places->verticalScrollBar()->sizeHint().width();
            }
            const int placesWidth = qMin(wanted, total / 3);
            panels->setSizes({placesWidth, total - placesWidth});
        }
        // A window's position is its frame's.
        const QSize whole = dialog.size() + frame;
        dialog.move(area.left() + (area.width() - whole.width()) / 2, area.top() + (area.height() - whole.height()) / 2);
    }

    QFileDialog *m_dialog;
    QPointer<QWidget> m_window;
};

} // namespace

QString FileFilter::qtFilter() const
{
    // Qt separates patterns with spaces; a ';' would become part of one pattern.
    return description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

void QtFileDialogs::prepare(QFileDialog &dialog, QWidget *owner, const FileFilter &filter)
{
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(filter.qtFilter());
    dialog.setDirectory(startFolder());
    // Qt's own dialog has its widgets; the desktop's has none here.
    QWidget *window = owner ? owner->window() : nullptr;
    if (!dialog.findChild<QSplitter *>() || !window)
        return;
    // Labels alone, as on the client's own dialogs: in a right-to-left dialog Qt draws a label
    // beside a desktop's icon up to the button's edge.
    for (QPushButton *button : dialog.findChildren<QPushButton *>())
        button->setIcon(QIcon());
    // Fitted when it shows, once Qt has given it its own size.
    dialog.installEventFilter(new WindowFit(&dialog, window));
}

FileDialogs::SaveChoice QtFileDialogs::chooseSavePath(QWidget *owner, const QString &proposedName,
                                                      const FileFilter &filter, const QString &defaultSuffix)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    prepare(dialog, owner, filter);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.selectFile(proposedName);
    SaveChoice choice;
    if (dialog.exec() != QDialog::Accepted) {
        choice.outcome = SaveChoice::Outcome::Cancelled;
        return choice;
    }
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.constFirst().isEmpty()) {
        choice.outcome = SaveChoice::Outcome::Failed;
        return choice;
    }
    choice.outcome = SaveChoice::Outcome::Chosen;
    choice.path = chosen.constFirst();
    return choice;
}

std::optional<QString> QtFileDialogs::chooseOpenPath(QWidget *owner, const FileFilter &filter)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    prepare(dialog, owner, filter);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.constFirst().isEmpty())
        return std::nullopt;
    return chosen.constFirst();
}

} // namespace korvath
