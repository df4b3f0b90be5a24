// Fails, naming file and line, on every co_await written inside a condition or a ?: expression
// (g++ 12 destroys the awaited temporaries there at the wrong time: await into a value first),
// or, with --braced-temporaries, on every braced temporary written inside a co_await expression
// (g++ 12 destroys it twice: name it before the await).
//   check_awaits [--braced-temporaries] <source root> <folder or file>...
#include "await_conditions.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    auto check = korvath::tools::AwaitCheck::Conditions;
    if (!arguments.isEmpty() && arguments.first() == QStringLiteral("--braced-temporaries")) {
        check = korvath::tools::AwaitCheck::BracedTemporaries;
        arguments.removeFirst();
    }
    QTextStream err(stderr);
    if (arguments.size() < 2) {
        err << "usage: check_awaits [--braced-temporaries] <source root> <folder or file>...\n";
        return 2;
    }
    const auto found = korvath::tools::checkAwaits(arguments.at(0), arguments.mid(1), check);
    for (const auto &await : found)
        err << await.describe() << '\n';
    return found.isEmpty() ? 0 : 1;
}
