#pragma once

#include <QStringList>

class QWidget;

namespace korvath {

class BinaryMessenger;

// Prepares the process (the allocator's settings) and the application (fonts, direction,
// configuration, the session channel) and builds its root view. Null when the application
// cannot start.
QWidget *createRootView(const QStringList &arguments, BinaryMessenger *messenger);

} // namespace korvath
