// Where the focus waits while the controls that had it are disabled: on a holder that stays,
// with no stop on the way (a control disabled with the focus would hand it on down the window,
// and the list would scroll along to it), and back on the control once it can take it, unless
// the reader moved it meanwhile.
#include "core/kit/focus_park.h"
#include "core/kit/kit_buttons.h"

#include "test_main.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

// A short list: a form of a field and a button at its top, a field far below it.
struct FormStage
{
    FormStage()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(scroll);
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        auto *formColumn = new QVBoxLayout(form);
        formColumn->addWidget(field);
        formColumn->addWidget(send);
        column->addWidget(form);
        column->addSpacing(900);
        column->addWidget(below);
        scroll->setWidgetResizable(true);
        scroll->setWidget(list);
        scroll->setFocusPolicy(Qt::StrongFocus);
        window.resize(320, 300);
    }

    void setFormEnabled(bool enabled)
    {
        field->setEnabled(enabled);
        send->setEnabled(enabled);
    }

    QWidget window;
    QScrollArea *scroll = new QScrollArea;
    QWidget *form = new QWidget;
    QLineEdit *field = new QLineEdit;
    TextButton *send = new TextButton(u"ارسال"_s);
    QLineEdit *below = new QLineEdit;
};

} // namespace

class FocusParkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theFocusWaitsOnTheHolder_data();
    void theFocusWaitsOnTheHolder();
};

void FocusParkTest::theFocusWaitsOnTheHolder_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("meanwhile");
    // Where the focus is once the form is enabled again.
    QTest::addColumn<QString>("expected");
    QTest::newRow("the button, given back") << u"send"_s << u""_s << u"send"_s;
    QTest::newRow("the field, given back") << u"field"_s << u""_s << u"field"_s;
    QTest::newRow("the reader moved on meanwhile") << u"send"_s << u"reader"_s << u"below"_s;
    QTest::newRow("still disabled when given back") << u"send"_s << u"disabled"_s << u"holder"_s;
    QTest::newRow("the focus outside the form") << u"below"_s << u""_s << u"below"_s;
}

void FocusParkTest::theFocusWaitsOnTheHolder()
{
    QFETCH(QString, start);
    QFETCH(QString, meanwhile);
    QFETCH(QString, expected);
    FormStage stage;
    stage.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&stage.window));
    const auto named = [&](const QString &name) -> QWidget * {
        return name == u"send"    ? static_cast<QWidget *>(stage.send)
               : name == u"field" ? static_cast<QWidget *>(stage.field)
               : name == u"below" ? static_cast<QWidget *>(stage.below)
                                  : stage.scroll;
    };
    QWidget *first = named(start);
    first->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), first);
    QScrollBar *bar = stage.scroll->verticalScrollBar();
    const int place = bar->value();
    QSignalSpy moves(qApp, &QApplication::focusChanged);

    FocusPark park(stage.scroll);
    park.park(stage.form);
    stage.setFormEnabled(false);
    QCoreApplication::processEvents();
    const bool inside = start != u"below";
    QCOMPARE(QApplication::focusWidget(), inside ? static_cast<QWidget *>(stage.scroll) : first);
    // Straight to the holder: no field down the list took it on the way, and the list stayed.
    QCOMPARE(moves.size(), inside ? 1 : 0);
    QCOMPARE(bar->value(), place);

    if (meanwhile == u"reader")
        stage.below->setFocus(Qt::TabFocusReason);
    if (meanwhile != u"disabled")
        stage.setFormEnabled(true);
    park.giveBack();
    QCOMPARE(QApplication::focusWidget(), named(expected));
    // Given back once: a later giveBack has nothing to return.
    stage.scroll->setFocus(Qt::OtherFocusReason);
    stage.setFormEnabled(true);
    park.giveBack();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(stage.scroll));
}

KORVATH_TEST_MAIN(FocusParkTest)
#include "focus_park_test.moc"
