// Tab and Shift+Tab go round a window in the order a reader meets its controls, whatever order
// they were made in: a box filled after the page, a row put in above others, a page pushed
// after the bars around it, a grid filled out of order. A compound field is one stop; what is
// hidden or disabled is passed by.
#include "core/kit/page_navigator.h"
#include "core/kit/reading_order.h"
#include "test_main.h"

#include <QApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

QPushButton *button(const QString &name)
{
    auto *made = new QPushButton(name);
    made->setObjectName(name);
    return made;
}

// The name of the focused widget, or of the nearest named widget around it (a compound field's).
QString focusedName()
{
    for (const QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (!widget->objectName().isEmpty())
            return widget->objectName();
    }
    return u"(nothing)"_s;
}

// A window whose page sits on a navigator between two bars, as the shell holds its pages: the
// shell itself is the first page of the application's navigator.
struct OrderStage
{
    OrderStage()
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(application);
        auto *shell = new QWidget;
        auto *shellColumn = new QVBoxLayout(shell);
        shellColumn->addWidget(top);
        shellColumn->addWidget(navigator, 1);
        shellColumn->addWidget(bottom);
        application->setRoot(shell);
        window.resize(460, 600);
    }

    QWidget window;
    PageNavigator *application = new PageNavigator;
    QPushButton *top = button(u"top bar"_s);
    PageNavigator *navigator = new PageNavigator;
    QPushButton *bottom = button(u"bottom bar"_s);
};

} // namespace

class ReadingOrderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }

    void tabFollowsTheReadingOrder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("order");
        const QStringList bars{u"top bar"_s, u"one"_s, u"two"_s, u"three"_s, u"four"_s, u"bottom bar"_s};
        QTest::newRow("a box filled after the page was shown") << u"filled later"_s << bars;
        QTest::newRow("a row put in above others") << u"inserted"_s << bars;
        QTest::newRow("a page pushed after the bars") << u"pushed"_s << bars;
        QTest::newRow("a grid filled out of order, read by rows") << u"grid"_s << bars;
        QTest::newRow("a compound field is one stop") << u"compound"_s
                                                      << QStringList{u"top bar"_s, u"one"_s, u"count"_s, u"four"_s,
                                                                     u"bottom bar"_s};
        QTest::newRow("hidden and disabled controls are passed by")
            << u"passed by"_s << QStringList{u"top bar"_s, u"one"_s, u"four"_s, u"bottom bar"_s};
    }

    void tabFollowsTheReadingOrder()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, order);
        OrderStage stage;
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        if (kind != u"pushed"_s)
            stage.navigator->setRoot(page);
        stage.window.show();
        stage.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&stage.window, test::waitCapMs));

        if (kind == u"filled later"_s) {
            // The box stands between two buttons and is filled once they are all shown.
            auto *box = new QWidget;
            auto *inside = new QVBoxLayout(box);
            column->addWidget(button(u"one"_s));
            column->addWidget(box);
            column->addWidget(button(u"four"_s));
            QCoreApplication::processEvents();
            inside->addWidget(button(u"two"_s));
            inside->addWidget(button(u"three"_s));
        } else if (kind == u"inserted"_s) {
            column->addWidget(button(u"one"_s));
            column->addWidget(button(u"four"_s));
            column->insertWidget(1, button(u"three"_s));
            column->insertWidget(1, button(u"two"_s));
        } else if (kind == u"pushed"_s) {
            stage.navigator->setRoot(new QWidget);
            column->addWidget(button(u"one"_s));
            column->addWidget(button(u"two"_s));
            column->addWidget(button(u"three"_s));
            column->addWidget(button(u"four"_s));
            stage.navigator->push(page);
        } else if (kind == u"grid"_s) {
            auto *grid = new QGridLayout;
            grid->addWidget(button(u"four"_s), 1, 1);
            grid->addWidget(button(u"three"_s), 1, 0);
            grid->addWidget(button(u"two"_s), 0, 1);
            grid->addWidget(button(u"one"_s), 0, 0);
            column->addLayout(grid);
        } else if (kind == u"compound"_s) {
            column->addWidget(button(u"one"_s));
            auto *count = new QSpinBox;
            count->setObjectName(u"count"_s);
            column->addWidget(count);
            column->addWidget(button(u"four"_s));
        } else if (kind == u"passed by"_s) {
            column->addWidget(button(u"one"_s));
            QPushButton *hidden = button(u"two"_s);
            column->addWidget(hidden);
            hidden->hide();
            QPushButton *disabled = button(u"three"_s);
            column->addWidget(disabled);
            disabled->setEnabled(false);
            column->addWidget(button(u"four"_s));
        }
        QCoreApplication::processEvents();

        // Round the window twice with Tab from the top bar, then back with Shift+Tab.
        stage.top->setFocus(Qt::TabFocusReason);
        QStringList forward;
        for (qsizetype press = 0; press < 2 * order.size(); ++press) {
            forward.append(focusedName());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(forward, order + order);
        QStringList backward;
        for (qsizetype press = 0; press < order.size(); ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            backward.prepend(focusedName());
        }
        QCOMPARE(backward, order);
    }

    // The order itself: every widget after its parent, a layout's in its order, a widget the
    // parent places itself after those of its layout, a window inside it left out.
    void widgetsInOrder()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        QPushButton *second = button(u"second"_s);
        auto *placed = new QWidget(&window);
        placed->setObjectName(u"placed"_s);
        auto *dialog = new QWidget(&window, Qt::Dialog);
        dialog->setObjectName(u"dialog"_s);
        column->addWidget(second);
        auto *holder = new QWidget;
        holder->setObjectName(u"first"_s);
        auto *inner = new QHBoxLayout(holder);
        inner->addWidget(button(u"inner"_s));
        column->insertWidget(0, holder);
        QStringList names;
        for (const QWidget *widget : widgetsInReadingOrder(&window))
            names.append(widget->objectName());
        QCOMPARE(names, (QStringList{u"first"_s, u"inner"_s, u"second"_s, u"placed"_s}));
    }
};

KORVATH_TEST_MAIN(ReadingOrderTest)
#include "reading_order_test.moc"
