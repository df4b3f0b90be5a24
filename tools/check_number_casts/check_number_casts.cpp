// Fails, naming file and line, on every double read from outside that is converted to an integer
// type outside the number readers.
//   check_number_casts <source root> <readers' file, relative to the root>... -- <folder or file>...
#include "number_casts.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    QTextStream err(stderr);
    const qsizetype separator = arguments.indexOf(QStringLiteral("--"));
    if (arguments.size() < 3 || separator < 1 || separator == arguments.size() - 1) {
        err << "usage: check_number_casts <source root> <readers' file>... -- <folder or file>...\n";
        return 2;
    }
    const auto found = korvath::tools::checkNumberCasts(arguments.at(0), arguments.mid(1, separator - 1),
                                                        arguments.mid(separator + 1));
    for (const auto &finding : found)
        err << finding.describe() << '\n';
    return found.isEmpty() ? 0 : 1;
}
