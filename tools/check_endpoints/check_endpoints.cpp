// Fails, naming file and line, where the endpoints' rule is broken under app/: an action of
// the API written outside its endpoints header or described twice, an action built in pieces,
// the API's prefix written anywhere but its one place.
//   check_endpoints <source root> <the file, relative to the root, that writes the prefix>
#include "endpoint_rules.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (arguments.size() != 3) {
        err << "usage: check_endpoints <source root> <the file that writes the API's prefix>\n";
        return 2;
    }
    const auto faults = korvath::tools::checkEndpoints(arguments.at(1), arguments.at(2));
    for (const auto &fault : faults)
        err << fault.describe() << '\n';
    return faults.isEmpty() ? 0 : 1;
}
