// The lint that keeps every multi-line input of the client a guarded kind: each way of making,
// holding or deriving from one of Qt's own is refused at its line, and the uses that make none
// pass (pointers, members, casts, comments, strings); the guard's header alone may derive.
#include "source_tree.h"
#include "test_main.h"
#include "text_inputs.h"

#include <QTemporaryDir>
#include <QtTest>

using korvath::tools::bareTextInputs;
using korvath::tools::checkTextInputs;

using namespace Qt::StringLiterals;

namespace {

// "line: kind how" for every finding, in order.
QStringList bareInputsIn(const QString &source, bool guard = false)
{
    QStringList lines;
    for (const auto &finding : bareTextInputs(source, guard))
        lines.append(u"%1: %2 %3"_s.arg(finding.line).arg(finding.kind, finding.how));
    return lines;
}

} // namespace

class CheckTextInputsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bareInputIsRefused_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("made with new") << u"auto *notes = new QPlainTextEdit(this);\n"_s
                                       << QStringList{u"1: QPlainTextEdit made with new"_s};
        QTest::newRow("made with new, Qt's scope written out, no parentheses")
            << u"\nm_box = new ::QTextEdit;\n"_s << QStringList{u"2: QTextEdit made with new"_s};
        QTest::newRow("a member held by value") << u"class Box : public QWidget\n{\n    QTextEdit m_reply;\n};\n"_s
                                                << QStringList{u"3: QTextEdit held by value"_s};
        QTest::newRow("a local made in place") << u"QPlainTextEdit scratch{parent};\nQTextEdit(parent).show();\n"_s
                                               << QStringList{u"1: QPlainTextEdit held by value"_s, u"2: QTextEdit made"_s};
        QTest::newRow("made by a maker")
            << u"auto box = std::make_unique<QTextEdit>();\nauto view = QSharedPointer<QTextBrowser>::create();\n"_s
            << QStringList{u"1: QTextEdit made"_s, u"2: QTextBrowser made"_s};
        QTest::newRow("a subclass, after another base")
            << u"class LogView final\n    : public QObject, public QTextBrowser\n{\n};\n"_s
            << QStringList{u"2: QTextBrowser derived from"_s};
        QTest::newRow("a subclass's constructor names its base")
            << u"struct Notes : QPlainTextEdit\n{\n    Notes() : QPlainTextEdit(nullptr) {}\n};\n"_s
            << QStringList{u"1: QPlainTextEdit derived from"_s, u"3: QPlainTextEdit made"_s};
        QTest::newRow("an alias") << u"using Plain = QPlainTextEdit;\ntypedef QTextEdit Rich;\n"_s
                                  << QStringList{u"1: QPlainTextEdit named again"_s, u"2: QTextEdit named again"_s};
        QTest::newRow("a guarded kind of the guard's header is no license elsewhere")
            << u"class GuardedTextEdit : public QTextEdit\n{\n};\n"_s << QStringList{u"1: QTextEdit derived from"_s};
    }

    void bareInputIsRefused()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, expected);
        QCOMPARE(bareInputsIn(source), expected);
    }

    void otherUsesPass_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("the guarded kinds")
            << u"auto *lines = new GuardedPlainTextEdit(this);\nclass Comment : public GuardedTextEdit\n{\n};\n"
               "GuardedTextEdit m_box;\n"_s;
        QTest::newRow("pointers, references, casts and holders")
            << u"QPlainTextEdit *m_lines = nullptr;\nvoid f(const QTextEdit &box);\nQPointer<QTextEdit> m_box;\n"
               "auto *rich = qobject_cast<QTextEdit *>(widget);\nstatic_cast<const QPlainTextEdit *>(input);\n"
               "findChild<QTextBrowser *>();\nstd::unique_ptr<QTextEdit> owned;\n"_s;
        QTest::newRow("members, enumerations and the base's own functions")
            << u"setLineWrapMode(QTextEdit::WidgetWidth);\nconnect(this, &QTextEdit::textChanged, this, f);\n"
               "QTextEdit::keyPressEvent(event);\nQList<QTextEdit::ExtraSelection> marks;\n"
               "using QTextEdit::QTextEdit;\n"_s;
        QTest::newRow("declarations and includes")
            << u"#include <QPlainTextEdit>\n#include <QTextBrowser>\nclass QTextEdit;\nfriend class QPlainTextEdit;\n"_s;
        QTest::newRow("comments and strings")
            << u"// new QTextEdit(parent)\n/* class X : public QPlainTextEdit */\n"
               "sheet += u\"QTextEdit, QPlainTextEdit { padding: 6px; } new QTextEdit\"_s;\n"
               "R\"(QTextBrowser m_view;)\";\n"_s;
        QTest::newRow("another scope's name") << u"auto *other = new legacy::QTextEdit;\n"_s;
    }

    void otherUsesPass()
    {
        QFETCH(QString, source);
        QCOMPARE(bareInputsIn(source), QStringList());
    }

    // The guard's header derives its kinds from Qt's and calls their constructors; a bare one
    // made there is still refused.
    void theGuardMayDerive()
    {
        const QString header = u"class GuardedPlainTextEdit : public QPlainTextEdit\n{\n"
                               "    GuardedPlainTextEdit(QWidget *parent) : QPlainTextEdit(parent) {}\n};\n"
                               "inline QWidget *spare() { return new QTextEdit; }\n"_s;
        QCOMPARE(bareInputsIn(header, true), QStringList{u"5: QTextEdit made with new"_s});
    }

    void treeIsWalked()
    {
        QTemporaryDir dir;
        const QString guard = u"class GuardedTextEdit : public QTextEdit\n{\n};\n"_s;
        QVERIFY(korvath::test::writeSourceTree(dir.path(), {
                                                               {u"app/core/kit/paste_guard.h"_s, guard},
                                                               {u"app/news/box.cpp"_s, u"\n\nauto *b = new QTextEdit;\n"_s},
                                                               {u"app/news/notes.txt"_s, u"new QTextEdit;\n"_s},
                                                           }));
        QStringList described;
        for (const auto &finding : checkTextInputs(dir.path(), u"app/core/kit/paste_guard.h"_s, {u"app"_s, u"gone.cpp"_s}))
            described.append(finding.describe());
        QCOMPARE(described,
                 (QStringList{
                     u"app/news/box.cpp:3: a bare QTextEdit made with new; use GuardedTextEdit, which guards what is pasted or dropped into it"_s,
                     u"gone.cpp: cannot be read"_s,
                 }));
    }
};

KORVATH_TEST_GUILESS_MAIN(CheckTextInputsTest)
#include "check_text_inputs_test.moc"
