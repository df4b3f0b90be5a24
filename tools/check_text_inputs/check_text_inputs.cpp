// Fails, naming file and line, on every multi-line input of Qt's own that the client makes, holds
// or derives from outside the paste guard: each takes a paste or a drop unguarded.
//   check_text_inputs <source root> <the guard's header, relative to the root> <folder or file>...
#include "text_inputs.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    QTextStream err(stderr);
    if (arguments.size() < 3) {
        err << "usage: check_text_inputs <source root> <the guard's header> <folder or file>...\n";
        return 2;
    }
    const auto found = korvath::tools::checkTextInputs(arguments.at(0), arguments.at(1), arguments.mid(2));
    for (const auto &finding : found)
        err << finding.describe() << '\n';
    return found.isEmpty() ? 0 : 1;
}
