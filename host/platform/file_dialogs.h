#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace korvath {

// One entry of a file dialog's type list, e.g. "PNG image" with {"*.png"}.
struct FileFilter
{
    QString description;
    QStringList patterns;

    // The form Qt's dialogs take: "PNG image (*.png)".
    QString qtFilter() const;
};

// The save and open dialogs of the channel's file services. Tests answer them without a
// modal loop.
class FileDialogs
{
public:
    struct SaveChoice
    {
        enum class Outcome { Chosen, Cancelled, Failed };
        Outcome outcome = Outcome::Cancelled;
        QString path; // Chosen only
    };

    virtual ~FileDialogs() = default;

    // Asks where to save, proposing the name and offering the one filter. A name typed without
    // an extension gets the default suffix; replacing an existing file is confirmed first.
    virtual SaveChoice chooseSavePath(QWidget *owner, const QString &proposedName, const FileFilter &filter,
                                      const QString &defaultSuffix) = 0;

    // Asks for one existing file; nothing when the dialog is cancelled.
    virtual std::optional<QString> chooseOpenPath(QWidget *owner, const FileFilter &filter) = 0;
};

// The toolkit's own modal dialogs.
class QtFileDialogs : public FileDialogs
{
public:
    SaveChoice chooseSavePath(QWidget *owner, const QString &proposedName, const FileFilter &filter,
                              const QString &defaultSuffix) override;
    std::optional<QString> chooseOpenPath(QWidget *owner, const FileFilter &filter) override;
};

} // namespace korvath
