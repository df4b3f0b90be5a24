// The lint that keeps a double read from outside from becoming an integer but through the
// number readers: each conversion of one (a functional cast, a static_cast, a C-style cast, a
// rounding) is refused at its line, also through a double named from one; conversions of other
// doubles, comparisons, floating casts, comments and strings pass, and the readers' own file.
#include "number_casts.h"
#include "source_tree.h"
#include "test_main.h"

#include <QTemporaryDir>
#include <QtTest>

using korvath::tools::checkNumberCasts;
using korvath::tools::numberCasts;

using namespace Qt::StringLiterals;

namespace {

// "line: target from source" for every finding, in order.
QStringList castsIn(const QString &source)
{
    QStringList lines;
    for (const auto &finding : numberCasts(source))
        lines.append(u"%1: %2 from %3"_s.arg(finding.line).arg(finding.target, finding.source));
    return lines;
}

} // namespace

class CheckNumberCastsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aCastIsRefused_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a functional cast") << u"m_gender = int(std::trunc(gender.toDouble()));\n"_s
                                           << QStringList{u"1: int from toDouble()"_s};
        QTest::newRow("a static_cast, a 64-bit type of std")
            << u"\nconst auto id = static_cast<std::int64_t>(value.toDouble());\n"_s
            << QStringList{u"2: static_cast<int64_t> from toDouble()"_s};
        QTest::newRow("a C-style cast") << u"const qsizetype n = (qsizetype)row->value(key).toDouble(0);\n"_s
                                        << QStringList{u"1: (qsizetype) from toDouble()"_s};
        QTest::newRow("a C-style cast of two words") << u"f((unsigned long)(x.toDouble() * 2));\n"_s
                                                     << QStringList{u"1: (long) from toDouble()"_s};
        QTest::newRow("a rounding") << u"const int shown = qRound(value.toDouble());\nstd::llround(v.toDouble());\n"_s
                                    << QStringList{u"1: qRound from toDouble()"_s, u"2: llround from toDouble()"_s};
        QTest::newRow("a bounded cast is still a cast")
            << u"return int(qBound(-2147483648.0, std::trunc(order.toDouble()), 2147483647.0));\n"_s
            << QStringList{u"1: int from toDouble()"_s};
        QTest::newRow("through a double named from one")
            << u"{\n    const double whole = std::trunc(gender.toDouble());\n    values.gender = int(whole);\n}\n"_s
            << QStringList{u"3: int from whole"_s};
        QTest::newRow("through a double named from a named one")
            << u"const double number = value.toDouble();\nconst double pages = std::ceil(number / 20);\n"
               "return qint64(pages);\n"_s
            << QStringList{u"3: qint64 from pages"_s};
        QTest::newRow("an auto named from one, braced") << u"auto n{v.toDouble()};\nreturn quint32(n + 1);\n"_s
                                                        << QStringList{u"2: quint32 from n"_s};
    }

    void aCastIsRefused()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, expected);
        QCOMPARE(castsIn(source), expected);
    }

    void otherConversionsPass_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("a reader") << u"m_gender = int(*jsonIntegerPartWithin(gender, 0, 1));\n"_s;
        QTest::newRow("floating casts and comparisons")
            << u"const double d = double(id.toDouble());\nif (size.toDouble() == double(bytes.size()))\n    f();\n"
               "const bool legal = row.toDouble() == 2;\n"_s;
        QTest::newRow("a double of the layout") << u"const int x = qRound(width * 0.5);\nreturn int(std::ceil(lines * spacing));\n"_s;
        QTest::newRow("a name of the same spelling after its block ends")
            << u"void a()\n{\n    const double whole = v.toDouble();\n}\nint b(qint64 whole)\n{\n    return int(whole);\n}\n"_s;
        QTest::newRow("a member of the same name") << u"const double count = v.toDouble();\nreturn int(m.count);\n"_s;
        QTest::newRow("declarations and conversions operators")
            << u"int toDouble(int x);\noperator int() const;\nstd::function<int(double)> f;\n"_s;
        QTest::newRow("comments and strings") << u"// int(v.toDouble())\nconst char *t = \"qint64(x.toDouble())\";\n"_s;
    }

    void otherConversionsPass()
    {
        QFETCH(QString, source);
        QCOMPARE(castsIn(source), QStringList());
    }

    void treeIsWalked()
    {
        QTemporaryDir dir;
        const QString cast = u"\nint f(const QJsonValue &v) { return int(v.toDouble()); }\n"_s;
        QVERIFY(korvath::test::writeSourceTree(dir.path(), {
                                                               {u"app/core/text/json_values.cpp"_s, cast},
                                                               {u"app/news/page.cpp"_s, cast},
                                                               {u"app/news/notes.txt"_s, cast},
                                                           }));
        QStringList described;
        for (const auto &finding : checkNumberCasts(dir.path(), {u"app/core/text/json_values.cpp"_s}, {u"app"_s, u"gone.cpp"_s}))
            described.append(finding.describe());
        QCOMPARE(described,
                 (QStringList{
                     u"app/news/page.cpp:2: int of a double from toDouble(); read the number with a bounded reader (jsonIntegerPartWithin and its kin)"_s,
                     u"gone.cpp: cannot be read"_s,
                 }));
    }
};

KORVATH_TEST_GUILESS_MAIN(CheckNumberCastsTest)
#include "check_number_casts_test.moc"
