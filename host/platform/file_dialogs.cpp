#include "host/platform/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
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

} // namespace

QString FileFilter::qtFilter() const
{
    // Qt separates patterns with spaces; a ';' would become part of one pattern.
    return description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

FileDialogs::SaveChoice QtFileDialogs::chooseSavePath(QWidget *owner, const QString &proposedName,
                                                      const FileFilter &filter, const QString &defaultSuffix)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter.qtFilter());
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setDirectory(startFolder());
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
    dialog.setNameFilter(filter.qtFilter());
    dialog.setDirectory(startFolder());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.constFirst().isEmpty())
        return std::nullopt;
    return chosen.constFirst();
}

} // namespace korvath
