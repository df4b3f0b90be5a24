// Finds Persian words written without their zero-width non-joiner in the sources: every word
// of joined_words.tsv ("without" TAB "with") must appear only in its joined form.
//   check_joiners <word list> <source folder>...
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QTextStream>

namespace {

bool isWordChar(QChar c)
{
    return (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF) || c.unicode() == 0x200C;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (arguments.size() < 3) {
        err << "usage: check_joiners <word list> <folder>...\n";
        return 2;
    }
    QFile list(arguments.at(1));
    if (!list.open(QIODevice::ReadOnly)) {
        err << "cannot read " << arguments.at(1) << '\n';
        return 2;
    }
    QHash<QString, QString> joined;
    const QStringList lines = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines.mid(1)) {
        const QStringList columns = line.trimmed().split(QLatin1Char('\t'));
        if (columns.size() == 2)
            joined.insert(columns.at(0), columns.at(1));
    }
    int problems = 0;
    for (const QString &folder : arguments.mid(2)) {
        QDirIterator files(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.json")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            int line = 1;
            QString word;
            for (qsizetype i = 0; i <= text.size(); ++i) {
                const QChar c = i < text.size() ? text.at(i) : QChar(u' ');
                if (isWordChar(c)) {
                    word += c;
                    continue;
                }
                if (!word.isEmpty() && joined.contains(word)) {
                    err << path << ':' << line << ": \"" << word << "\" should be \"" << joined.value(word) << "\"\n";
                    ++problems;
                }
                word.clear();
                if (c == u'\n')
                    ++line;
            }
        }
    }
    return problems == 0 ? 0 : 1;
}
