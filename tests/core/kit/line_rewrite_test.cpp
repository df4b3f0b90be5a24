// A line edit that rewrites what goes into it: its listeners hear only the rewritten text, and
// undo always undoes: an edit the rule rewrote (a Persian digit turned to ASCII, a paste
// cleaned) is one step, which undo takes back to the text before it, by the keys or the menu,
// and redo brings back; an edit the rule turned back is no step; a text set from code starts the
// history.
#include "core/kit/form_text_field.h"
#include "core/kit/line_rewrite.h"
#include "core/text/account_form_values.h"
#include "core/text/persian_format.h"
#include "test_main.h"
#include "text_input_cursor.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

// Undoes or redoes with the line edit's own menu, opened as the menu key opens it.
bool stepFromMenu(QLineEdit *line, QKeySequence::StandardKey step)
{
    QContextMenuEvent open(QContextMenuEvent::Keyboard, line->rect().center(), line->mapToGlobal(line->rect().center()));
    QCoreApplication::sendEvent(line, &open);
    QPointer<QMenu> menu;
    if (!test::waitUntil([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr; }))
        return false;
    // A line edit's menu names its actions only by their words and keys.
    const QString keys = QKeySequence(step).toString(QKeySequence::NativeText);
    const QList<QAction *> actions = menu->actions();
    const auto action = std::find_if(actions.begin(), actions.end(),
                                     [&keys](const QAction *each) { return each->text().endsWith(u'\t' + keys); });
    const bool enabled = action != actions.end() && (*action)->isEnabled();
    if (enabled)
        (*action)->trigger();
    menu->close();
    return enabled;
}

} // namespace

class LineRewriteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    void cleanup() { QGuiApplication::clipboard()->clear(); }

    // Digits only, as the account forms keep them: what is typed, inserted or set is rewritten
    // before any signal carries it, and the caret stays after the digit it followed.
    void listenersHearOnlyTheRewrite()
    {
        QLineEdit edit;
        LineRewrite::attach(&edit, LineRewrite::accountDigits());

        QTest::keyClicks(&edit, u"12"_s);
        QCOMPARE(edit.text(), u"12"_s);
        QCOMPARE(edit.cursorPosition(), 2);

        edit.setCursorPosition(1);
        edit.insert(u"۳-۴"_s);
        QCOMPARE(edit.text(), u"1342"_s);
        QCOMPARE(edit.cursorPosition(), 3);
        QVERIFY(edit.isModified());

        QTest::keyClick(&edit, Qt::Key_X);
        QCOMPARE(edit.text(), u"1342"_s);
        QCOMPARE(edit.cursorPosition(), 3);

        QSignalSpy edited(&edit, &QLineEdit::textEdited);
        QSignalSpy changed(&edit, &QLineEdit::textChanged);
        edit.selectAll();
        edit.insert(u"۰۹۱۲-۳۴۵-۶۷۸۹"_s);
        QCOMPARE(edit.text(), u"09123456789"_s);
        QCOMPARE(edit.cursorPosition(), 11);
        QVERIFY(!edited.isEmpty());
        QVERIFY(!changed.isEmpty());
        for (const QList<QVariant> &emission : std::as_const(edited))
            QCOMPARE(emission.constFirst().toString(), u"09123456789"_s);
        for (const QList<QVariant> &emission : std::as_const(changed))
            QCOMPARE(emission.constFirst().toString(), u"09123456789"_s);

        edit.setText(u"۱-۲"_s);
        QCOMPARE(edit.text(), u"12"_s);
    }

    void undoGivesBackTheTextBeforeTheEdit_data()
    {
        QTest::addColumn<QString>("rule"); // "ascii": digits as ASCII; "persian": as Persian digits
        QTest::addColumn<QString>("way"); // "key" or "paste"
        QTest::addColumn<QString>("put");
        QTest::addColumn<QString>("steps"); // "keys" or "menu"
        QTest::addColumn<QString>("after"); // the text the edit leaves after "091" (۰۹۱)
        for (const QString &steps : {u"keys"_s, u"menu"_s}) {
            const QByteArray s = steps.toLatin1();
            QTest::addRow("ascii, by the %s: a Persian digit typed", s.constData())
                << u"ascii"_s << u"key"_s << u"۲"_s << steps << u"0912"_s;
            QTest::addRow("ascii, by the %s: a paste cleaned", s.constData())
                << u"ascii"_s << u"paste"_s << u"۲-۳"_s << steps << u"09123"_s;
            QTest::addRow("ascii, by the %s: a letter dropped", s.constData())
                << u"ascii"_s << u"key"_s << u"x"_s << steps << u"091"_s;
            QTest::addRow("persian, by the %s: an ASCII digit typed", s.constData())
                << u"persian"_s << u"key"_s << u"2"_s << steps << u"۰۹۱۲"_s;
        }
    }

    // A field set to "09" from code, "1" typed, then an edit the rule rewrites: undo gives back
    // the text before each edit, the caret where the edit was, telling the field's listeners as
    // an edit does; nothing before the text set from code; redo brings the edits back.
    void undoGivesBackTheTextBeforeTheEdit()
    {
        QFETCH(QString, rule);
        QFETCH(QString, way);
        QFETCH(QString, put);
        QFETCH(QString, steps);
        QFETCH(QString, after);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *field = new FormTextField(u"شمارهٔ موبایل"_s);
        column->addWidget(field);
        window.resize(460, 200);
        QLineEdit *line = field->lineEdit();
        if (rule == u"ascii"_s)
            LineRewrite::attach(line, LineRewrite::accountDigits());
        else
            field->setInputFilter([](const QString &text) { return persianDigits(accountDigits(text)); });
        QVERIFY(test::showTypingInto(window, line));
        const auto shown = [&rule](const QString &digits) { return rule == u"ascii"_s ? digits : persianDigits(digits); };
        const auto undo = [&] {
            if (steps == u"menu"_s)
                return stepFromMenu(line, QKeySequence::Undo);
            QTest::keySequence(line, QKeySequence::Undo);
            return true;
        };
        const auto redo = [&] {
            if (steps == u"menu"_s)
                return stepFromMenu(line, QKeySequence::Redo);
            QTest::keySequence(line, QKeySequence::Redo);
            return true;
        };

        field->setText(u"09"_s);
        QTest::keyClick(line, Qt::Key_1);
        QCOMPARE(field->text(), shown(u"091"_s));
        if (way == u"paste"_s) {
            QGuiApplication::clipboard()->setText(put);
            QTest::keySequence(line, QKeySequence::Paste);
        } else {
            QTest::sendKeyEvent(QTest::Click, line, Qt::Key_unknown, put, Qt::NoModifier);
        }
        QCOMPARE(field->text(), after);

        QSignalSpy heard(field, &FormTextField::textChanged);
        const bool stepped = after != shown(u"091"_s);
        if (stepped) {
            QVERIFY(undo());
            QCOMPARE(field->text(), shown(u"091"_s));
            QCOMPARE(line->cursorPosition(), 3);
            QCOMPARE(heard.size(), 1);
            QCOMPARE(heard.first().first().toString(), shown(u"091"_s));
        }
        QVERIFY(undo());
        QCOMPARE(field->text(), shown(u"09"_s));
        QCOMPARE(line->cursorPosition(), 2);
        // The text set from code is where the history starts.
        QCOMPARE(undo(), steps == u"keys"_s);
        QCOMPARE(field->text(), shown(u"09"_s));

        QVERIFY(redo());
        QCOMPARE(field->text(), shown(u"091"_s));
        if (stepped) {
            QVERIFY(redo());
            QCOMPARE(field->text(), after);
        }
        QCOMPARE(redo(), steps == u"keys"_s);
        QCOMPARE(field->text(), after);
        QVERIFY(line->isModified());
    }

    // A new edit after an undo leaves nothing to redo; a text set from code leaves nothing to
    // undo.
    void aNewEditOrATextFromCodeEndsTheSteps()
    {
        QLineEdit edit;
        LineRewrite::attach(&edit, LineRewrite::accountDigits());
        LineRewrite *rewrite = LineRewrite::of(&edit);
        QVERIFY(rewrite);
        QTest::keyClicks(&edit, u"12"_s);
        QTest::keySequence(&edit, QKeySequence::Undo);
        QCOMPARE(edit.text(), u"1"_s);
        QVERIFY(rewrite->canRedo());
        QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, u"۵"_s, Qt::NoModifier);
        QCOMPARE(edit.text(), u"15"_s);
        QVERIFY(!rewrite->canRedo());
        QTest::keySequence(&edit, QKeySequence::Redo);
        QCOMPARE(edit.text(), u"15"_s);
        edit.setText(u"۷۷"_s);
        QCOMPARE(edit.text(), u"77"_s);
        QVERIFY(!rewrite->canUndo());
        QTest::keySequence(&edit, QKeySequence::Undo);
        QCOMPARE(edit.text(), u"77"_s);
        // No rule: Qt's own history again.
        LineRewrite::attach(&edit, LineRewrite::Rule());
        QVERIFY(!LineRewrite::of(&edit));
        QVERIFY(!edit.validator());
        QTest::keyClick(&edit, Qt::Key_A);
        QTest::keySequence(&edit, QKeySequence::Undo);
        QCOMPARE(edit.text(), u"77"_s);
    }
};

KORVATH_TEST_MAIN(LineRewriteTest)
#include "line_rewrite_test.moc"
