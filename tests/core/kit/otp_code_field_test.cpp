/*
 * Drives a one-time code field through its inner line edit and through its caller-side setText(),
 * then compares the text it keeps with the codes it reports. Each test builds its field with
 * makeField(), inside a shown right-to-left window, and the field's callback appends each reported
 * code to m_reports. The list is emptied before a test and the window destroyed after it, so no
 * state passes from one data row to the next. Comparing whole lists catches a missing report and a
 * repeated one alike.
 */
#include "core/state/motion.h"
#include "core/kit/otp_code_field.h"

#include "fake_clock.h"
#include "pump_events.h"
#include "test_main.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::test::FakeClock;

class OtpCodeFieldTest : public QObject
{
    Q_OBJECT

private:
    // The window owns the field, so the returned pointer dies with m_window, at cleanup() or at a
    // second call. The callback holds this, which is fine while the fixture outlives the window.
    OtpCodeField *makeField(int length = 6)
    {
        m_window = std::make_unique<QWidget>();
        // The parent runs right to left so that digitsRunLeftToRight() can tell a direction the
        // field sets itself from one it inherits.
        m_window->setLayoutDirection(Qt::RightToLeft);
        m_window->resize(420, 100);
        auto *field = new OtpCodeField(length, [this](const QString &code) { m_reports.append(code); }, m_window.get());
        field->setGeometry(10, 10, 400, 60);
        m_window->show();
        m_window->activateWindow();
        // A window that does not become active in time is no failure here; the tests that depend
        // on focus check inputHasFocus() themselves.
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(m_window.get(), test::waitCapMs);
        korvath::test::pumpEvents(6);
        return field;
    }

    // Goes through the clipboard and QLineEdit::paste(), so the text arrives as a user's edit and
    // not as a caller's setText(), which must stay silent.
    static void paste(OtpCodeField *field, const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        field->input()->paste();
    }

    std::unique_ptr<QWidget> m_window;
    QStringList m_reports;

private Q_SLOTS:
    void init() { m_reports.clear(); }
    void cleanup() { m_window.reset(); }

    void pastedCodeIsCleanedAndReported_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("reports");
        // Six digits of either script come out as ASCII and complete the code, so one report is
        // expected; fewer than six fill the field without a report.
        QTest::newRow("persian with hyphen") << u"۱۲۳-۴۵۶"_s << u"123456"_s << QStringList{u"123456"_s};
        QTest::newRow("arabic-indic with blanks") << u" ١٢ ٣٤ ٥٦ "_s << u"123456"_s << QStringList{u"123456"_s};
        QTest::newRow("too many digits") << u"12345678"_s << u"123456"_s << QStringList{u"123456"_s};
        QTest::newRow("too few digits") << u"123"_s << u"123"_s << QStringList{};
        QTest::newRow("letters only") << u"abc"_s << QString() << QStringList{};
        // Three digits follow 30,000 letters. Cutting to six characters before dropping the
        // letters would leave nothing, so "987" shows that the filter comes first.
        QTest::newRow("hostile") << QString(30000, u'x') + u"98۷"_s << u"987"_s << QStringList{};
    }

    void pastedCodeIsCleanedAndReported()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, code);
        QFETCH(QStringList, reports);
        OtpCodeField *field = makeField();
        paste(field, pasted);
        QCOMPARE(field->text(), code);
        QCOMPARE(m_reports, reports);
    }

    // The typed 9 and the pasted 777 leave the text alone, and the list still holds one entry: a
    // refused edit is not a second completion.
    void fullFieldIgnoresMoreInput()
    {
        OtpCodeField *field = makeField();
        paste(field, u"123456"_s);
        QTest::keyClicks(field->input(), u"9"_s);
        paste(field, u"777"_s);
        QCOMPARE(field->text(), u"123456"_s);
        QCOMPARE(m_reports, QStringList{u"123456"_s});
    }

    void callerChangeIsTheNewStartingPoint_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("callerText");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("code");
        // A full code cleared by the caller (a new code was sent): a longer paste is cut, not
        // refused in favour of the old code.
        QTest::newRow("cleared after a full code") << u"123456"_s << QString() << u"98765432"_s << u"987654"_s;
        QTest::newRow("shortened after a full code") << u"123456"_s << u"12"_s << u"98765432"_s << u"129876"_s;
        // Filled by the caller: the field is full, more input is ignored.
        QTest::newRow("filled by the caller") << QString() << u"555555"_s << u"1"_s << u"555555"_s;
    }

    void callerChangeIsTheNewStartingPoint()
    {
        QFETCH(QString, typed);
        QFETCH(QString, callerText);
        QFETCH(QString, pasted);
        QFETCH(QString, code);
        OtpCodeField *field = makeField();
        // An empty value means the field starts untouched, as in the row filled by the caller.
        if (!typed.isEmpty())
            paste(field, typed);
        field->setText(callerText);
        // Drops the report made by the typed full code, so that the list below speaks for the last
        // paste alone.
        m_reports.clear();
        paste(field, pasted);
        QCOMPARE(field->text(), code);
        // A paste that leaves the caller's text as it was must report nothing. For "12" and
        // 98765432, four places are free, 9876 goes in, and 129876 is reported once.
        QCOMPARE(m_reports, code == callerText ? QStringList{} : QStringList{code});
    }

    void partialFieldCutsALongerInput()
    {
        OtpCodeField *field = makeField();
        QTest::keyClicks(field->input(), u"12"_s);
        paste(field, u"98765"_s);
        QCOMPARE(field->text(), u"129876"_s);
        QCOMPARE(m_reports, QStringList{u"129876"_s});
    }

    // A Persian digit typed becomes ASCII, and Ctrl+Z still gives back the code before it; a
    // paste the field cut to its length likewise.
    void undoGivesBackTheCodeBeforeARewrittenEdit()
    {
        OtpCodeField *field = makeField();
        QTest::keyClicks(field->input(), u"12"_s);
        // keyClicks() turns its characters into Latin-1 key codes, so the Persian digit is sent as
        // an event whose text alone carries it.
        QTest::sendKeyEvent(QTest::Click, field->input(), Qt::Key_unknown, u"۳"_s, Qt::NoModifier);
        QCOMPARE(field->text(), u"123"_s);
        // A single undo must lead from 123 to 12, with no step in between that shows the Persian
        // digit.
        QTest::keySequence(field->input(), QKeySequence::Undo);
        QCOMPARE(field->text(), u"12"_s);
        QGuiApplication::clipboard()->setText(u"۹۸۷۶۵"_s);
        QTest::keySequence(field->input(), QKeySequence::Paste);
        QCOMPARE(field->text(), u"129876"_s);
        QTest::keySequence(field->input(), QKeySequence::Undo);
        QCOMPARE(field->text(), u"12"_s);
        // Redo brings back the cut ASCII code, not the five digits that were on the clipboard.
        QTest::keySequence(field->input(), QKeySequence::Redo);
        QCOMPARE(field->text(), u"129876"_s);
    }

    void reportsOncePerCompletion()
    {
        OtpCodeField *field = makeField(4);
        QTest::keyClicks(field->input(), u"123"_s);
        QVERIFY(m_reports.isEmpty());
        QTest::keyClicks(field->input(), u"4"_s);
        QCOMPARE(m_reports, QStringList{u"1234"_s});
        // A redraw, a focus change or the caller setting the same text reports nothing.
        field->update();
        field->setText(u"1234"_s);
        korvath::test::pumpEvents(6);
        QCOMPARE(m_reports.size(), 1);
        // Deleting a digit and typing it again reports the same code again.
        QTest::keyClick(field->input(), Qt::Key_Backspace);
        QCOMPARE(field->text(), u"123"_s);
        QTest::keyClicks(field->input(), u"4"_s);
        // The Backspace made the code incomplete, so the second 4 is a new completion, although
        // the code is equal to the last one reported.
        QCOMPARE(m_reports, (QStringList{u"1234"_s, u"1234"_s}));
    }

    void callerChangesOnlyRedraw()
    {
        OtpCodeField *field = makeField(4);
        field->setText(u"5678"_s);
        QCOMPARE(field->text(), u"5678"_s);
        QVERIFY(m_reports.isEmpty());
        // Four digits would put the next box at index 4; a full field stays on its last box, 3.
        QCOMPARE(field->activeBox(), 3);
    }

    void disabledFieldNeverReports()
    {
        OtpCodeField *field = makeField(4);
        field->setEnabled(false);
        QVERIFY(!field->input()->isEnabled());
        // A change that reaches the input while disabled (autofill, say) completes the code.
        field->input()->insert(u"1234"_s);
        QCOMPARE(field->text(), u"1234"_s);
        field->setEnabled(true);
        korvath::test::pumpEvents(6);
        // The completion made while disabled is not saved up and delivered on enabling.
        QVERIFY(m_reports.isEmpty());
        // Enabled again, the input asks for the focus.
        QVERIFY(field->inputHasFocus());
        // Only a further change reports the code.
        QTest::keyClick(field->input(), Qt::Key_Backspace);
        QTest::keyClicks(field->input(), u"4"_s);
        QCOMPARE(m_reports, QStringList{u"1234"_s});
    }

    void activeBoxAndFocus()
    {
        // The fake clock and unreduced motion are in place before the field exists, so its
        // emphasis runs on time the test advances by hand: 140 ms is a whole transition, 70 ms
        // half of one.
        FakeClock clock;
        FakeClock::Scope scope(clock);
        Motion::instance().setReduced(false);
        OtpCodeField *field = makeField(4);
        // The input took the focus when first shown.
        QVERIFY(field->inputHasFocus());
        QCOMPARE(field->input()->objectName(), u"registration-otp"_s);
        QCOMPARE(field->input()->accessibleName(), u"کد تأیید"_s);
        QCOMPARE(field->activeBox(), 0);
        clock.advance(std::chrono::milliseconds(140));
        QCOMPARE(field->boxEmphasis(0), 1.0);
        QCOMPARE(field->boxEmphasis(1), 0.0);

        QTest::keyClicks(field->input(), u"12"_s);
        QCOMPARE(field->activeBox(), 2);
        clock.advance(std::chrono::milliseconds(70));
        // Bounds instead of a number, so the test does not depend on the easing curve.
        QVERIFY(field->boxEmphasis(2) > 0.0 && field->boxEmphasis(2) < 1.0);
        clock.advance(std::chrono::milliseconds(70));
        QCOMPARE(field->boxEmphasis(2), 1.0);
        QCOMPARE(field->boxEmphasis(0), 0.0);

        QTest::keyClicks(field->input(), u"34"_s);
        QCOMPARE(field->activeBox(), 3);

        field->input()->clearFocus();
        korvath::test::pumpEvents(6);
        clock.advance(std::chrono::milliseconds(140));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(field->boxEmphasis(i), 0.0);
        Motion::instance().setReduced(true);
        // The window goes before the local clock and its scope end, instead of waiting for
        // cleanup().
        m_window.reset();
    }

    void digitsRunLeftToRight()
    {
        OtpCodeField *field = makeField(4);
        QCOMPARE(field->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(field->input()->layoutDirection(), Qt::LeftToRight);
        QTest::keyClicks(field->input(), u"1"_s);
        // The first digit is drawn in the leftmost box.
        const QImage picture = field->grab().toImage();
        const int boxWidth = (field->width() - 3 * OtpCodeField::boxGap) / 4;
        // Counts the pixels that differ from one sample of the box's ground. The margins of 6 at
        // the sides and 12 above and below keep the box's edges out of the count.
        auto inkIn = [&picture](int left, int width) {
            const QColor background = picture.pixelColor(left + 4, picture.height() / 2 - 18);
            int ink = 0;
            for (int x = left + 6; x < left + width - 6; ++x) {
                for (int y = 12; y < picture.height() - 12; ++y)
                    ink += picture.pixelColor(x, y) != background ? 1 : 0;
            }
            return ink;
        };
        // The grabbed image is in device pixels and the widget sizes are logical, so positions are
        // scaled before use.
        const qreal ratio = picture.devicePixelRatio();
        QVERIFY(inkIn(0, int(boxWidth * ratio)) > 0);
        QCOMPARE(inkIn(int((3 * (boxWidth + OtpCodeField::boxGap)) * ratio), int(boxWidth * ratio)), 0);
    }
};

KORVATH_TEST_MAIN(OtpCodeFieldTest)
#include "otp_code_field_test.moc"
