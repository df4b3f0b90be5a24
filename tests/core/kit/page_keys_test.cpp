// The keys that move a page move it when no control takes them, and only then: a control that
// edits or chooses with a key keeps it (a text input its ends, a multi-line text its lines, a
// drop-down and a list their rows), the page moves under one that has no use for it, and a page
// inside a window moves, not another page beside it.
#include "core/kit/focus_mark.h"
#include "core/kit/page_keys.h"
#include "test_main.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

// A window with a title strip above a page that scrolls: a tall list of lines, with one control
// of the kind asked for among them.
struct KeyStage
{
    explicit KeyStage(const QString &kind)
    {
        window.resize(400, 300);
        auto *column = new QVBoxLayout(&window);
        title = new QLineEdit(u"عنوان"_s);
        column->addWidget(title);
        page = new QScrollArea;
        page->setWidgetResizable(true);
        page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        for (int i = 0; i < 40; ++i) {
            if (i == 1)
                rows->addWidget(control = make(kind));
            auto *line = new QWidget;
            line->setFixedHeight(30);
            rows->addWidget(line);
        }
        page->setWidget(list);
        column->addWidget(page);
        window.show();
    }

    static QWidget *make(const QString &kind)
    {
        if (kind == u"text input")
            return new QLineEdit(u"متن"_s);
        if (kind == u"multi-line text") {
            auto *text = new QPlainTextEdit;
            text->setFixedHeight(80);
            for (int i = 0; i < 30; ++i)
                text->appendPlainText(u"سطر %1"_s.arg(i));
            text->moveCursor(QTextCursor::Start);
            return text;
        }
        if (kind == u"drop-down") {
            auto *box = new QComboBox;
            box->addItems({u"یک"_s, u"دو"_s, u"سه"_s});
            box->setCurrentIndex(1);
            return box;
        }
        auto *rows = new QListWidget;
        rows->setFixedHeight(80);
        rows->addItems({u"یک"_s, u"دو"_s, u"سه"_s});
        rows->setCurrentRow(1);
        return rows;
    }

    QWidget window;
    QLineEdit *title = nullptr;
    QScrollArea *page = nullptr;
    QWidget *control = nullptr;
};

} // namespace

class PageKeysTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        FocusMarks::install();
    }

    void aControlKeepsTheKeysItUses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::newRow("a text input, End") << u"text input"_s << int(Qt::Key_End);
        QTest::newRow("a text input, Home") << u"text input"_s << int(Qt::Key_Home);
        QTest::newRow("a multi-line text, Page Down") << u"multi-line text"_s << int(Qt::Key_PageDown);
        QTest::newRow("a multi-line text, Down") << u"multi-line text"_s << int(Qt::Key_Down);
        QTest::newRow("a drop-down, Down") << u"drop-down"_s << int(Qt::Key_Down);
        QTest::newRow("a drop-down, End") << u"drop-down"_s << int(Qt::Key_End);
        QTest::newRow("a list, End") << u"list"_s << int(Qt::Key_End);
        QTest::newRow("a list, Page Down") << u"list"_s << int(Qt::Key_PageDown);
    }

    void aControlKeepsTheKeysItUses()
    {
        QFETCH(QString, kind);
        QFETCH(int, key);
        KeyStage stage(kind);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QScrollBar *bar = stage.page->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        stage.control->setFocus();
        bar->setValue(0);
        QTest::keyClick(stage.control, Qt::Key(key));
        QCOMPARE(bar->value(), 0);
    }

    void thePageMovesUnderWhatHasNoUseForAKey_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("toTheEnd");
        // The text input above the page edits with its ends, but has no use for Page Down.
        QTest::newRow("the title above it, Page Down") << u"title"_s << int(Qt::Key_PageDown) << false;
        QTest::newRow("the title above it, Down") << u"title"_s << int(Qt::Key_Down) << false;
        QTest::newRow("the window itself, End") << u"window"_s << int(Qt::Key_End) << true;
    }

    void thePageMovesUnderWhatHasNoUseForAKey()
    {
        QFETCH(QString, focused);
        QFETCH(int, key);
        QFETCH(bool, toTheEnd);
        KeyStage stage(u"text input"_s);
        // Another page in a window of its own: only the window the key goes to moves.
        KeyStage beside(u"text input"_s);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QWidget *target = focused == u"title" ? static_cast<QWidget *>(stage.title) : &stage.window;
        stage.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        if (focused == u"window")
            stage.window.setFocus();
        else
            target->setFocus();
        QScrollBar *bar = stage.page->verticalScrollBar();
        QTest::keyClick(target, Qt::Key(key));
        QVERIFY(bar->value() > 0);
        if (toTheEnd)
            QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(beside.page->verticalScrollBar()->value(), 0);
        QCOMPARE(PageKeys::pageFor(target), stage.page);
    }
};

KORVATH_TEST_MAIN(PageKeysTest)
#include "page_keys_test.moc"
