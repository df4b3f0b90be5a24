// Fails, naming file and line, on every catch path of a waiting try block that shows or keeps
// a result without asking a guard its success path asks (the owner's life, the account, the
// load's generation): a failure of a step sent for one account would show to another.
//   check_catches <source root> <folder or file>...
#include "catch_guards.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    QTextStream err(stderr);
    if (arguments.size() < 2) {
        err << "usage: check_catches <source root> <folder or file>...\n";
        return 2;
    }
    const auto found = korvath::tools::checkCatches(arguments.at(0), arguments.mid(1));
    for (const auto &finding : found)
        err << finding.describe() << '\n';
    return found.isEmpty() ? 0 : 1;
}
