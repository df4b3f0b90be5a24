#include "layering.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using korvath::tools::checkLayering;
using korvath::tools::LayeringTable;

using namespace Qt::StringLiterals;

namespace {

const char *const table = R"(# a small tree
core/text:
core/net: core/text
core/kit: core/text core/net
shell: core news
news: core
sports: core
host: core/text
devserver:
)";

// A tree that keeps to the table: every edge below is allowed.
const QList<QPair<QString, QString>> cleanTree{
    {u"app/core/text/format.h"_s, u"#pragma once\n"_s},
    {u"app/core/net/client.h"_s, u"#pragma once\n#include \"core/text/format.h\"\n#include <QString>\n"_s},
    {u"app/core/kit/button.cpp"_s, u"#include \"core/net/client.h\"\n#include \"button.moc\"\n"_s},
    {u"app/shell/app.cpp"_s, u"#include \"news/page.h\"\n#include <core/kit/button.cpp>\n"_s},
    {u"app/news/page.h"_s, u"#pragma once\n#include \"core/kit/button.cpp\"\n#include \"korvath/generated.h\"\n"_s},
    {u"host/main.cpp"_s, u"#include \"core/text/format.h\"\n#include \"host/window.h\"\n"_s},
    {u"host/window.h"_s, u"#pragma once\n"_s},
    {u"devserver/server.cpp"_s, u"#include \"server.h\"\n"_s},
    {u"devserver/server.h"_s, u"#pragma once\n"_s},
};

void write(const QDir &root, const QString &path, const QString &text)
{
    QVERIFY(root.mkpath(QFileInfo(path).path()));
    QFile file(root.filePath(path));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

LayeringTable parsed(const QString &text)
{
    QString error;
    const auto result = LayeringTable::parse(text, &error);
    if (!result)
        qFatal("table does not parse: %s", qPrintable(error));
    return *result;
}

} // namespace

class CheckLayeringTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanTreePasses()
    {
        QTemporaryDir dir;
        for (const auto &[path, text] : cleanTree)
            write(QDir(dir.path()), path, text);
        const auto violations = checkLayering(dir.path(), parsed(QString::fromUtf8(table)));
        for (const auto &violation : violations)
            qWarning("%s", qPrintable(violation.describe()));
        QVERIFY(violations.isEmpty());
    }

    void forbiddenIncludeIsNamed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("a floor reaches into an area")
            << u"app/core/net/extra.cpp"_s << u"// first\n#include \"core/text/format.h\"\n#include \"news/page.h\"\n"_s
            << u"app/core/net/extra.cpp:3: includes \"news/page.h\": core/net may not use news"_s;
        QTest::newRow("a lower floor reaches up")
            << u"app/core/text/more.h"_s << u"#include \"core/net/client.h\"\n"_s
            << u"app/core/text/more.h:1: includes \"core/net/client.h\": core/text may not use core/net"_s;
        QTest::newRow("an area reaches into the shell")
            << u"app/news/more.cpp"_s << u"#include \"shell/app.cpp\"\n"_s
            << u"app/news/more.cpp:1: includes \"shell/app.cpp\": news may not use shell"_s;
        QTest::newRow("angle brackets do not hide the edge")
            << u"app/sports/more.cpp"_s << u"#include <QString>\n#include <news/page.h>\n"_s
            << u"app/sports/more.cpp:2: includes \"news/page.h\": sports may not use news"_s;
        QTest::newRow("a floor reaches up to the shell")
            << u"app/core/kit/start.cpp"_s << u"#include <shell/app.cpp>\n"_s
            << u"app/core/kit/start.cpp:1: includes \"shell/app.cpp\": core/kit may not use shell"_s;
        QTest::newRow("a relative path does not hide the edge")
            << u"app/core/kit/sneak.cpp"_s << u"#include \"../../news/page.h\"\n"_s
            << u"app/core/kit/sneak.cpp:1: includes \"../../news/page.h\": core/kit may not use news"_s;
        QTest::newRow("the host goes past the channel")
            << u"host/extra.cpp"_s << u"#include \"core/net/client.h\"\n"_s
            << u"host/extra.cpp:1: includes \"core/net/client.h\": host may not use core/net"_s;
        QTest::newRow("the stand-in uses the application")
            << u"devserver/extra.cpp"_s << u"#include \"core/text/format.h\"\n"_s
            << u"devserver/extra.cpp:1: includes \"core/text/format.h\": devserver may not use core/text"_s;
        QTest::newRow("the application uses the host")
            << u"app/news/host_use.cpp"_s << u"#include \"host/window.h\"\n"_s
            << u"app/news/host_use.cpp:1: includes \"host/window.h\": news may not use host"_s;
        QTest::newRow("a folder the table does not know")
            << u"app/stray/thing.cpp"_s << u"#include \"core/text/format.h\"\n"_s
            << u"app/stray/thing.cpp:1: the file belongs to no unit of the layering table"_s;
    }

    void forbiddenIncludeIsNamed()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        for (const auto &[clean, content] : cleanTree)
            write(QDir(dir.path()), clean, content);
        write(QDir(dir.path()), path, text);
        const auto violations = checkLayering(dir.path(), parsed(QString::fromUtf8(table)));
        QCOMPARE(violations.size(), 1);
        QCOMPARE(violations.first().describe(), expected);
    }

    void tableIsChecked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown target") << u"news: core sports\ncore/text:\n"_s;
        QTest::newRow("unit twice") << u"news:\nnews: core/text\ncore/text:\n"_s;
        QTest::newRow("no colon") << u"news core/text\n"_s;
    }

    void tableIsChecked()
    {
        QFETCH(QString, text);
        QString error;
        QVERIFY(!LayeringTable::parse(text, &error));
        QVERIFY(!error.isEmpty());
    }

    // Floors stack only when no unit can reach itself through the units it may use.
    void circlesAreRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("circle"); // empty: the table holds no circle
        QTest::newRow("two areas use each other")
            << u"core/text:\nnews: core sports\nsports: core news\n"_s << u"news -> sports -> news"_s;
        QTest::newRow("three areas round") << u"core/text:\na: core b\nb: core c\nc: a\n"_s << u"a -> b -> c -> a"_s;
        QTest::newRow("a floor uses an area on it")
            << u"core/text: news\ncore/net: core/text\nnews: core\n"_s << u"core/net -> core/text -> news -> core/net"_s;
        QTest::newRow("two areas on one") << u"core/text:\nsports: core\nnews: core sports\naccount: news sports\n"_s
                                         << QString();
        QTest::newRow("core names a floor's own unit") << u"core/text:\ncore/net: core\nnews: core news\n"_s << QString();
    }

    void circlesAreRefused()
    {
        QFETCH(QString, text);
        QFETCH(QString, circle);
        QString error;
        const auto layering = LayeringTable::parse(text, &error);
        if (circle.isEmpty()) {
            QVERIFY2(layering, qPrintable(error));
        } else {
            QVERIFY(!layering);
            QCOMPARE(error, u"the table goes round in a circle: "_s + circle);
        }
    }

    void coreMeansEveryFloorOfTheCore()
    {
        const LayeringTable layering = parsed(QString::fromUtf8(table));
        QVERIFY(layering.allows(u"news"_s, u"core/kit"_s));
        QVERIFY(layering.allows(u"news"_s, u"core/text"_s));
        QVERIFY(layering.allows(u"shell"_s, u"core/net"_s));
        QVERIFY(!layering.allows(u"news"_s, u"shell"_s));
        QVERIFY(!layering.allows(u"core/kit"_s, u"shell"_s));
        QVERIFY(layering.allows(u"shell"_s, u"news"_s));
        QCOMPARE(layering.unitOf(u"app/core/net/x/deeper.h"_s), (u"core/net"_s));
        QCOMPARE(layering.unitOf(u"app/stray.h"_s), QString());
    }
};

KORVATH_TEST_GUILESS_MAIN(CheckLayeringTest)
#include "check_layering_test.moc"
