// Fails, naming file and line, on every #include that crosses a line the layering table does
// not allow.
//   check_layering <layering table> <source root>
#include "layering.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (arguments.size() != 3) {
        err << "usage: check_layering <layering table> <source root>\n";
        return 2;
    }
    QFile file(arguments.at(1));
    if (!file.open(QIODevice::ReadOnly)) {
        err << "cannot read " << arguments.at(1) << '\n';
        return 2;
    }
    QString error;
    const auto table = korvath::tools::LayeringTable::parse(QString::fromUtf8(file.readAll()), &error);
    if (!table) {
        err << arguments.at(1) << ": " << error << '\n';
        return 2;
    }
    const auto violations = korvath::tools::checkLayering(arguments.at(2), *table);
    for (const auto &violation : violations)
        err << violation.describe() << '\n';
    return violations.isEmpty() ? 0 : 1;
}
