#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

namespace korvath {

// The one way the client opens an outside web address. Only https addresses without user
// information are handled (anything else is ignored silently); the host opens them, in their
// normalised, fully encoded form, with the system's default handler ("openLink" on the session
// channel). When that fails in any way that form is copied to the clipboard and, while the
// calling widget still lives, a snack bar says so over the window it stands in (a dialog's
// own, handed to the window below when the dialog closes). Callers may await it or not.
QCoro::Task<> openPublicLink(QWidget *context, QString address);

} // namespace korvath
