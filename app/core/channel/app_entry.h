#pragma once

#include <QStringList>

class QWidget;

namespace korvath {

class BinaryMessenger;

// The one function data/app.so exports. The host passes its arguments (without the program's
// own path) and the session channel's messenger; the application answers its root view, or
// null when it cannot start.
using AppEntryFunction = QWidget *(*)(const QStringList *arguments, BinaryMessenger *messenger);
inline constexpr char appEntrySymbol[] = "korvath_app_entry";

} // namespace korvath
