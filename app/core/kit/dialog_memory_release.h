#pragma once

#include <QObject>

namespace korvath {

// Gives back the memory a closed dialog leaves, as a closed page's goes back: any dialog window
// of the application (the kit's, the entry announcement, the vote dialog, Qt's own) asks for the
// heap release when it closes and again when it is deleted. The release waits for a quiet
// second, so dialogs closed one after another, and deleted just after, make one release.
class DialogMemoryRelease : public QObject
{
    Q_OBJECT

public:
    // Watches every dialog from now on; installing again does nothing more.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace korvath
