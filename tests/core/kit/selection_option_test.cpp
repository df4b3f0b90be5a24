#include "core/state/motion.h"
#include "core/kit/selection_option.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include "fake_clock.h"
#include "test_main.h"

#include <QAccessible>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::test::FakeClock;

class SelectionOptionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tapAsksForTheOppositeState_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::newRow("selected") << true;
        QTest::newRow("not selected") << false;
    }

    void tapAsksForTheOppositeState()
    {
        QFETCH(bool, selected);
        QList<bool> asked;
        SelectionOption option(u"مرا به خاطر بسپار"_s, selected, [&asked](bool value) { asked.append(value); });
        option.resize(300, 60);
        option.show();
        QTest::mouseClick(&option, Qt::LeftButton, {}, QPoint(150, 30));
        QCOMPARE(asked, QList<bool>{!selected});
        // The tile does not change by itself.
        QCOMPARE(option.isSelected(), selected);
        QCOMPARE(option.checkProgress(), selected ? 1.0 : 0.0);
        option.setFocus();
        QTest::keyClick(&option, Qt::Key_Space);
        QCOMPARE(asked.size(), 2);
    }

    void withoutOnChangedTheTileIsDisabled()
    {
        SelectionOption option(u"گزینه"_s, false, {}, {.description = u"توضیح"_s});
        option.resize(300, 60);
        option.show();
        QVERIFY(!option.isInteractive());
        QCOMPARE(option.focusPolicy(), Qt::NoFocus);
        QCOMPARE(option.titleBlock()->color(), currentTheme().colors.onSurfaceVariant);
        QTest::mouseClick(&option, Qt::LeftButton, {}, QPoint(150, 30));
        QCOMPARE(option.isSelected(), false);

        int calls = 0;
        option.setOnChanged([&calls](bool) { ++calls; });
        QVERIFY(option.isInteractive());
        QCOMPARE(option.titleBlock()->color(), currentTheme().colors.onSurface);
        QTest::mouseClick(&option, Qt::LeftButton, {}, QPoint(150, 30));
        QCOMPARE(calls, 1);
        // Inside a disabled form it does not react either.
        option.setEnabled(false);
        QTest::mouseClick(&option, Qt::LeftButton, {}, QPoint(150, 30));
        QCOMPARE(calls, 1);
    }

    void disabledTilesLookDisabled_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("formDisabled"); // the tile's form, else the tile itself
        QTest::newRow("selected, in a disabled form") << true << true;
        QTest::newRow("selected, disabled itself") << true << false;
        QTest::newRow("not selected, in a disabled form") << false << true;
        QTest::newRow("not selected, disabled itself") << false << false;
    }

    // A tile that does not react is drawn so: no accent on its border or its check box.
    void disabledTilesLookDisabled()
    {
        QFETCH(bool, selected);
        QFETCH(bool, formDisabled);
        QWidget form;
        auto *column = new QVBoxLayout(&form);
        auto *option = new SelectionOption(u"انتشار در سایت"_s, selected, [](bool) {});
        column->addWidget(option);
        form.resize(320, 90);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form, test::waitCapMs));
        const QWidget *box = option->findChild<QWidget *>(u"checkBox"_s);
        QVERIFY(box);
        const QPoint fill = box->geometry().topLeft() + QPoint(3, box->height() / 2);
        const QImage live = option->grab().toImage();
        if (formDisabled)
            form.setEnabled(false);
        else
            option->setEnabled(false);
        QVERIFY(!option->isInteractive());
        const QImage dead = option->grab().toImage();
        QVERIFY(live != dead);
        const QColor primary = currentTheme().colors.primary;
        const auto near = [](const QColor &a, const QColor &b) {
            return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 && qAbs(a.blue() - b.blue()) <= 8;
        };
        QCOMPARE(near(live.pixelColor(fill), primary), selected);
        QVERIFY(!near(dead.pixelColor(fill), primary));
        // The border of a selected tile loses its accent too.
        const QPoint border(0, option->height() / 2);
        if (selected)
            QVERIFY(dead.pixelColor(border) != live.pixelColor(border));
    }

    void screenReadersSeeOneCheckBox()
    {
        auto *leading = new QLabel(u"★"_s);
        SelectionOption option(u"عنوان"_s, true, [](bool) {}, {.description = u"توضیح"_s, .leading = leading});
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(&option);
        QCOMPARE(node->role(), QAccessible::CheckBox);
        QCOMPARE(node->text(QAccessible::Name), u"عنوان"_s);
        QVERIFY(node->state().checkable);
        QVERIFY(node->state().checked);
        QVERIFY(!node->state().disabled);
        QCOMPARE(node->childCount(), 0);
        option.setSelected(false);
        QVERIFY(!node->state().checked);

        SelectionOption inert(u"عنوان"_s, false, {});
        QVERIFY(QAccessible::queryAccessibleInterface(&inert)->state().disabled);
    }

    void selectionAnimates()
    {
        FakeClock clock;
        FakeClock::Scope scope(clock);
        Motion::instance().setReduced(false);
        SelectionOption option(u"عنوان"_s, false, [](bool) {});
        option.setSelected(true);
        clock.advance(std::chrono::milliseconds(140));
        QCOMPARE(option.checkProgress(), 1.0);
        QVERIFY(option.tileProgress() < 1.0);
        clock.advance(std::chrono::milliseconds(60));
        QCOMPARE(option.tileProgress(), 1.0);
        Motion::instance().setReduced(true);
        option.setSelected(false);
        QCOMPARE(option.tileProgress(), 0.0);
        QCOMPARE(option.checkProgress(), 0.0);
    }

    void titleLineLimit()
    {
        const QString longTitle = QString(400, u'ب') + u" "_s + QString(400, u'پ');
        SelectionOption limited(longTitle, false, [](bool) {}, {.maxLines = 1});
        limited.resize(240, 60);
        limited.show();
        QCOMPARE(limited.titleBlock()->maxLines(), 1);
        SelectionOption free(longTitle, false, [](bool) {});
        QCOMPARE(free.titleBlock()->maxLines(), 0);
    }
};

KORVATH_TEST_MAIN(SelectionOptionTest)
#include "selection_option_test.moc"
