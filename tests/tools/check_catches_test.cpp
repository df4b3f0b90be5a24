#include "catch_guards.h"
#include "source_tree.h"
#include "test_main.h"

#include <QTemporaryDir>
#include <QtTest>

using korvath::tools::catchesWithoutGuards;
using korvath::tools::checkCatches;

using namespace Qt::StringLiterals;

namespace {

// "line: what" for every finding, in order.
QStringList catchFindings(const QString &source)
{
    QStringList lines;
    for (const auto &finding : catchesWithoutGuards(source)) {
        const QString described = finding.describe();
        lines.append(described.mid(described.indexOf(u':') + 1));
    }
    return lines;
}

const QString readWithGuards = u"QPointer<Page> self(this);\n"
                               "try {\n"
                               "    const QJsonValue reply = co_await m_client->read(audience);\n"
                               "    if (self && m_loads.isCurrent(mine) && m_account->holds(owner))\n"
                               "        m_rows = rows(reply);\n"
                               "} "_s;

} // namespace

class CheckCatchesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void catchWithoutTheGuardIsFound_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("the account's guard left out")
            << readWithGuards + u"catch (...) {\n    if (self && m_loads.isCurrent(mine))\n        m_error = failed;\n}\n"_s
            << QStringList{u"6: the catch path asks no account guard; its success path asks m_account->holds(owner)"_s};
        QTest::newRow("every guard left out, each named once")
            << readWithGuards + u"catch (...) {\n    m_error = failed;\n}\n"_s
            << QStringList{u"6: the catch path asks no owner's life guard; its success path asks self"_s,
                           u"6: the catch path asks no account guard; its success path asks m_account->holds(owner)"_s,
                           u"6: the catch path asks no generation guard; its success path asks m_loads.isCurrent(mine)"_s};
        QTest::newRow("a guard in a comment is none")
            << readWithGuards
                   + u"catch (...) {\n    // if (m_account->holds(owner))\n    if (self && m_loads.isCurrent(mine))\n"
                     "        m_error = failed;\n}\n"_s
            << QStringList{u"6: the catch path asks no account guard; its success path asks m_account->holds(owner)"_s};
        QTest::newRow("one clause of two")
            << u"try {\n    co_await send();\n    if (!self || m_client->currentOwnerKey() != owner)\n        co_return;\n"
               "    done();\n} catch (const PortalFailure &failure) {\n    if (self)\n        say(failure);\n"
               "} catch (...) {\n    if (!self || m_client->currentOwnerKey() != owner)\n        co_return;\n    say();\n}\n"_s
            << QStringList{u"6: the catch path asks no account guard; its success path asks m_client->currentOwnerKey() != owner"_s};
        QTest::newRow("recorded, and the code after the try forgets it")
            << u"QPointer<Page> page(this);\nbool failed = false;\ntry {\n    co_await save();\n    if (page && owns())\n"
               "        reload();\n} catch (...) {\n    failed = true;\n}\nif (!page)\n    co_return;\nif (failed)\n"
               "    m_error = saveFailed;\n"_s
            << QStringList{u"7: the catch path asks no account guard; its success path asks owns()"_s};
        QTest::newRow("the code after the enclosing block is not the catch's")
            << u"{\n    std::exception_ptr error;\n    try {\n        co_await send();\n"
               "        if (generation != m_generation)\n            co_return;\n    } catch (...) {\n"
               "        error = std::current_exception();\n    }\n    fail(error);\n}\n"
               "if (generation != m_generation)\n    co_return;\n"_s
            << QStringList{u"7: the catch path asks no generation guard; its success path asks generation != m_generation"_s};
        QTest::newRow("an account's epoch, past an if's initializer")
            << u"try {\n    co_await client->save();\n    if (auto at = now(); m_accountEpoch == epoch)\n"
               "        m_revision = at;\n} catch (...) {\n    m_notice = failed;\n}\n"_s
            << QStringList{u"5: the catch path asks no account guard; its success path asks m_accountEpoch == epoch"_s};
        QTest::newRow("a guard asked after the try, where the success path goes on")
            << u"QString message;\ntry {\n    message = text(co_await read());\n} catch (...) {\n    if (self)\n"
               "        fail();\n    co_return;\n}\nif (!self || !ownerHolds())\n    co_return;\nshow(message);\n"_s
            << QStringList{u"4: the catch path asks no account guard; its success path asks ownerHolds()"_s};
        QTest::newRow("a wait in a nested try counts for the outer")
            << u"try {\n    try {\n        co_await a();\n    } catch (...) {\n        throw;\n    }\n"
               "    if (ownerHolds())\n        take();\n} catch (...) {\n    show();\n}\n"_s
            << QStringList{u"9: the catch path asks no account guard; its success path asks ownerHolds()"_s};
    }

    void catchWithoutTheGuardIsFound()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, expected);
        QCOMPARE(catchFindings(source), expected);
    }

    // The catch asks what its success path asks, shows nothing, or there is nothing to ask.
    void guardedOrQuietCatchPasses_data()
    {
        QTest::addColumn<QString>("source");

        QTest::newRow("the same guards")
            << readWithGuards
                   + u"catch (...) {\n    if (self && m_loads.isCurrent(mine) && m_account->holds(owner))\n"
                     "        m_error = failed;\n}\n"_s;
        QTest::newRow("the same kinds written otherwise")
            << readWithGuards
                   + u"catch (...) {\n    if (!self || !m_loads.isCurrent(mine))\n        co_return;\n"
                     "    if (ownerHolds())\n        m_error = failed;\n}\n"_s;
        QTest::newRow("a catch that only leaves")
            << readWithGuards + u"catch (const PortalFailure &) {\n    co_return false;\n} catch (...) {\n    throw;\n}\n"_s;
        QTest::newRow("an empty catch") << readWithGuards + u"catch (...) {\n    // Nothing to tell.\n}\n"_s;
        QTest::newRow("recorded, and the code after the try asks")
            << u"std::exception_ptr error;\ntry {\n    co_await send();\n    if (self && m_account->holds(owner))\n"
               "        take();\n} catch (...) {\n    alive.rethrowIfGone();\n    error = std::current_exception();\n}\n"
               "if (!self || !m_account->holds(owner))\n    co_return;\nif (error)\n    fail(error);\n"_s;
        QTest::newRow("recorded past an if that leaves")
            << u"int wait = 0;\ntry {\n    co_await send();\n} catch (const Limit &limit) {\n    if (limit.seconds() > 120)\n"
               "        throw;\n    wait = limit.seconds();\n}\nif (!self)\n    co_return;\nm_label = later(wait);\n"_s;
        QTest::newRow("guards after the next wait are that wait's")
            << u"try {\n    co_await a();\n} catch (...) {\n    m_error = failed;\n}\nco_await b();\n"
               "if (!self || !ownerHolds())\n    co_return;\n"_s;
        QTest::newRow("guards asked before the wait only")
            << u"try {\n    if (!self || !ownerHolds())\n        co_return;\n    co_await send();\n    done();\n"
               "} catch (...) {\n    m_error = failed;\n}\n"_s;
        QTest::newRow("a try that does not wait")
            << u"try {\n    const int v = parse(text);\n    if (ownerHolds())\n        take(v);\n} catch (...) {\n"
               "    m_error = failed;\n}\n"_s;
        QTest::newRow("a lambda's conditions are its own")
            << u"try {\n    co_await send([this] {\n        if (m_account->holds(owner))\n            take();\n"
               "    });\n    if (self)\n        done();\n} catch (...) {\n    if (self)\n        m_error = failed;\n}\n"_s;
        QTest::newRow("a borrowed object's life is no guard of the owner")
            << u"QPointer<PageNavigator> navigator = PageNavigator::of(this);\nQPointer<PortalClient> owner = m_client;\n"
               "try {\n    co_await send();\n    if (navigator && owner)\n        navigator->pop();\n} catch (...) {\n"
               "    m_error = failed;\n}\n"_s;
        QTest::newRow("a check that is no guard") << u"try {\n    const QJsonValue v = co_await read();\n"
                                                     "    if (!v.isObject())\n        throw Unreadable();\n} catch (...) {\n"
                                                     "    m_error = failed;\n}\n"_s;
    }

    void guardedOrQuietCatchPasses()
    {
        QFETCH(QString, source);
        QCOMPARE(catchFindings(source), QStringList());
    }

    void treeIsWalked()
    {
        QTemporaryDir dir;
        const QString unguarded = u"try {\n    co_await a();\n    if (self)\n        take();\n} catch (...) {\n    show();\n}\n"_s;
        QVERIFY(korvath::test::writeSourceTree(dir.path(), {
                                                               {u"app/b/late.cpp"_s, unguarded},
                                                               {u"app/a/early.h"_s, u"\n"_s + unguarded},
                                                               {u"app/a/notes.txt"_s, unguarded},
                                                           }));
        QStringList described;
        for (const auto &finding : checkCatches(dir.path(), {u"app"_s, u"gone.cpp"_s}))
            described.append(finding.describe());
        QCOMPARE(described, (QStringList{
                                u"app/a/early.h:6: the catch path asks no owner's life guard; its success path asks self"_s,
                                u"app/b/late.cpp:5: the catch path asks no owner's life guard; its success path asks self"_s,
                                u"gone.cpp: cannot be read"_s,
                            }));
    }
};

KORVATH_TEST_GUILESS_MAIN(CheckCatchesTest)
#include "check_catches_test.moc"
