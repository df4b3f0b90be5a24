// A field with a length limit says so: a paste past the limit is cut and a line tells it until
// the next edit, a stored text past the limit says it is longer, and the count shows near the
// limit (always where asked); text set from code is cut without a word. What the limit refuses
// or cuts leaves the undo history as any editor's: a key refused at a full field leaves no
// step, and undo and redo go through the paste and what came before. A cut keeps whole
// characters. On every kind of input the kit limits: a line edit, a multi-line field, a text
// editor (the guarded kinds the client builds, and a bare one, which only the limit's own cut
// keeps); in UTF-16 units, or in characters as the reader sees them.
#include "core/kit/form_text_field.h"
#include "core/kit/length_limit.h"
#include "core/kit/paste_guard.h"
#include "core/kit/text_block.h"
#include "test_main.h"
#include "text_input_cursor.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QHash>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <QRegularExpression>

#include <memory>

using namespace korvath;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(korvath::LengthLimit::Unit)

namespace {

// One input of a kind in a shown window, its limit's note placed under it: "line", "lines" and
// "rich" as the client builds them, "bare lines" a multi-line input without the paste guard.
struct LimitStage
{
    LimitStage(const QString &kind, int limit)
    {
        auto *column = new QVBoxLayout(&window);
        if (kind == u"line"_s)
            input = new QLineEdit;
        else if (kind == u"lines"_s)
            input = new GuardedPlainTextEdit;
        else if (kind == u"bare lines"_s)
            input = new QPlainTextEdit;
        else
            input = new GuardedTextEdit;
        if (auto *rich = qobject_cast<QTextEdit *>(input))
            rich->setAcceptRichText(false);
        column->addWidget(input);
        this->limit = new LengthLimit(input, limit);
        column->addWidget(this->limit->note());
        window.resize(460, 400);
    }

    bool show() { return test::showTypingInto(window, input); }
    QString text() const { return limit->text(); }
    int caret() const { return test::caretIn(input); }
    // Steps the input can undo (a line edit tells only whether it can).
    int undoSteps() const
    {
        if (auto *line = qobject_cast<QLineEdit *>(input))
            return line->isUndoAvailable() ? 1 : 0;
        if (auto *lines = qobject_cast<QPlainTextEdit *>(input))
            return lines->document()->availableUndoSteps();
        return static_cast<QTextEdit *>(input)->document()->availableUndoSteps();
    }
    void select(int from, int to) { test::selectIn(input, from, to); }
    // Puts the caret at a place in the text.
    void caretAt(int position) { select(position, position); }
    // Deletes the character before the caret of a multi-line input, whole.
    void removeCharacterBeforeCaret()
    {
        const auto remove = [](auto *edit) {
            QTextCursor cursor = edit->textCursor();
            cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            edit->setTextCursor(cursor);
        };
        if (auto *lines = qobject_cast<QPlainTextEdit *>(input))
            remove(lines);
        else
            remove(static_cast<QTextEdit *>(input));
    }
    // What the reader sees under the field: the line, the count.
    QString line() const { return limit->lineBlock()->isVisibleTo(&window) ? limit->lineBlock()->text() : QString(); }
    QString count() const { return limit->countBlock()->isVisibleTo(&window) ? limit->countBlock()->text() : QString(); }

    QWidget window;
    QWidget *input = nullptr;
    LengthLimit *limit = nullptr;
};

void paste(QWidget *input, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
}

// The column "kind" and a row for each kind given, named as a reader would name the input.
void addKindRows(const QStringList &kinds)
{
    QTest::addColumn<QString>("kind");
    const QHash<QString, const char *> names{{u"line"_s, "a line edit"},
                                             {u"lines"_s, "a multi-line field"},
                                             {u"rich"_s, "a rich text editor"}};
    for (const QString &kind : kinds)
        QTest::newRow(names.value(kind)) << kind;
}

} // namespace

class LengthLimitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }

    void aPastePastTheLimitIsCutAndSaid_data() { addKindRows({u"line"_s, u"lines"_s, u"rich"_s}); }

    // 5,000 characters pasted into a field of 2,000 between what was typed: the end of the
    // paste goes, what stood after it stays, and the field says so until the next edit.
    void aPastePastTheLimitIsCutAndSaid()
    {
        QFETCH(QString, kind);
        LimitStage stage(kind, 2000);
        stage.window.show();
        stage.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&stage.window, test::waitCapMs));
        stage.input->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(stage.input, u"start stop"_s);
        QCOMPARE(stage.line(), QString());
        QCOMPARE(stage.count(), QString());
        stage.caretAt(5);
        paste(stage.input, QString(5000, u'ب'));
        QCOMPARE(stage.text().size(), 2000);
        QCOMPARE(stage.text(), u"start"_s + QString(1990, u'ب') + u" stop"_s);
        QVERIFY(stage.limit->wasCut());
        QCOMPARE(stage.line(), u"متن از سقف ۲,۰۰۰ نویسه بلندتر بود و کوتاه شد."_s);
        QCOMPARE(stage.count(), u"۲,۰۰۰ / ۲,۰۰۰"_s);
        // Let the edit end; the next one takes the line away and counts down.
        QCoreApplication::processEvents();
        QTest::keyClick(stage.input, Qt::Key_Backspace);
        QCOMPARE(stage.text().size(), 1999);
        QCOMPARE(stage.line(), QString());
        QCOMPARE(stage.count(), u"۱,۹۹۹ / ۲,۰۰۰"_s);
        // A key at the limit is refused, and said.
        QTest::keyClicks(stage.input, u"pp"_s);
        QCOMPARE(stage.text().size(), 2000);
        QCOMPARE(stage.line(), LengthLimit::cutText(2000));
    }

    void undoAtAFullField_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("selectFrom"); // -1: the caret at the end of what was typed
        QTest::addColumn<int>("selectTo");
        QTest::addColumn<int>("pasted"); // how many characters
        QTest::addColumn<QString>("full"); // the text once pasted
        const QString typed = u"start stop"_s;
        for (const QString &kind : {u"line"_s, u"lines"_s, u"rich"_s, u"bare lines"_s}) {
            const QByteArray k = kind.toLatin1();
            QTest::addRow("%s: a paste past the limit", k.constData()) << kind << -1 << -1 << 5000 << typed + QString(1990, u'ب');
            QTest::addRow("%s: a paste of exactly the room", k.constData())
                << kind << -1 << -1 << 1990 << typed + QString(1990, u'ب');
            QTest::addRow("%s: a paste over a selection", k.constData())
                << kind << 6 << 10 << 5000 << u"start "_s + QString(1994, u'ب');
        }
    }

    // "start stop" typed, then a paste that fills the field of 2,000: a letter is refused and
    // leaves the history as it was; Ctrl+Z takes the paste back whole, the user's own text with
    // it, then the typing; redo brings both back, and Qt never hears of a caret out of range.
    void undoAtAFullField()
    {
        QFETCH(QString, kind);
        QFETCH(int, selectFrom);
        QFETCH(int, selectTo);
        QFETCH(int, pasted);
        QFETCH(QString, full);
        QTest::failOnWarning(QRegularExpression(u"QTextCursor::setPosition"_s));
        const QString typed = u"start stop"_s;
        LimitStage stage(kind, 2000);
        QVERIFY(stage.show());
        QTest::keyClicks(stage.input, typed);
        QCOMPARE(stage.text(), typed);
        if (selectFrom >= 0)
            stage.select(selectFrom, selectTo);
        paste(stage.input, QString(pasted, u'ب'));
        QCOMPARE(stage.text(), full);
        QCOMPARE(stage.limit->wasCut(), pasted > 1990);
        const int steps = stage.undoSteps();

        QTest::keyClick(stage.input, Qt::Key_X);
        QCOMPARE(stage.text(), full);
        QCOMPARE(stage.undoSteps(), steps);
        QCOMPARE(stage.line(), LengthLimit::cutText(2000));

        QTest::keySequence(stage.input, QKeySequence::Undo);
        QCOMPARE(stage.text(), typed);
        // The caret where the paste ended, the text it replaced back before it.
        QCOMPARE(stage.caret(), selectFrom >= 0 ? selectTo : typed.size());
        QCOMPARE(stage.line(), QString());
        QTest::keySequence(stage.input, QKeySequence::Undo);
        QCOMPARE(stage.text(), QString());
        QTest::keySequence(stage.input, QKeySequence::Redo);
        QCOMPARE(stage.text(), typed);
        QTest::keySequence(stage.input, QKeySequence::Redo);
        QCOMPARE(stage.text(), full);
        QCOMPARE(stage.count(), u"۲,۰۰۰ / ۲,۰۰۰"_s);
    }

    void whatAKeyPutsInAtTheLimit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<LengthLimit::Unit>("unit");
        QTest::addColumn<QString>("start"); // fills the field of 10 (in its unit) but where said
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed"); // the key's text
        QTest::addColumn<bool>("goesIn");
        const auto units = LengthLimit::Unit::CodeUnits;
        const auto characters = LengthLimit::Unit::Characters;
        const QString full(10, u'a');
        const QString letters(10, u'ب');
        const QString emoji = u"\U0001F600"_s;
        for (const QString &kind : {u"line"_s, u"lines"_s, u"rich"_s}) {
            const QByteArray k = kind.toLatin1();
            QTest::addRow("%s: a letter at the limit", k.constData()) << kind << units << full << int(Qt::Key_B) << u"b"_s << false;
            QTest::addRow("%s: an emoji with one unit of room", k.constData())
                << kind << units << full.left(9) << int(Qt::Key_unknown) << emoji << false;
            QTest::addRow("%s: a letter in the last unit of room", k.constData())
                << kind << units << full.left(9) << int(Qt::Key_B) << u"b"_s << true;
        }
        QTest::newRow("lines: a line end at the limit") << u"lines"_s << units << full << int(Qt::Key_Return) << QString() << false;
        QTest::newRow("lines counted in characters: a kasra joins the last letter")
            << u"lines"_s << characters << letters << int(Qt::Key_unknown) << u"\u0650"_s << true;
        QTest::newRow("lines counted in characters: a letter at the limit")
            << u"lines"_s << characters << letters << int(Qt::Key_unknown) << u"\u0628"_s << false;
    }

    // One key at the end of a field of 10: a key that does not fit goes in not at all (a pair of
    // units never in half) and leaves the history as it was, and it is said; one that fits, or
    // that joins the character before it, goes in.
    void whatAKeyPutsInAtTheLimit()
    {
        QFETCH(QString, kind);
        QFETCH(LengthLimit::Unit, unit);
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(bool, goesIn);
        LimitStage stage(kind, 0);
        stage.limit->setUnit(unit);
        stage.limit->setLimit(10);
        QVERIFY(stage.show());
        stage.limit->setText(start);
        stage.caretAt(int(start.size()));
        const int steps = stage.undoSteps();
        QTest::sendKeyEvent(QTest::Click, stage.input, Qt::Key(key), typed, Qt::NoModifier);
        const QString put = key == Qt::Key_Return ? u"\n"_s : typed;
        QCOMPARE(stage.text(), goesIn ? start + put : start);
        if (goesIn)
            return;
        QCOMPARE(stage.undoSteps(), steps);
        QCOMPARE(stage.line(), LengthLimit::cutText(10));
    }

    void tabAtAFullFieldMovesOn_data() { addKindRows({u"line"_s, u"lines"_s, u"rich"_s}); }

    // Where Tab moves the focus on, it does so at a full field too: the limit takes it for no
    // text.
    void tabAtAFullFieldMovesOn()
    {
        QFETCH(QString, kind);
        LimitStage stage(kind, 10);
        if (auto *lines = qobject_cast<QPlainTextEdit *>(stage.input))
            lines->setTabChangesFocus(true);
        else if (auto *rich = qobject_cast<QTextEdit *>(stage.input))
            rich->setTabChangesFocus(true);
        auto *next = new QPushButton(u"بعدی"_s);
        stage.window.layout()->addWidget(next);
        QVERIFY(stage.show());
        stage.limit->setText(QString(10, u'a'));
        QTest::keyClick(stage.input, Qt::Key_Tab);
        KORVATH_TRY_VERIFY(next->hasFocus());
        QCOMPARE(stage.text(), QString(10, u'a'));
        QCOMPARE(stage.line(), QString());
    }

    void anInputMethodTextIsCutToTheRoom_data() { addKindRows({u"line"_s, u"lines"_s}); }

    // An input method's text (an emoji picked from its panel) with two units of room: what fits
    // goes in, whole characters, and it is said; in a multi-line field as one step of its own,
    // which undo takes back (a line edit joins such a text to the typing before it).
    void anInputMethodTextIsCutToTheRoom()
    {
        QFETCH(QString, kind);
        LimitStage stage(kind, 10);
        QVERIFY(stage.show());
        QTest::keyClicks(stage.input, QString(8, u'a'));
        const int steps = stage.undoSteps();
        QInputMethodEvent commit;
        commit.setCommitString(u"b\U0001F600c"_s);
        QCoreApplication::sendEvent(stage.input, &commit);
        QCOMPARE(stage.text(), QString(8, u'a') + u"b"_s);
        QCOMPARE(stage.line(), LengthLimit::cutText(10));
        if (kind == u"line"_s)
            return;
        QCOMPARE(stage.undoSteps(), steps + 1);
        QTest::keySequence(stage.input, QKeySequence::Undo);
        QCOMPARE(stage.text(), QString(8, u'a'));
    }

    void aStoredTextComesBackByUndo_data() { addKindRows({u"line"_s, u"lines"_s}); }

    // A stored text of 70 shown past a limit of 60, shortened by one: a letter may not lengthen
    // it again, undo brings the stored text back whole, said to be longer, and redo shortens it.
    void aStoredTextComesBackByUndo()
    {
        QFETCH(QString, kind);
        QTest::failOnWarning(QRegularExpression(u"QTextCursor::setPosition"_s));
        LimitStage stage(kind, 60);
        QVERIFY(stage.show());
        const QString stored(70, u'a');
        stage.limit->showStoredText(stored);
        stage.caretAt(70);
        QTest::keyClick(stage.input, Qt::Key_Backspace);
        QTest::keyClick(stage.input, Qt::Key_B);
        QCOMPARE(stage.text(), QString(69, u'a'));
        QCOMPARE(stage.line(), LengthLimit::overText(60));
        QTest::keySequence(stage.input, QKeySequence::Undo);
        QCOMPARE(stage.text(), stored);
        QCOMPARE(stage.line(), LengthLimit::overText(60));
        QCOMPARE(stage.count(), u"۷۰ / ۶۰"_s);
        QTest::keySequence(stage.input, QKeySequence::Redo);
        QCOMPARE(stage.text(), QString(69, u'a'));
    }

    void aCutKeepsWholeCharacters_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<LengthLimit::Unit>("unit");
        QTest::addColumn<QString>("way"); // "paste" after "abcdef", or "code": the text set
        QTest::addColumn<QString>("put");
        QTest::addColumn<QString>("kept"); // what stays of it after "abcdef" in a field of 10
        const QString flag = u"\U0001F1EE\U0001F1F7"_s; // two regional indicators
        const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s;
        const QString kasra = u"\u0628\u0650"_s; // a letter with its kasra
        const QString want = u"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"_s; // می‌خواهم
        const QString mi = u"\u0645\u06CC"_s;
        const auto units = LengthLimit::Unit::CodeUnits;
        const auto characters = LengthLimit::Unit::Characters;
        for (const QString &kind : {u"line"_s, u"lines"_s, u"rich"_s, u"bare lines"_s}) {
            for (const QString &way : {u"paste"_s, u"code"_s}) {
                if (way == u"code"_s && kind != u"line"_s && kind != u"lines"_s)
                    continue;
                const QByteArray k = (kind + u", "_s + way).toLatin1();
                QTest::addRow("%s: a flag across the limit", k.constData())
                    << kind << units << way << u"xy"_s + flag << u"xy"_s;
                QTest::addRow("%s: a family across the limit", k.constData())
                    << kind << units << way << u"x"_s + family << u"x"_s;
                QTest::addRow("%s: a kasra across the limit", k.constData())
                    << kind << units << way << u"xyz"_s + kasra << u"xyz"_s;
                QTest::addRow("%s: a non-joiner at the limit", k.constData())
                    << kind << units << way << u"x"_s + want << u"x"_s + mi;
            }
        }
        QTest::newRow("lines counted in characters: a non-joiner at the limit")
            << u"lines"_s << characters << u"paste"_s << u"xy"_s + want << u"xy"_s + mi;
        QTest::newRow("bare lines counted in characters: a non-joiner at the limit")
            << u"bare lines"_s << characters << u"paste"_s << u"xy"_s + want << u"xy"_s + mi;
        // Qt counts a character it does not know yet as two, and finds a boundary between its units.
        for (const QString &kind : {u"lines"_s, u"bare lines"_s})
            QTest::addRow("%s counted in characters: a character Qt does not know at the limit", kind.toLatin1().constData())
                << kind << characters << u"paste"_s << u"xyz\U000111EE"_s << u"xyz"_s;
    }

    // "abcdef" typed into a field of 10 and a text pasted after it (or the two set from code)
    // whose fourth unit (or character) falls inside a character, or just after a non-joiner: the
    // cut keeps whole characters and no trailing joiner, says so where it was an edit, and the
    // count is in the field's own unit.
    void aCutKeepsWholeCharacters()
    {
        QFETCH(QString, kind);
        QFETCH(LengthLimit::Unit, unit);
        QFETCH(QString, way);
        QFETCH(QString, put);
        QFETCH(QString, kept);
        LimitStage stage(kind, 0);
        stage.limit->setUnit(unit);
        stage.limit->setLimit(10);
        stage.limit->setCount(LengthLimit::Count::Always);
        QVERIFY(stage.show());
        if (way == u"code"_s) {
            stage.limit->setText(u"abcdef"_s + put);
        } else {
            QTest::keyClicks(stage.input, u"abcdef"_s);
            paste(stage.input, put);
        }
        QCOMPARE(stage.text(), u"abcdef"_s + kept);
        QCOMPARE(stage.limit->wasCut(), way == u"paste"_s);
        QCOMPARE(stage.line(), way == u"paste"_s ? LengthLimit::cutText(10) : QString());
        const qsizetype counted = LengthLimit::length(QString(u"abcdef"_s + kept), unit);
        QCOMPARE(stage.count(), LengthLimit::countText(counted, 10));
    }

    void whatTheNoteSays_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("setting"); // "code", "stored", "typed" or "always"
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("count");
        const QString over = u"این متن از سقف ۶۰ نویسه بلندتر است."_s;
        for (const QString &kind : {u"line"_s, u"lines"_s}) {
            const QByteArray k = kind.toLatin1();
            QTest::addRow("%s: set from code past the limit, cut without a word", k.constData())
                << kind << 60 << u"code"_s << 100 << 60 << QString() << u"۶۰ / ۶۰"_s;
            QTest::addRow("%s: a stored text past the limit says so", k.constData())
                << kind << 60 << u"stored"_s << 70 << 70 << over << u"۷۰ / ۶۰"_s;
            QTest::addRow("%s: below nine tenths, no count", k.constData())
                << kind << 60 << u"typed"_s << 53 << 53 << QString() << QString();
            QTest::addRow("%s: from nine tenths, the count", k.constData())
                << kind << 60 << u"typed"_s << 54 << 54 << QString() << u"۵۴ / ۶۰"_s;
            QTest::addRow("%s: a code's short limit, no count", k.constData())
                << kind << 10 << u"typed"_s << 10 << 10 << QString() << QString();
            QTest::addRow("%s: counted always where asked", k.constData())
                << kind << 10 << u"always"_s << 0 << 0 << QString() << u"۰ / ۱۰"_s;
        }
    }

    void whatTheNoteSays()
    {
        QFETCH(QString, kind);
        QFETCH(int, limit);
        QFETCH(QString, setting);
        QFETCH(int, length);
        QFETCH(int, kept);
        QFETCH(QString, line);
        QFETCH(QString, count);
        LimitStage stage(kind, limit);
        stage.window.show();
        stage.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&stage.window, test::waitCapMs));
        const QString text(length, u'a');
        if (setting == u"code"_s) {
            stage.limit->setText(text);
        } else if (setting == u"stored"_s) {
            stage.limit->showStoredText(text);
        } else if (setting == u"always"_s) {
            stage.limit->setCount(LengthLimit::Count::Always);
        } else {
            stage.input->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(stage.input, text);
        }
        QCOMPARE(stage.text().size(), kept);
        QVERIFY(!stage.limit->wasCut());
        QCOMPARE(stage.line(), line);
        QCOMPARE(stage.count(), count);
        // A text set from code, cut or whole, starts the history: undo has nothing to take back.
        if (setting == u"code"_s || setting == u"stored"_s)
            QCOMPARE(stage.undoSteps(), 0);
    }

    void charactersAreCountedAsTheyAreSeen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("character"); // one user-perceived character of several code units
        const QString marked = u"بِ"_s;
        const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s;
        QTest::newRow("a multi-line field, a letter with its mark") << u"lines"_s << marked;
        QTest::newRow("a rich text editor, a letter with its mark") << u"rich"_s << marked;
        QTest::newRow("a multi-line field, an emoji sequence") << u"lines"_s << family;
    }

    // A limit in user-perceived characters: the count and the cut count what the reader sees, a
    // paste loses the end of what was put in, never a part of a character, and the line says so.
    void charactersAreCountedAsTheyAreSeen()
    {
        QFETCH(QString, kind);
        QFETCH(QString, character);
        LimitStage stage(kind, 0);
        stage.limit->setUnit(LengthLimit::Unit::Characters);
        stage.limit->setLimit(100);
        stage.window.show();
        stage.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&stage.window, test::waitCapMs));
        stage.input->setFocus(Qt::OtherFocusReason);
        // 90 characters, more code units than the limit: counted from nine tenths, nothing cut.
        stage.limit->setText(character.repeated(90));
        QCOMPARE(stage.text(), character.repeated(90));
        QCOMPARE(stage.count(), u"۹۰ / ۱۰۰"_s);
        QCOMPARE(stage.line(), QString());
        stage.limit->setText(u"start stop"_s);
        stage.caretAt(5);
        paste(stage.input, character.repeated(150));
        QCOMPARE(stage.text(), u"start"_s + character.repeated(90) + u" stop"_s);
        QCOMPARE(LengthLimit::length(stage.text(), LengthLimit::Unit::Characters), 100);
        QVERIFY(stage.limit->wasCut());
        QCOMPARE(stage.line(), LengthLimit::cutText(100));
        QCOMPARE(stage.count(), u"۱۰۰ / ۱۰۰"_s);
        // One character fewer; then two pasted at the limit: one stays, whole, and it is said.
        QCoreApplication::processEvents();
        stage.removeCharacterBeforeCaret();
        QCOMPARE(stage.count(), u"۹۹ / ۱۰۰"_s);
        QCOMPARE(stage.line(), QString());
        paste(stage.input, character + character);
        QCOMPARE(stage.text(), u"start"_s + character.repeated(90) + u" stop"_s);
        QCOMPARE(stage.line(), LengthLimit::cutText(100));
    }

    void aNewLimitUnderTheText_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::newRow("cut without a word") << false;
        QTest::newRow("kept whole and said") << true;
    }

    // A limit that comes after the text was written: cut from code, or kept as a stored text is,
    // said, and only shortened from then on.
    void aNewLimitUnderTheText()
    {
        QFETCH(bool, kept);
        LimitStage stage(u"lines"_s, 0);
        stage.limit->setUnit(LengthLimit::Unit::Characters);
        stage.window.show();
        stage.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&stage.window, test::waitCapMs));
        stage.input->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(stage.input, QString(70, u'a'));
        stage.limit->setLimit(60, kept ? LengthLimit::Past::Kept : LengthLimit::Past::Cut);
        QCOMPARE(stage.text().size(), kept ? 70 : 60);
        QVERIFY(!stage.limit->wasCut());
        QCOMPARE(stage.line(), kept ? LengthLimit::overText(60) : QString());
        QCOMPARE(stage.count(), kept ? u"۷۰ / ۶۰"_s : u"۶۰ / ۶۰"_s);
        if (!kept) {
            // The cut text starts the history, as a text set from code does.
            QCOMPARE(stage.undoSteps(), 0);
            QTest::keySequence(stage.input, QKeySequence::Undo);
            QCOMPARE(stage.text(), QString(60, u'a'));
            return;
        }
        QTest::keyClick(stage.input, Qt::Key_Backspace);
        QTest::keyClicks(stage.input, u"bb"_s);
        QCOMPARE(stage.text(), QString(69, u'a'));
        QCOMPARE(stage.line(), LengthLimit::overText(60));
    }

    // The form field of the kit places the note under its input and announces the text as kept.
    void theFormFieldSaysItToo()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *field = new FormTextField(u"دیدگاه"_s, 4);
        field->setMaxLength(100);
        column->addWidget(field);
        column->addStretch(1);
        window.resize(460, 400);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, test::waitCapMs));
        QSignalSpy changed(field, &FormTextField::textChanged);
        field->input()->setFocus(Qt::OtherFocusReason);
        paste(field->input(), QString(300, u'ن'));
        QCOMPARE(field->text().size(), 100);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toString().size(), 100);
        QVERIFY(field->lengthLimit()->note()->isVisibleTo(field));
        QCOMPARE(field->lengthLimit()->lineBlock()->text(), LengthLimit::cutText(100));
        // Under the input, once laid out.
        KORVATH_TRY_VERIFY(field->lengthLimit()->note()->geometry().top() > field->input()->geometry().bottom());
    }
};

KORVATH_TEST_MAIN(LengthLimitTest)
#include "length_limit_test.moc"
