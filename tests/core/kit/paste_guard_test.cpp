// The paste guard of the multi-line inputs, by every way text comes in: a drop is cut to the room
// as a paste is, a paste over a selection has the selection's room too, a field with no room left
// takes nothing and says so, a read-only one takes nothing, a rich source goes in as its plain
// text, and line ends are measured as the input holds them. The input never holds more than its
// limit on the way. A line edit with a limit takes a paste, its menu's paste and a drop the same
// way, whole characters, as one step of its undo history, and the middle button puts the
// selection in so too; a line break put into a line edit becomes a space.
#include "core/kit/length_limit.h"
#include "core/kit/paste_guard.h"
#include "core/kit/selection_clipboard.h"
#include "core/kit/text_block.h"
#include "test_main.h"
#include "text_input_cursor.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

// A guarded input of a kind ("lines" or "rich") with a limit, in a shown window.
struct GuardStage
{
    GuardStage(const QString &kind, int limit)
    {
        auto *column = new QVBoxLayout(&window);
        if (kind == u"lines"_s)
            input = new GuardedPlainTextEdit;
        else
            input = new GuardedTextEdit;
        column->addWidget(input);
        this->limit = new LengthLimit(input, limit);
        column->addWidget(this->limit->note());
        window.resize(460, 400);
        document = qobject_cast<QPlainTextEdit *>(input) ? qobject_cast<QPlainTextEdit *>(input)->document()
                                                         : static_cast<QTextEdit *>(input)->document();
        QObject::connect(document, &QTextDocument::contentsChange, &window,
                         [this] { most = qMax(most, document->characterCount() - 1); });
    }

    bool show() { return test::showTypingInto(window, input); }
    QString text() const { return document->toPlainText(); }
    void select(int from, int to) { test::selectIn(input, from, to); }
    QString line() const { return limit->lineBlock()->isVisibleTo(&window) ? limit->lineBlock()->text() : QString(); }

    QWidget window;
    QWidget *input = nullptr;
    LengthLimit *limit = nullptr;
    QTextDocument *document = nullptr;
    int most = 0;
};

// The column "kind" and a row for each of the two guarded kinds.
void addKindRows()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a multi-line field") << u"lines"_s;
    QTest::newRow("a text editor") << u"rich"_s;
}

// Drops mime data on the input's viewport, as a drag from another program ends.
void drop(QWidget *input, const QMimeData *data)
{
    auto *area = static_cast<QAbstractScrollArea *>(input);
    const QPointF at(area->viewport()->rect().center());
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area->viewport(), &enter);
    QDropEvent event(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area->viewport(), &event);
}

// Drops a text on a line edit at `at`, as a drag from another program ends.
void dropOnLine(QLineEdit *line, const QPoint &at, const QString &text)
{
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(line, &enter);
    QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(line, &event);
}

// Pastes with the paste of the line edit's own menu, opened as the menu key opens it.
bool pasteFromMenu(QLineEdit *line)
{
    QContextMenuEvent open(QContextMenuEvent::Keyboard, line->rect().center(), line->mapToGlobal(line->rect().center()));
    QCoreApplication::sendEvent(line, &open);
    QPointer<QMenu> menu;
    if (!test::waitUntil([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr; }))
        return false;
    // A line edit's menu names its actions only by their words and keys.
    const QString keys = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    const QList<QAction *> actions = menu->actions();
    const auto paste = std::find_if(actions.begin(), actions.end(),
                                    [&keys](const QAction *action) { return action->text().endsWith(u'\t' + keys); });
    if (paste == actions.end())
        return false;
    (*paste)->trigger();
    menu->close();
    return true;
}

// A line edit with a limit, in a shown window, the keyboard in it.
struct LineStage
{
    explicit LineStage(int limit)
    {
        auto *column = new QVBoxLayout(&window);
        line = new QLineEdit;
        column->addWidget(line);
        this->limit = new LengthLimit(line, limit);
        column->addWidget(this->limit->note());
        window.resize(460, 200);
    }

    bool show() { return test::showTypingInto(window, line); }
    bool cutSaid() const { return limit->lineBlock()->isVisibleTo(&window); }

    // Puts a text in by a way ("keys", "menu", "drop" or "middle"), where the way puts it; the
    // place the text goes in at, or -1 where the way failed.
    int put(const QString &way, const QString &text)
    {
        const QPoint point = line->rect().center();
        if (way == u"drop"_s || way == u"middle"_s) {
            const int at = line->cursorPositionAt(point);
            if (way == u"drop"_s) {
                dropOnLine(line, point, text);
            } else {
                const SelectionClipboard::StandIn selected(text);
                QTest::mouseClick(line, Qt::MiddleButton, Qt::NoModifier, point);
            }
            return at;
        }
        const int at = line->cursorPosition();
        QGuiApplication::clipboard()->setText(text);
        if (way == u"keys"_s)
            QTest::keySequence(line, QKeySequence::Paste);
        else if (!pasteFromMenu(line))
            return -1;
        return at;
    }

    QWidget window;
    QLineEdit *line = nullptr;
    LengthLimit *limit = nullptr;
};

} // namespace

class PasteGuardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    void cleanup() { QGuiApplication::clipboard()->clear(); }

    void whatComesInIsCutToTheRoom_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("way"); // "paste" or "drop"
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("selectFrom");
        QTest::addColumn<int>("selectTo");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("cut");
        const QString start = u"abcdefghij"_s; // 10 of a limit of 20
        for (const QString &kind : {u"lines"_s, u"rich"_s}) {
            const QByteArray k = kind.toLatin1();
            QTest::addRow("%s: a paste past the room", k.constData())
                << kind << u"paste"_s << start << 10 << 10 << start + QString(10, u'ب') << true;
            QTest::addRow("%s: a drop past the room", k.constData())
                << kind << u"drop"_s << start << -1 << -1 << QString() << true;
            QTest::addRow("%s: a paste over a selection has its room", k.constData())
                << kind << u"paste"_s << start << 2 << 8 << u"ab"_s + QString(16, u'ب') + u"ij"_s << true;
            QTest::addRow("%s: no room at all: nothing goes in, and it is said", k.constData())
                << kind << u"paste"_s << QString(20, u'a') << 20 << 20 << QString(20, u'a') << true;
            QTest::addRow("%s: a paste that fits goes in whole, nothing said", k.constData())
                << kind << u"paste"_s << u"abcdefghijklmnopq"_s << 17 << 17 << u"abcdefghijklmnopqببب"_s << false;
        }
    }

    // 5,000 characters (3 where they fit) pasted or dropped into a field of 20: what goes in is
    // cut to the room first.
    void whatComesInIsCutToTheRoom()
    {
        QFETCH(QString, kind);
        QFETCH(QString, way);
        QFETCH(QString, start);
        QFETCH(int, selectFrom);
        QFETCH(int, selectTo);
        QFETCH(QString, kept);
        QFETCH(bool, cut);
        GuardStage stage(kind, 20);
        QVERIFY(stage.show());
        stage.limit->setText(start);
        stage.most = 0;
        const QString put(cut ? 5000 : 3, u'ب');
        if (way == u"drop"_s) {
            QMimeData data;
            data.setText(put);
            drop(stage.input, &data);
            // Dropped where the pointer was, in the middle of what was there.
            QCOMPARE(stage.text().size(), 20);
            QCOMPARE(stage.text().count(u'ب'), 10);
        } else {
            stage.select(selectFrom, selectTo);
            QGuiApplication::clipboard()->setText(put);
            QTest::keySequence(stage.input, QKeySequence::Paste);
            QCOMPARE(stage.text(), kept);
        }
        QVERIFY2(stage.most <= 20, qPrintable(u"held %1"_s.arg(stage.most)));
        QCOMPARE(stage.limit->wasCut(), cut);
        QCOMPARE(stage.line(), cut ? LengthLimit::cutText(20) : QString());
    }

    // A clipboard with no format: nothing by a paste, a drop, or the guard itself, and the
    // context menu offers no paste.
    void nothingPutsNothingIn_data() { addKindRows(); }

    void nothingPutsNothingIn()
    {
        QFETCH(QString, kind);
        GuardStage stage(kind, 20);
        QVERIFY(stage.show());
        QTest::keyClicks(stage.input, u"typed"_s);
        QGuiApplication::clipboard()->setMimeData(new QMimeData);
        QTest::keySequence(stage.input, QKeySequence::Paste);
        QMimeData nothing;
        drop(stage.input, &nothing);
        QCOMPARE(stage.text(), u"typed"_s);
        QVERIFY(!stage.limit->wasCut());
        PasteGuard guard(stage.input, QTextCursor(stage.document));
        QCOMPARE(guard.fitted(&nothing), nullptr);
        QCOMPARE(guard.fitted(nullptr), nullptr);
    }

    // A read-only input takes nothing from the guard, and says nothing.
    void aReadOnlyInputTakesNothing()
    {
        GuardStage stage(u"lines"_s, 20);
        QVERIFY(stage.show());
        static_cast<QPlainTextEdit *>(stage.input)->setReadOnly(true);
        QMimeData data;
        data.setText(QString(50, u'ب'));
        {
            PasteGuard guard(stage.input, QTextCursor(stage.document));
            QCOMPARE(guard.fitted(&data), nullptr);
        }
        QCOMPARE(stage.text(), QString());
        QVERIFY(!stage.limit->wasCut());
    }

    void aRichSourceGoesInAsItsText_data() { addKindRows(); }

    // A source of rich text and its plain text: the text goes in, without its bold; past the
    // room its text is cut.
    void aRichSourceGoesInAsItsText()
    {
        QFETCH(QString, kind);
        GuardStage stage(kind, 20);
        QVERIFY(stage.show());
        const auto rich = [](const QString &html, const QString &text) {
            auto *data = new QMimeData;
            data->setHtml(html);
            data->setText(text);
            return data;
        };
        QGuiApplication::clipboard()->setMimeData(rich(u"<b>bold</b>"_s, u"bold"_s));
        QTest::keySequence(stage.input, QKeySequence::Paste);
        QCOMPARE(stage.text(), u"bold"_s);
        QVERIFY(!stage.document->toHtml().contains(u"font-weight:700"_s));
        QGuiApplication::clipboard()->setMimeData(rich(u"<i>"_s + QString(50, u'ب') + u"</i>"_s, QString(50, u'ب')));
        QTest::keySequence(stage.input, QKeySequence::Paste);
        QCOMPARE(stage.text(), u"bold"_s + QString(16, u'ب'));
        QVERIFY(stage.most <= 20);
        QCOMPARE(stage.line(), LengthLimit::cutText(20));
    }

    void lineEndsAreMeasuredAsHeld_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("way"); // "paste" or "drop"
        QTest::addColumn<QString>("put");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("cut");
        const QString windows = u"ab\r\ncd\r\nef\r\ngh\r\nij\r\nkl"_s;
        const QString held = u"ab\ncd\nef\ngh\nij\nkl"_s; // 17 as the input holds it
        for (const QString &kind : {u"lines"_s, u"rich"_s}) {
            const QByteArray k = kind.toLatin1();
            QTest::addRow("%s: Windows line ends in a field of their held length", k.constData())
                << kind << u"paste"_s << windows << 17 << held << false;
            QTest::addRow("%s: Windows line ends dropped in a field of their held length", k.constData())
                << kind << u"drop"_s << windows << 17 << held << false;
            QTest::addRow("%s: Windows line ends past a limit of 12", k.constData())
                << kind << u"paste"_s << windows << 12 << u"ab\ncd\nef\ngh\n"_s << true;
            QTest::addRow("%s: lone carriage returns", k.constData())
                << kind << u"paste"_s << u"ab\rcd\ref"_s << 8 << u"ab\ncd\nef"_s << false;
            QTest::addRow("%s: lone carriage returns past the limit", k.constData())
                << kind << u"paste"_s << u"ab\rcd\ref"_s << 7 << u"ab\ncd\ne"_s << true;
        }
    }

    // A text with "\r\n" or a lone "\r" between its lines goes in with one line end for each,
    // and is measured so: it fits where its lines do, and past the limit it keeps exactly the
    // limit.
    void lineEndsAreMeasuredAsHeld()
    {
        QFETCH(QString, kind);
        QFETCH(QString, way);
        QFETCH(QString, put);
        QFETCH(int, limit);
        QFETCH(QString, kept);
        QFETCH(bool, cut);
        GuardStage stage(kind, limit);
        QVERIFY(stage.show());
        if (way == u"drop"_s) {
            QMimeData data;
            data.setText(put);
            drop(stage.input, &data);
        } else {
            QGuiApplication::clipboard()->setText(put);
            QTest::keySequence(stage.input, QKeySequence::Paste);
        }
        QCOMPARE(stage.text(), kept);
        QCOMPARE(stage.limit->wasCut(), cut);
        QCOMPARE(stage.line(), cut ? LengthLimit::cutText(limit) : QString());
        QVERIFY(stage.most <= limit);
    }

    void aLineEditTakesWhatFits_data()
    {
        QTest::addColumn<QString>("way"); // "keys", "menu", "drop" or "middle"
        QTest::addColumn<QString>("put");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("cut");
        const QString emoji = u"\U0001F600"_s;
        const QString flag = u"\U0001F1EE\U0001F1F7"_s;
        for (const QString &way : {u"keys"_s, u"menu"_s, u"drop"_s, u"middle"_s}) {
            const QByteArray w = way.toLatin1();
            QTest::addRow("%s: past the room, an emoji at its edge", w.constData()) << way << u"x"_s + emoji + u"y"_s << u"x"_s << true;
            QTest::addRow("%s: past the room, a flag across its edge", w.constData()) << way << u"x"_s + flag << u"x"_s << true;
            QTest::addRow("%s: a text that fits", w.constData()) << way << u"xy"_s << u"xy"_s << false;
        }
    }

    // "abcdefgh" typed into a line edit of 10, then a text put in: past the room it is cut
    // before an emoji or a flag its room would split (Qt's own limit keeps half of it), and it
    // is said. A paste, by any way, is a step of its own: one undo takes back what went in, and
    // only that (a drop joins the typing at its place, as the line edit's own drop does).
    void aLineEditTakesWhatFits()
    {
        QFETCH(QString, way);
        QFETCH(QString, put);
        QFETCH(QString, kept);
        QFETCH(bool, cut);
        LineStage stage(10);
        QVERIFY(stage.show());
        const QString typed = u"abcdefgh"_s;
        QTest::keyClicks(stage.line, typed);
        const int at = stage.put(way, put);
        QVERIFY(at >= 0);
        QCOMPARE(stage.line->text(), typed.left(at) + kept + typed.mid(at));
        QCOMPARE(stage.limit->wasCut(), cut);
        QCOMPARE(stage.cutSaid(), cut);
        if (way == u"drop"_s)
            return;
        QTest::keySequence(stage.line, QKeySequence::Undo);
        QCOMPARE(stage.line->text(), typed);
    }

    void aLineEditTakesALineBreakAsASpace_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("put");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("cut");
        for (const QString &way : {u"keys"_s, u"menu"_s, u"drop"_s, u"middle"_s}) {
            const QByteArray w = way.toLatin1();
            QTest::addRow("%s: a Windows break fits as one space", w.constData()) << way << u"ab\r\ncd"_s << u"ab cd"_s << false;
            QTest::addRow("%s: lone breaks and separators", w.constData())
                << way << u"a\rb\u2029c"_s << u"a b c"_s << false;
            QTest::addRow("%s: past the room, measured as spaces", w.constData())
                << way << u"ab\r\ncd\r\nef"_s << u"ab cd"_s << true;
        }
    }

    // Lines put after a letter in a line edit of 6 go in as one line, a space for each break
    // ("\r\n" one), measured so against the limit.
    void aLineEditTakesALineBreakAsASpace()
    {
        QFETCH(QString, way);
        QFETCH(QString, put);
        QFETCH(QString, kept);
        QFETCH(bool, cut);
        LineStage stage(6);
        QVERIFY(stage.show());
        QTest::keyClick(stage.line, Qt::Key_Z);
        QVERIFY(stage.put(way, put) >= 0);
        QCOMPARE(stage.line->text().remove(u'z'), kept);
        QCOMPARE(stage.limit->wasCut(), cut);
        QCOMPARE(stage.cutSaid(), cut);
    }

    // With no selection anywhere (a platform that keeps none), the middle button puts nothing in.
    void theMiddleButtonWithoutASelection()
    {
        LineStage stage(10);
        QVERIFY(stage.show());
        QTest::keyClicks(stage.line, u"abc"_s);
        QVERIFY(!SelectionClipboard::contents() || QGuiApplication::clipboard()->supportsSelection());
        QTest::mouseClick(stage.line, Qt::MiddleButton, Qt::NoModifier, stage.line->rect().center());
        QCOMPARE(stage.line->text(), u"abc"_s);
        QVERIFY(!stage.limit->wasCut());
    }
};

KORVATH_TEST_MAIN(PasteGuardTest)
#include "paste_guard_test.moc"
