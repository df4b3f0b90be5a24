// Fails, naming file and line, on every co_await written inside a condition or a ?: expression:
// g++ 12 destroys the awaited temporaries there at the wrong time. Await into a value first.
//   check_awaits <source root> <folder or file>...
#include "await_conditions.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (arguments.size() < 3) {
        err << "usage: check_awaits <source root> <folder or file>...\n";
        return 2;
    }
    const auto found = korvath::tools::checkAwaits(arguments.at(1), arguments.mid(2));
    for (const auto &await : found)
        err << await.describe() << '\n';
    return found.isEmpty() ? 0 : 1;
}
