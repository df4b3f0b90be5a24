#include "await_conditions.h"
#include "source_tree.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using korvath::tools::AwaitCheck;
using korvath::tools::awaitsInConditions;
using korvath::tools::bracedTemporariesInAwaits;
using korvath::tools::checkAwaits;

using namespace Qt::StringLiterals;

namespace {

// "line: place" for every finding, in order.
QStringList found(const QString &source)
{
    QStringList lines;
    for (const auto &await : awaitsInConditions(source))
        lines.append(QString::number(await.line) + u": "_s + await.place);
    return lines;
}

// The lines of the braced temporaries found.
QList<int> bracedLines(const QString &source)
{
    QList<int> lines;
    for (const auto &found : bracedTemporariesInAwaits(source))
        lines.append(found.line);
    return lines;
}

} // namespace

class CheckAwaitsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void awaitInAConditionIsFound_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("an if with a guard") << u"if (co_await save() && self)\n    close();\n"_s
                                            << QStringList{u"1: an if condition"_s};
        QTest::newRow("negated") << u"if (!co_await vault->unlock())\n    throw Failure();\n"_s
                                 << QStringList{u"1: an if condition"_s};
        QTest::newRow("compared") << u"x();\nif (co_await store->read(u\"k\"_s) == build)\n    co_return;\n"_s
                                  << QStringList{u"2: an if condition"_s};
        QTest::newRow("an else if") << u"if (a) {\n} else if (co_await b()) {\n}\n"_s
                                    << QStringList{u"2: an if condition"_s};
        QTest::newRow("an if's initializer") << u"if (auto v = co_await f(); v)\n    use(v);\n"_s
                                             << QStringList{u"1: an if condition"_s};
        QTest::newRow("over several lines")
            << u"if (ready\n    && check(\n        co_await send(body())))\n    close();\n"_s
            << QStringList{u"3: an if condition"_s};
        QTest::newRow("two in one condition") << u"if (co_await a() ||\n    co_await b()) {}\n"_s
                                              << QStringList{u"1: an if condition"_s, u"2: an if condition"_s};
        QTest::newRow("a while") << u"while (co_await next()) {}\n"_s << QStringList{u"1: a while condition"_s};
        QTest::newRow("a do-while") << u"do {\n    step();\n} while (co_await more());\n"_s
                                    << QStringList{u"3: a while condition"_s};
        QTest::newRow("a switch") << u"switch (co_await kind()) {\ncase 1: break;\n}\n"_s
                                  << QStringList{u"1: a switch condition"_s};
        QTest::newRow("a for's condition") << u"for (int i = 0; co_await more(i); ++i) {}\n"_s
                                           << QStringList{u"1: a for condition"_s};
        QTest::newRow("a ?:'s condition") << u"const int v = co_await ready() ? 1 : 2;\n"_s
                                          << QStringList{u"1: a ?: expression"_s};
        QTest::newRow("a ?:'s branch")
            << u"const bool reachable = m_reachable ? co_await m_reachable() : false;\n"_s
            << QStringList{u"1: a ?: expression"_s};
        QTest::newRow("a ?:'s second branch past a scope")
            << u"const auto port = m_port ? ns::fixed() : co_await m_lookup();\n"_s
            << QStringList{u"1: a ?: expression"_s};
        QTest::newRow("a ?: inside another's branch") << u"x = a ? b : c ? co_await d() : e;\n"_s
                                                      << QStringList{u"1: a ?: expression"_s};
        QTest::newRow("a ?: in an argument") << u"call(first, c ? co_await a() : b);\n"_s
                                             << QStringList{u"1: a ?: expression"_s};
        QTest::newRow("a ?: over several lines") << u"return flag\n    ? co_await a()\n    : b;\n"_s
                                                 << QStringList{u"2: a ?: expression"_s};
        QTest::newRow("past a number's digit separators") << u"const int v = 1'000 > n ? co_await a() : 0;\n"_s
                                                          << QStringList{u"1: a ?: expression"_s};
        QTest::newRow("past a raw string's quote") << u"auto q = R\"x(\")x\"; if (co_await a()) {}\n"_s
                                                   << QStringList{u"1: an if condition"_s};
        QTest::newRow("a ?: inside a condition is named by the condition")
            << u"if (c ? co_await a() : b) {}\n"_s << QStringList{u"1: an if condition"_s};
    }

    void awaitInAConditionIsFound()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, expected);
        QCOMPARE(found(source), expected);
    }

    // Awaited into a value first, or not in a condition at all: nothing to report.
    void awaitOutsideAConditionPasses_data()
    {
        QTest::addColumn<QString>("source");

        QTest::newRow("awaited into a value first")
            << u"const bool saved = co_await save();\nif (saved && self)\n    close();\n"_s;
        QTest::newRow("comments") << u"// if (co_await x)\n/* while (co_await y)\n   ? co_await z : 0 */\nrun();\n"_s;
        QTest::newRow("strings and characters")
            << u"const char *a = \"if (co_await x) ?\";\nauto b = u\"?\"_s + QChar(u'?') + QChar('\\'');\n"_s;
        QTest::newRow("a raw string") << u"auto r = R\"re(a)\" while (co_await x) ? )re\";\nauto s = u8R\"(?)\";\n"_s;
        QTest::newRow("a ?: inside the awaited call")
            << u"const auto chosen =\n    co_await sheet(this, side ? u\"a\"_s : u\"b\"_s, choices);\n"_s;
        QTest::newRow("a range for over an awaited list") << u"for (const QJsonObject &r : co_await client->routes()) {}\n"_s;
        QTest::newRow("a for's initializer") << u"for (auto it = co_await first(); it != end; ++it) {}\n"_s;
        QTest::newRow("bodies") << u"if (ready)\n    co_await send();\nwhile (more) {\n    co_await step();\n}\n"
                                   "switch (kind) {\ncase 1:\n    co_await one();\n}\n"_s;
        QTest::newRow("a ?: ends with its statement")
            << u"const int v = c ? 1 : 2;\nco_await send(v);\nx = y ? 1 : 2, co_await z;\n"_s;
        QTest::newRow("a ?: after an awaited assignment target") << u"values[co_await index()] = c ? 1 : 2;\n"_s;
        QTest::newRow("a ?: after a label") << u"case 1: co_await one(); v = c ? 1 : 2;\n"_s;
        QTest::newRow("names that hold the word") << u"if (co_awaited || my_co_await(x)) {}\nz = co_await_n ? 1 : 2;\n"_s;
    }

    void awaitOutsideAConditionPasses()
    {
        QFETCH(QString, source);
        QCOMPARE(found(source), QStringList());
    }

    // The lines a finding names survive what the lexer skips on the way.
    void linesAreCountedPastSkippedText()
    {
        const QString source = u"/* one\n   two */\nauto r = R\"(three\nfour)\";\n#define LONG \\\n    five\n"
                               "if (co_await six()) {}\n"_s;
        QCOMPARE(found(source), QStringList{u"7: an if condition"_s});
    }

    void bracedTemporaryInAnAwaitIsFound_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QList<int>>("expected");

        QTest::newRow("designated options in an argument")
            << u"const QJsonValue v = co_await f(x, {.body = b});\n"_s << QList<int>{1};
        QTest::newRow("a named type's braces") << u"co_await f(Options{1, 2});\n"_s << QList<int>{1};
        QTest::newRow("empty braces") << u"co_await client->read(endpoint, {});\n"_s << QList<int>{1};
        QTest::newRow("an awaitable itself") << u"co_await NextTurn{};\n"_s << QList<int>{1};
        QTest::newRow("deep in a guarded call")
            << u"const QJsonValue data\n    = co_await alive(m_transport.callData(e,\n        {.body = body}));\n"_s
            << QList<int>{3};
        QTest::newRow("a template's braces") << u"co_return co_await f(std::vector<int>{1, 2});\n"_s << QList<int>{1};
        QTest::newRow("nested braces once") << u"co_await send(QJsonObject{{u\"a\"_s, 1}, {u\"b\"_s, 2}});\n"_s
                                            << QList<int>{1};
        QTest::newRow("inside a nested co_await once") << u"co_await f(co_await g({1}));\n"_s << QList<int>{1};
        QTest::newRow("an array's braces after its subscript") << u"co_await f(new int[2]{1, 2});\n"_s << QList<int>{1};
        QTest::newRow("beside a lambda")
            << u"co_await run([this] { return Options{}; },\n    QStringList{a});\n"_s << QList<int>{2};
        QTest::newRow("a lambda's returned braces are its own, not the call's")
            << u"co_await run([] { return 1; }(), Pair{2, 3});\n"_s << QList<int>{1};
    }

    void bracedTemporaryInAnAwaitIsFound()
    {
        QFETCH(QString, source);
        QFETCH(QList<int>, expected);
        QCOMPARE(bracedLines(source), expected);
    }

    // Named before the await, written before the co_await, or a lambda's body: nothing to report.
    void awaitWithoutABracedTemporaryPasses_data()
    {
        QTest::addColumn<QString>("source");

        QTest::newRow("named before the await")
            << u"PortalTransport::RequestOptions options{.body = b};\nco_await f(std::move(options));\n"_s;
        QTest::newRow("a lambda's body") << u"co_await f([this] { QJsonObject o{{u\"a\"_s, 1}}; return o; });\n"_s;
        QTest::newRow("a lambda with parameters, specifiers and a return type")
            << u"co_await run([x](int a) mutable noexcept -> Result { return {a}; });\n"_s;
        QTest::newRow("a lambda with a noexcept condition")
            << u"co_await run([](int a) noexcept(true) { return Options{a}; });\n"_s;
        QTest::newRow("a lambda returned") << u"co_await run(flag, [] { return Options{}; });\n"_s;
        QTest::newRow("braces around the co_await") << u"const Pair p{co_await a(), 1};\nQJsonObject o{{u\"k\"_s, co_await b()}};\n"_s;
        QTest::newRow("braces after the statement") << u"co_await a();\nOptions o{};\nif (ok) co_await b(); else { c(); }\n"_s;
        QTest::newRow("the argument ends at its comma") << u"call(co_await a(), Options{1});\n"_s;
        QTest::newRow("a range for's body") << u"for (const auto &x : co_await f()) {\n    use(Options{x});\n}\n"_s;
        QTest::newRow("comments and strings") << u"co_await f(x /* {1} */, \"{}\", '{'); // {2}\n"_s;
        QTest::newRow("names that hold the word") << u"co_awaited(Options{});\nmy_co_await(x, {});\n"_s;
    }

    void awaitWithoutABracedTemporaryPasses()
    {
        QFETCH(QString, source);
        QCOMPARE(bracedLines(source), QList<int>());
    }

    void treeIsWalked()
    {
        QTemporaryDir dir;
        const QDir root(dir.path());
        const QList<QPair<QString, QString>> files{
            {u"app/b/late.cpp"_s, u"void f()\n{\n    while (co_await g()) {}\n}\n"_s},
            {u"app/a/early.h"_s, u"#pragma once\nauto v = c ? co_await g() : 0;\n"_s},
            {u"app/a/clean.cpp"_s, u"const bool ok = co_await g();\n"_s},
            {u"app/a/notes.txt"_s, u"if (co_await g()) {}\n"_s},
            {u"fixture.txt"_s, u"if (co_await g()) {}\n"_s},
        };
        QVERIFY(korvath::test::writeSourceTree(dir.path(), files));
        QStringList described;
        for (const auto &await : checkAwaits(dir.path(), {u"app"_s, u"fixture.txt"_s, u"gone"_s}))
            described.append(await.describe());
        // Folders give their .h and .cpp files only; a named file is read whatever its name.
        QCOMPARE(described, (QStringList{
                                u"app/a/early.h:2: co_await inside a ?: expression; await into a value first"_s,
                                u"app/b/late.cpp:3: co_await inside a while condition; await into a value first"_s,
                                u"fixture.txt:1: co_await inside an if condition; await into a value first"_s,
                                u"gone: cannot be read"_s,
                            }));

        // The other check reads the same files for braced temporaries.
        QFile braced(root.filePath(u"app/b/braced.cpp"_s));
        QVERIFY(braced.open(QIODevice::WriteOnly));
        braced.write("QCoro::Task<> f()\n{\n    co_await g(Options{});\n}\n");
        braced.close();
        described.clear();
        for (const auto &await : checkAwaits(dir.path(), {u"app"_s, u"gone"_s}, AwaitCheck::BracedTemporaries))
            described.append(await.describe());
        QCOMPARE(described, (QStringList{
                                u"app/b/braced.cpp:3: braced temporary inside a co_await expression; name it before the await"_s,
                                u"gone: cannot be read"_s,
                            }));
    }
};

KORVATH_TEST_GUILESS_MAIN(CheckAwaitsTest)
#include "check_awaits_test.moc"
