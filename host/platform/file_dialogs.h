#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QFileDialog;
class QWidget;

namespace korvath {

// One entry of a file dialog's type list, e.g. "تصویر PNG" with {"*.png"}.
struct FileFilter
{
    QString description;
    QStringList patterns;

    // The form Qt's dialogs take: "تصویر PNG (*.png)".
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
    // The room kept between Qt's own dialog and each edge of the owner's window.
    static constexpr int windowMargin = 16;

    SaveChoice chooseSavePath(QWidget *owner, const QString &proposedName, const FileFilter &filter,
                              const QString &defaultSuffix) override;
    std::optional<QString> chooseOpenPath(QWidget *owner, const FileFilter &filter) override;

    // Sets up a dialog for the filter and the owner's window. The type list names the type in
    // words alone: a pattern beside Persian words reads backwards (")ics.*( تقویم"). Where Qt's
    // own dialog stands in for the desktop's it is laid out for a desktop, some 600 wide with a
    // panel of places; it is fitted inside the owner's window instead, centred over it, and its
    // buttons show their labels alone. Call it once the accept mode is set.
    static void prepare(QFileDialog &dialog, QWidget *owner, const FileFilter &filter);
};

} // namespace korvath
