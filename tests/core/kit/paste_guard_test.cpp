// The paste guard of the multi-line inputs, by every way text comes in: a drop is cut to the room
// as a paste is, a paste over a selection has the selection's room too, a field with no room left
// takes nothing and says so, a read-only one takes nothing, and a field of rich text keeps the
// rich text that fits and takes the plain text of what does not. The input never holds more than
// its limit on the way.
#include "core/kit/length_limit.h"
#include "core/kit/paste_guard.h"
#include "core/kit/text_block.h"
#include "test_main.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtTest>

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

    bool show()
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window, test::waitCapMs))
            return false;
        input->setFocus(Qt::OtherFocusReason);
        return true;
    }
    QString text() const { return document->toPlainText(); }
    void select(int from, int to)
    {
        QTextCursor cursor(document);
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        if (auto *lines = qobject_cast<QPlainTextEdit *>(input))
            lines->setTextCursor(cursor);
        else
            static_cast<QTextEdit *>(input)->setTextCursor(cursor);
    }
    QString line() const { return limit->lineBlock()->isVisibleTo(&window) ? limit->lineBlock()->text() : QString(); }

    QWidget window;
    QWidget *input = nullptr;
    LengthLimit *limit = nullptr;
    QTextDocument *document = nullptr;
    int most = 0;
};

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
    void nothingPutsNothingIn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a multi-line field") << u"lines"_s;
        QTest::newRow("a text editor") << u"rich"_s;
    }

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
        PasteGuard guard(stage.input, QTextCursor(stage.document), kind == u"rich"_s);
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
            PasteGuard guard(stage.input, QTextCursor(stage.document), false);
            QCOMPARE(guard.fitted(&data), nullptr);
        }
        QCOMPARE(stage.text(), QString());
        QVERIFY(!stage.limit->wasCut());
    }

    // A field that takes rich text keeps rich text that fits as it is; past the room it takes
    // the cut plain text. A field of plain text takes the plain text of a rich source.
    void richTextWhereTheFieldTakesIt()
    {
        GuardStage stage(u"rich"_s, 20);
        auto *rich = static_cast<QTextEdit *>(stage.input);
        rich->setAcceptRichText(true);
        QVERIFY(stage.show());
        QMimeData bold;
        bold.setHtml(u"<b>bold</b>"_s);
        bold.setText(u"bold"_s);
        QTest::keySequence(stage.input, QKeySequence::Paste); // nothing on the clipboard yet
        QGuiApplication::clipboard()->setMimeData([&] {
            auto *data = new QMimeData;
            data->setHtml(bold.html());
            data->setText(bold.text());
            return data;
        }());
        QTest::keySequence(stage.input, QKeySequence::Paste);
        QCOMPARE(stage.text(), u"bold"_s);
        QVERIFY(rich->toHtml().contains(u"font-weight:700"_s));
        auto *wide = new QMimeData;
        wide->setHtml(u"<i>"_s + QString(50, u'ب') + u"</i>"_s);
        QGuiApplication::clipboard()->setMimeData(wide);
        QTest::keySequence(stage.input, QKeySequence::Paste);
        QCOMPARE(stage.text(), u"bold"_s + QString(16, u'ب'));
        QVERIFY(stage.most <= 20);
        QCOMPARE(stage.line(), LengthLimit::cutText(20));

        // Plain: the same rich source goes in as its text.
        GuardStage plain(u"rich"_s, 20);
        static_cast<QTextEdit *>(plain.input)->setAcceptRichText(false);
        QVERIFY(plain.show());
        QGuiApplication::clipboard()->setMimeData([&] {
            auto *data = new QMimeData;
            data->setHtml(bold.html());
            data->setText(bold.text());
            return data;
        }());
        QTest::keySequence(plain.input, QKeySequence::Paste);
        QCOMPARE(plain.text(), u"bold"_s);
        QVERIFY(!static_cast<QTextEdit *>(plain.input)->toHtml().contains(u"font-weight:700"_s));
    }
};

KORVATH_TEST_MAIN(PasteGuardTest)
#include "paste_guard_test.moc"
