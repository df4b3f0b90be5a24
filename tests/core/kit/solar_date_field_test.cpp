/*
 * Checks a Solar Hijri date field from the text it is given to the text it writes back. The
 * picking tests build a field in a window, open its sheet, open the list of a year, month or day
 * over it, take a row, confirm and read the field's text. Dialogs, buttons and rows are found by
 * object name, such as solar-date-day or solar-part-row-30, so renaming one breaks the tests. The
 * helpers run pending events and deferred deletes after a click, because the next step looks for a
 * dialog that must by then have opened or gone. The window is shared by the helpers and dropped
 * after each test.
 */
#include "core/kit/focus_mark.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/solar_date_field.h"
#include "core/kit/text_block.h"
#include "fake_clock.h"
#include "scripted_dialogs.h"
#include "test_main.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using namespace korvath::test;

namespace {

// Calling processEvents() from a test does not reliably deliver DeferredDelete events, so these
// are sent by hand. Handling one event may post another, hence several rounds. Six is a fixed
// number and waits for nothing: a check that depends on time or on window activation needs a
// waiting macro or waitUntil().
void pumpWithDeletes()
{
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The expected captions are built from this same label, followed by a colon, a space and the date.
const QString label = u"تاریخ تولد"_s;

// Whether the widget lies whole inside the view of the scroll area around it.
bool wholeInView(const QWidget *widget, const QScrollArea *area)
{
    // The widget has to be a descendant of the viewport, as mapTo() needs an ancestor. A row 56
    // pixels high whose top lies at -1 is not whole in view, though 55 of its pixels show.
    const QRect shown(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
    return area->viewport()->rect().contains(shown);
}

// Used in failure messages. The object name tells one list row from another where the class name
// alone would not, and no focus at all reads as "nothing".
QString focusName()
{
    const QWidget *focused = QApplication::focusWidget();
    return focused ? focused->objectName() + u' ' + QString::fromLatin1(focused->metaObject()->className()) : u"nothing"_s;
}

} // namespace

// The helpers stand in a plain private section because Qt Test runs private slots as tests. A slot
// ending in _data feeds the slot of the same name without it.
class SolarDateFieldTest : public QObject
{
    Q_OBJECT

private:
    // Replaces the window of an earlier call, and with it that call's field and dialogs, so
    // pointers from before are dead. The returned field belongs to the window.
    SolarDateField *makeField(SolarDateField::Options options = {})
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(480, 900);
        auto *field = new SolarDateField(label, std::move(options), m_window.get());
        field->resize(440, 60);
        m_window->show();
        return field;
    }

    // Searches the window's whole tree, so a list opened from the sheet is found as well. A closed
    // dialog may still exist until its deferred delete runs, so hidden ones are passed over; null
    // means none is on screen.
    QDialog *visibleDialog(const QString &name) const
    {
        const auto dialogs = m_window->findChildren<QDialog *>(name);
        for (QDialog *dialog : dialogs) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // Asks the field directly, without its button or the focus. Null means the sheet did not open,
    // which disabledFieldDoesNotOpen() relies on.
    QDialog *openSheet(SolarDateField *field)
    {
        field->openPicker();
        pumpWithDeletes();
        return visibleDialog(u"solar-date-sheet"_s);
    }

    // Reads the value a screen reader would get: the part of the accessible name after the first
    // colon and space, so a name ending in ": ۱۵" gives ۱۵. The sheet must be open. A name without
    // that separator loses its first character and fails the comparison.
    QString partValue(const QString &part) const
    {
        auto *button = visibleDialog(u"solar-date-sheet"_s)->findChild<QAbstractButton *>(part);
        const QString name = button->accessibleName();
        return name.mid(name.indexOf(u": "_s) + 2);
    }

    // Opens a part's list and returns its rows, top first.
    QList<QAbstractButton *> openPart(const QString &part)
    {
        // The sheet must already be open. The list is left open for the caller to click in or
        // dismiss.
        visibleDialog(u"solar-date-sheet"_s)->findChild<QAbstractButton *>(part)->click();
        pumpWithDeletes();
        QDialog *picker = visibleDialog(u"solar-part-picker"_s);
        if (!picker)
            return {};
        QList<QAbstractButton *> rows;
        for (QAbstractButton *row : picker->findChildren<QAbstractButton *>()) {
            if (row->objectName().startsWith(u"solar-part-row-"_s))
                rows.append(row);
        }
        // findChildren() follows the object tree, not the screen. Sorting by y makes first() the
        // top row, which holds as long as the rows share one parent.
        std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        return rows;
    }

    // Opens the field's sheet and then a part's list as a keyboard user does, or by the pointer;
    // the list once it takes input.
    QDialog *openPartBy(SolarDateField *field, const QString &part, bool keyboard)
    {
        // Key presses and focus only behave as they do for a user in an active window, so each of
        // the three windows is waited for in turn. Any that does not become active gives null.
        if (!QTest::qWaitForWindowActive(m_window.get(), waitCapMs))
            return nullptr;
        // The sheet is opened by Space in both modes; the keyboard flag decides only how the
        // part's list is opened from it.
        field->button()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field->button(), Qt::Key_Space);
        pumpWithDeletes();
        QDialog *sheet = visibleDialog(u"solar-date-sheet"_s);
        if (!sheet || !QTest::qWaitForWindowActive(sheet, waitCapMs))
            return nullptr;
        auto *button = sheet->findChild<QAbstractButton *>(part);
        if (keyboard) {
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key_Return);
        } else {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        pumpWithDeletes();
        QDialog *picker = visibleDialog(u"solar-part-picker"_s);
        return picker && QTest::qWaitForWindowActive(picker, waitCapMs) ? picker : nullptr;
    }

    // Finds the row by its value, not its place, so it works for the years too, which run
    // downwards. A failed check returns from this helper alone: the test is marked as failed, but
    // the caller goes on with its next line. The last check expects the list to close by itself on
    // a click.
    void choose(const QString &part, int value)
    {
        openPart(part);
        QDialog *picker = visibleDialog(u"solar-part-picker"_s);
        QVERIFY(picker);
        auto *row = picker->findChild<QAbstractButton *>(u"solar-part-row-"_s + QString::number(value));
        QVERIFY2(row, qPrintable(u"no row %1"_s.arg(value)));
        row->click();
        pumpWithDeletes();
        QVERIFY(!visibleDialog(u"solar-part-picker"_s));
    }

    // Does not check that the sheet closed, since confirming a date past the limit leaves it open.
    void press(const QString &name)
    {
        visibleDialog(u"solar-date-sheet"_s)->findChild<QAbstractButton *>(name)->click();
        pumpWithDeletes();
    }

    // Owns the field, and the dialogs are searched for beneath it. Null between tests.
    std::unique_ptr<QWidget> m_window;

private Q_SLOTS:
    // Installed once for all the tests; the list tests ask it which control carries the keyboard's
    // ring.
    void initTestCase() { FocusMarks::install(); }

    // Qt Test calls this after each test and each data row. The deletes are run here so that
    // nothing still pending from one field reaches the next; yearListFollowsTheLastDate() also
    // calls it between its two fields.
    void cleanup()
    {
        m_window.reset();
        pumpWithDeletes();
    }

    // Months 1 to 6 have 31 days and 7 to 11 have 30, so the rows stand at the edges 6 and 7.
    // Month 12 has 30 days in a leap year and 29 otherwise: 1399 and 1403 are leap years, four
    // years apart, and the years around them are not.
    void monthLength_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("days");
        QTest::newRow("farvardin") << 1370 << 1 << 31;
        QTest::newRow("shahrivar") << 1370 << 6 << 31;
        QTest::newRow("mehr") << 1370 << 7 << 30;
        QTest::newRow("bahman") << 1370 << 11 << 30;
        QTest::newRow("esfand 1399") << 1399 << 12 << 30;
        QTest::newRow("esfand 1403") << 1403 << 12 << 30;
        QTest::newRow("esfand 1400") << 1400 << 12 << 29;
        QTest::newRow("esfand 1402") << 1402 << 12 << 29;
        QTest::newRow("esfand 1404") << 1404 << 12 << 29;
    }

    void monthLength()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, days);
        QCOMPARE(SolarDateField::monthLength(year, month), days);
    }

    void validation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("required");
        QTest::addColumn<QDateTime>("lastDate");
        QTest::addColumn<QString>("error");
        const QString choose = u"تاریخ را انتخاب کنید."_s;
        const QString invalid = u"تاریخ تولد معتبر انتخاب کنید."_s;
        const QDateTime none;
        // The limit has a time of day, yet it is the day that shows in the rows: midnight UTC on 1
        // January passes and on 2 January fails. In the solar calendar 1 January 2025 is 12 Dey
        // 1403, so 1403/10/12 passes and 1403/10/13 does not.
        const QDateTime last(QDate(2025, 1, 1), QTime(18, 30), Qt::UTC);
        // An empty text is an error only in a required field, and it asks for a date instead of
        // calling the date invalid. A text that is no date is an error in an optional field as
        // well, which is why the bad rows below pass false.
        QTest::newRow("empty required") << QString() << true << none << choose;
        QTest::newRow("empty optional") << QString() << false << none << QString();
        QTest::newRow("solar") << u"1370/01/01"_s << true << none << QString();
        QTest::newRow("persian digits") << u"۱۳۷۰/۰۱/۰۱"_s << true << none << QString();
        QTest::newRow("arabic-indic digits") << u"١٣٧٠/٠١/٠١"_s << true << none << QString();
        QTest::newRow("month 13") << u"1370/13/01"_s << false << none << invalid;
        // Mehr, month 7, has 30 days, so the 31st is refused even though it would fit the first
        // six months.
        QTest::newRow("31 mehr") << u"1403/07/31"_s << false << none << invalid;
        QTest::newRow("30 esfand common year") << u"1404/12/30"_s << false << none << invalid;
        // One year below the earliest that the year list offers, 1200.
        QTest::newRow("year 1199") << u"1199/01/01"_s << false << none << invalid;
        QTest::newRow("iso utc") << u"1991-03-21T00:00:00.000Z"_s << false << none << QString();
        QTest::newRow("iso date") << u"1991-03-21"_s << false << none << QString();
        QTest::newRow("iso local time") << u"1991-03-21T10:20:30"_s << false << none << QString();
        QTest::newRow("garbage") << u"yesterday"_s << false << none << invalid;
        // Only a whole ISO text is a date: nothing may follow the day or the time.
        QTest::newRow("day and garbage") << u"1991-03-21Tgarbage"_s << false << none << invalid;
        QTest::newRow("time out of range") << u"1991-03-21T99:99"_s << false << none << invalid;
        QTest::newRow("day and a sum") << u"1991-03-21 =1"_s << false << none << invalid;
        QTest::newRow("day 30 February") << u"1991-02-30"_s << false << none << invalid;
        QTest::newRow("iso with a blank") << u"1991-03-21 10:20"_s << false << none << QString();
        // A text far longer than a date must come out as invalid like any other, without
        // overflowing a number on the way.
        QTest::newRow("huge") << QString(100000, u'9') << false << none << invalid;
        QTest::newRow("before last day") << u"2024-12-31T00:00:00.000Z"_s << true << last << QString();
        QTest::newRow("the last day") << u"2025-01-01T00:00:00.000Z"_s << true << last << QString();
        QTest::newRow("after last day") << u"2025-01-02T00:00:00.000Z"_s << true << last << invalid;
        QTest::newRow("solar after last day") << u"1403/10/13"_s << true << last << invalid;
        QTest::newRow("solar last day") << u"1403/10/12"_s << true << last << QString();
    }

    void validation()
    {
        QFETCH(QString, text);
        QFETCH(bool, required);
        QFETCH(QDateTime, lastDate);
        QFETCH(QString, error);
        SolarDateField::Options options{.required = required};
        // An invalid QDateTime in the table stands for no limit, and the option is then left as it
        // was.
        if (lastDate.isValid())
            options.lastDate = lastDate;
        SolarDateField *field = makeField(options);
        field->setText(text);
        // The field does not validate by itself.
        QCOMPARE(field->errorText(), QString());
        // The return value and the message have to agree: true goes with an empty error and false
        // with the text expected.
        QCOMPARE(field->validate(), error.isEmpty());
        QCOMPARE(field->errorText(), error);
    }

    // Iran moved its clocks on at midnight on 21 March 2004: that wall-clock time never was.
    void daylightSavingGapIsNoDate()
    {
        // The zone is a setting of the whole process, and the C library keeps its own copy, so
        // tzset() follows each change. The results are held in locals and checked only after the
        // zone is back: a failing QVERIFY leaves the function at once and would hand Tehran's zone
        // to the later tests.
        const QByteArray previous = qgetenv("TZ");
        qputenv("TZ", "Asia/Tehran");
        tzset();
        SolarDateField *field = makeField();
        field->setText(u"2004-03-21T00:00"_s);
        const bool gapValid = field->validate();
        const QString gapError = field->errorText();
        // The day itself exists, whatever the clock did at its midnight.
        field->setText(u"2004-03-21"_s);
        const bool dayValid = field->validate();
        const QString dayCaption = field->caption();
        // qgetenv() gives a null array for a variable that was not set, unlike one set to an empty
        // value, so the variable is removed again in the first case only.
        if (previous.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", previous);
        tzset();
        QVERIFY(!gapValid);
        QCOMPARE(gapError, u"تاریخ تولد معتبر انتخاب کنید."_s);
        QVERIFY(dayValid);
        // The solar year 1383 began on 20 March 2004, so the 21st is its second day.
        QCOMPARE(dayCaption, QString(label + u": ۲ فروردین ۱۳۸۳"_s));
    }

    void caption_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::newRow("empty") << QString() << QString(label + u": انتخاب تاریخ"_s);
        QTest::newRow("solar") << u"1370/01/01"_s << QString(label + u": ۱ فروردین ۱۳۷۰"_s);
        QTest::newRow("iso") << u"1991-03-21T00:00:00.000Z"_s << QString(label + u": ۱ فروردین ۱۳۷۰"_s);
        // A text that is no date leaves the value blank after the label. It does not bring back
        // the prompt to choose a date, which belongs to the empty field.
        QTest::newRow("no date") << u"soon"_s << QString(label + u": "_s);
    }

    void caption()
    {
        QFETCH(QString, text);
        QFETCH(QString, caption);
        SolarDateField *field = makeField();
        QSignalSpy changes(field, &SolarDateField::textChanged);
        field->setText(text);
        QCOMPARE(field->caption(), caption);
        QCOMPARE(field->button()->text(), caption);
        // The field starts empty, so setting an empty text changes nothing and must not signal.
        // Any other text signals once, even one that is no date.
        QCOMPARE(changes.size(), text.isEmpty() ? 0 : 1);
    }

    // Rows are 56 pixels high and the index counts from 0. The chosen row goes to the top, so
    // index 230 gives 230 * 56 = 12880. Near the end the offset stops at the content's height less
    // 300: twelve rows are 672 pixels, which gives 372 and not 11 * 56 = 616. Five rows are only
    // 280 pixels, so they do not scroll at all.
    void initialOffset_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("offset");
        QTest::newRow("years") << 401 << 230 << 56 * 230;
        QTest::newRow("last months") << 12 << 11 << 56 * 12 - 300;
        QTest::newRow("first row") << 31 << 0 << 0;
        QTest::newRow("short list") << 5 << 3 << 0;
    }

    void initialOffset()
    {
        QFETCH(int, rows);
        QFETCH(int, index);
        QFETCH(int, offset);
        QCOMPARE(SolarDateField::initialOffset(rows, index), offset);
    }

    void pickingOnAnEmptyField_data()
    {
        QTest::addColumn<bool>("birthDate");
        QTest::addColumn<QString>("text"); // what the field holds before
        QTest::addColumn<QStringList>("parts"); // year, month and day the sheet opens at
        QTest::addColumn<QString>("picked");
        // The starting point for birth dates, 1 Farvardin 1370, is 21 March 1991, the day the rows
        // below expect to be written.
        const QStringList farvardin1370{u"۱۳۷۰"_s, u"فروردین"_s, u"۱"_s};
        // The clock reads 21:00 UTC on 20 March 2025: already 1 Farvardin 1404 in Tehran.
        const QStringList today{u"۱۴۰۴"_s, u"فروردین"_s, u"۱"_s};
        // An empty text and one that cannot be read open the sheet at the same day. The result is
        // written as the Gregorian day at midnight UTC.
        QTest::newRow("a birth date") << true << QString() << farvardin1370 << u"1991-03-21T00:00:00.000Z"_s;
        QTest::newRow("a birth date that is no date") << true << u"soon"_s << farvardin1370 << u"1991-03-21T00:00:00.000Z"_s;
        QTest::newRow("any other date: today") << false << QString() << today << u"2025-03-21T00:00:00.000Z"_s;
        QTest::newRow("any other date that is no date") << false << u"soon"_s << today << u"2025-03-21T00:00:00.000Z"_s;
    }

    void pickingOnAnEmptyField()
    {
        QFETCH(bool, birthDate);
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        QFETCH(QString, picked);
        // At 21:00 UTC it is 00:30 the next day in Tehran, three and a half hours ahead. Taking
        // today from the UTC date would open the sheet at 30 Esfand 1403, a day early and in
        // another year. The scope is declared after the clock, so it ends before the clock does.
        test::FakeClock clock(QDateTime(QDate(2025, 3, 20), QTime(21, 0), Qt::UTC));
        test::FakeClock::Scope scope(clock);
        SolarDateField *field = makeField({.birthDate = birthDate});
        field->setText(text);
        QVERIFY(openSheet(field));
        QCOMPARE(partValue(u"solar-date-year"_s), parts.at(0));
        QCOMPARE(partValue(u"solar-date-month"_s), parts.at(1));
        QCOMPARE(partValue(u"solar-date-day"_s), parts.at(2));
        // Nothing has been chosen, so confirming must write the very day the sheet opened at.
        press(u"solar-date-confirm"_s);
        QVERIFY(!visibleDialog(u"solar-date-sheet"_s));
        QCOMPARE(field->text(), picked);
    }

    // The same starting day as in the birth date rows above, but written as a solar date with
    // Latin digits and two-digit month and day.
    void solarTextIsWrittenWhenAsked()
    {
        SolarDateField *field = makeField({.solarText = true, .birthDate = true});
        QVERIFY(openSheet(field));
        press(u"solar-date-confirm"_s);
        QCOMPARE(field->text(), u"1370/01/01"_s);
    }

    void startsAtTheCurrentValue()
    {
        SolarDateField *field = makeField({.solarText = true});
        // The value is given in Persian digits, so the sheet has to read them as well as show
        // them.
        field->setText(u"۱۴۰۲/۰۸/۱۵"_s);
        QVERIFY(openSheet(field));
        QCOMPARE(partValue(u"solar-date-year"_s), u"۱۴۰۲"_s);
        QCOMPARE(partValue(u"solar-date-month"_s), u"آبان"_s);
        QCOMPARE(partValue(u"solar-date-day"_s), u"۱۵"_s);
        const auto rows = openPart(u"solar-date-day"_s);
        // Aban, month 8, has 30 days, and the list offers no more than the month holds.
        QCOMPARE(rows.size(), 30);
        QDialog *picker = visibleDialog(u"solar-part-picker"_s);
        QCOMPARE(picker->findChild<QScrollArea *>()->height(), 360);
        QCOMPARE(rows.first()->height(), 56);
        // Day 15 is index 14, so the offset is 14 * 56 = 784. initialOffset() reckons with a view
        // of 300 pixels while the list is 360 high, so for rows near the end the bar's own maximum
        // can be the lower of the two.
        QCOMPARE(picker->findChild<QScrollArea *>()->verticalScrollBar()->value(),
                 qMin(SolarDateField::initialOffset(30, 14),
                      picker->findChild<QScrollArea *>()->verticalScrollBar()->maximum()));
        picker->reject();
        pumpWithDeletes();
        // Dismissing the list changes nothing.
        QCOMPARE(partValue(u"solar-date-day"_s), u"۱۵"_s);
    }

    // A list opens with the focus on the value the field holds, in view (and ringed when the
    // keyboard opened it), so that Enter at once keeps that value and no other.
    void aListOpensOnItsValue_data()
    {
        // The values are the parts of 1402/09/27, the date the test puts in the field, so each
        // names the row that must have the focus.
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("month, by keyboard") << u"solar-date-month"_s << 9 << true;
        QTest::newRow("day, by keyboard") << u"solar-date-day"_s << 27 << true;
        QTest::newRow("year, by keyboard") << u"solar-date-year"_s << 1402 << true;
        QTest::newRow("month, by the pointer") << u"solar-date-month"_s << 9 << false;
        QTest::newRow("day, by the pointer") << u"solar-date-day"_s << 27 << false;
    }

    void aListOpensOnItsValue()
    {
        QFETCH(QString, part);
        QFETCH(int, value);
        QFETCH(bool, keyboard);
        SolarDateField *field = makeField({.solarText = true});
        field->setText(u"1402/09/27"_s);
        QDialog *picker = openPartBy(field, part, keyboard);
        QVERIFY(picker);
        auto *chosen = picker->findChild<QAbstractButton *>(u"solar-part-row-"_s + QString::number(value));
        QVERIFY(chosen);
        // Waited for, since the focus may settle only after the dialog has become active. The
        // scrolling is waited for likewise on the next line.
        KORVATH_TRY_VERIFY2(QApplication::focusWidget() == chosen, qPrintable(u"the focus is on "_s + focusName()));
        KORVATH_TRY_VERIFY(wholeInView(chosen, picker->findChild<QScrollArea *>()));
        // The ring is on the chosen row when the keyboard opened the list, and not there when the
        // pointer did, though the row has the focus either way.
        QCOMPARE(FocusMarks::markedControl() == chosen, keyboard);

        // Sent to whatever holds the focus, as a real key press would be, so a focus on another
        // row would change the date and fail the last comparison.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        KORVATH_TRY_VERIFY(!visibleDialog(u"solar-part-picker"_s));
        press(u"solar-date-confirm"_s);
        QCOMPARE(field->text(), u"1402/09/27"_s);
    }

    // The keys move the focus through a list, kept in view, and Enter takes the row they reach.
    void keysMoveThroughAList_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("reached");
        QTest::addColumn<QString>("written");
        const QString month = u"solar-date-month"_s;
        const QString day = u"solar-date-day"_s;
        const QString year = u"solar-date-year"_s;
        // Each row starts from 1402/09/27 and changes one part. Day 27 exists in every month, so
        // the day is not clamped when the month changes.
        QTest::newRow("month, Home") << month << QList<int>{Qt::Key_Home} << 1 << u"1402/01/27"_s;
        QTest::newRow("month, End") << month << QList<int>{Qt::Key_End} << 12 << u"1402/12/27"_s;
        QTest::newRow("month, Down") << month << QList<int>{Qt::Key_Down} << 10 << u"1402/10/27"_s;
        QTest::newRow("month, Up") << month << QList<int>{Qt::Key_Up} << 8 << u"1402/08/27"_s;
        // The list does not wrap: a step past either end leaves the focus where it is.
        QTest::newRow("month, End then Down stays") << month << QList<int>{Qt::Key_End, Qt::Key_Down} << 12 << u"1402/12/27"_s;
        QTest::newRow("month, Home then Up stays") << month << QList<int>{Qt::Key_Home, Qt::Key_Up} << 1 << u"1402/01/27"_s;
        QTest::newRow("day, Home") << day << QList<int>{Qt::Key_Home} << 1 << u"1402/09/01"_s;
        QTest::newRow("day, End") << day << QList<int>{Qt::Key_End} << 30 << u"1402/09/30"_s;
        // A page is six rows, which is also how many whole rows fit in the list's 360 pixels (360
        // / 56 = 6.4): 27 - 6 = 21. Page Down would reach 33 and stops at 30, the last day of
        // month 9.
        QTest::newRow("day, Page Up") << day << QList<int>{Qt::Key_PageUp} << 21 << u"1402/09/21"_s;
        QTest::newRow("day, Page Down to the end") << day << QList<int>{Qt::Key_PageDown} << 30 << u"1402/09/30"_s;
        // The years run from the latest down.
        QTest::newRow("year, Home") << year << QList<int>{Qt::Key_Home} << 1600 << u"1600/09/27"_s;
        QTest::newRow("year, End") << year << QList<int>{Qt::Key_End} << 1200 << u"1200/09/27"_s;
        // Down goes one row lower on the screen, which here is the year before.
        QTest::newRow("year, Down") << year << QList<int>{Qt::Key_Down} << 1401 << u"1401/09/27"_s;
    }

    void keysMoveThroughAList()
    {
        QFETCH(QString, part);
        QFETCH(QList<int>, keys);
        QFETCH(int, reached);
        QFETCH(QString, written);
        SolarDateField *field = makeField({.solarText = true});
        field->setText(u"1402/09/27"_s);
        QDialog *picker = openPartBy(field, part, true);
        QVERIFY(picker);
        // The keys go to the focused widget, so the focus has to be inside the list first.
        // Otherwise the first key would reach the sheet or nothing at all.
        KORVATH_TRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->parentWidget()
                           && picker->isAncestorOf(QApplication::focusWidget()));
        // The focused widget is read again for each key, because the key before it may have moved
        // the focus to another row.
        for (const int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        auto *target = picker->findChild<QAbstractButton *>(u"solar-part-row-"_s + QString::number(reached));
        QVERIFY(target);
        KORVATH_TRY_VERIFY2(QApplication::focusWidget() == target, qPrintable(u"the focus is on "_s + focusName()));
        KORVATH_TRY_VERIFY(wholeInView(target, picker->findChild<QScrollArea *>()));
        // Moving by keys keeps the ring on the row the focus reaches, not on the one the list
        // opened at.
        QCOMPARE(FocusMarks::markedControl(), target);

        QTest::keyClick(target, Qt::Key_Return);
        KORVATH_TRY_VERIFY(!visibleDialog(u"solar-part-picker"_s));
        press(u"solar-date-confirm"_s);
        QCOMPARE(field->text(), written);
    }

    void yearListFollowsTheLastDate()
    {
        SolarDateField *open = makeField();
        QVERIFY(openSheet(open));
        auto rows = openPart(u"solar-date-year"_s);
        // The years 1200 to 1600, both ends included, make 401 rows.
        QCOMPARE(rows.size(), 401);
        QCOMPARE(rows.first()->text(), u"۱۶۰۰"_s);
        QCOMPARE(rows.last()->text(), u"۱۲۰۰"_s);
        // This deletes the first window, so the buttons in rows are gone until rows is filled
        // again below.
        cleanup();

        SolarDateField *limited = makeField({.lastDate = QDateTime(QDate(2025, 6, 1), QTime(0, 0), Qt::UTC)});
        QVERIFY(openSheet(limited));
        rows = openPart(u"solar-date-year"_s);
        // 1 June 2025 falls in 1404, so the list starts there: 1404 - 1200 + 1 = 205 rows.
        QCOMPARE(rows.size(), 205);
        QCOMPARE(rows.first()->text(), u"۱۴۰۴"_s);
    }

    // No clock is set, so the sheet opens at the real day. Year, month and day are all chosen
    // here, which keeps the result independent of it.
    void leapDayAndClamping()
    {
        SolarDateField *field = makeField({.solarText = true});
        QVERIFY(openSheet(field));
        choose(u"solar-date-year"_s, 1403);
        choose(u"solar-date-month"_s, 12);
        // This list stays open for the click that follows, so the row count and the choice come
        // from the same list.
        QCOMPARE(openPart(u"solar-date-day"_s).size(), 30);
        visibleDialog(u"solar-part-picker"_s)->findChild<QAbstractButton *>(u"solar-part-row-30"_s)->click();
        pumpWithDeletes();
        QCOMPARE(partValue(u"solar-date-day"_s), u"۳۰"_s);
        // 1404 is a common year, so Esfand ends on the 29th and the 30th chosen before is brought
        // down to it.
        choose(u"solar-date-year"_s, 1404);
        QCOMPARE(partValue(u"solar-date-day"_s), u"۲۹"_s);
        // The test does not count on the 30th coming back with the leap year; it chooses the day
        // again.
        choose(u"solar-date-year"_s, 1403);
        choose(u"solar-date-day"_s, 30);
        press(u"solar-date-confirm"_s);
        QCOMPARE(field->text(), u"1403/12/30"_s);
    }

    // A chosen day or month shows whole on its button at once, however much wider it is than
    // the one before.
    void aChosenPartShowsWhole_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("day 30") << u"solar-date-day"_s << 30 << u"۳۰"_s;
        QTest::newRow("day 31") << u"solar-date-day"_s << 31 << u"۳۱"_s;
        QTest::newRow("day 1 after 31") << u"solar-date-day"_s << 1 << u"۱"_s;
        QTest::newRow("month 2") << u"solar-date-month"_s << 2 << u"اردیبهشت"_s;
        QTest::newRow("month 6") << u"solar-date-month"_s << 6 << u"شهریور"_s;
        QTest::newRow("year 1403") << u"solar-date-year"_s << 1403 << u"۱۴۰۳"_s;
    }

    void aChosenPartShowsWhole()
    {
        QFETCH(QString, part);
        QFETCH(int, value);
        QFETCH(QString, shown);
        SolarDateField *field = makeField({.solarText = true});
        // Farvardin has 31 days, so the rows for day 30 and day 31 both exist in the list.
        field->setText(u"1370/01/01"_s);
        QVERIFY(openSheet(field));
        // From a value of another width: one digit to two, or the reverse.
        choose(u"solar-date-day"_s, value == 1 ? 31 : 1);
        choose(part, value);
        QCOMPARE(partValue(part), shown);
        auto *button = qobject_cast<KitButton *>(visibleDialog(u"solar-date-sheet"_s)->findChild<QAbstractButton *>(part));
        QVERIFY(button && button->content());
        QWidget *content = button->content();
        // Whole means that no text block is elided, that the content has at least the width it
        // asks for, and that it sits in the middle of the button. One pixel of difference is
        // allowed, as the centre of a QRect is rounded to whole pixels.
        const auto whole = [&] {
            for (TextBlock *block : content->findChildren<TextBlock *>()) {
                if (block->isElided())
                    return false;
            }
            const QPoint off = content->geometry().center() - button->rect().center();
            return content->width() >= content->sizeHint().width() && qAbs(off.x()) <= 1;
        };
        // Waited for, because a layout may follow a change of text only when later events are
        // handled.
        KORVATH_TRY_VERIFY(whole());
    }

    // The day is chosen before the month, since the list for month 7 has no 31st to choose. The
    // sheet opens in Farvardin 1370, where the 31st exists, and the change to Mehr brings it down
    // to 30.
    void monthChangeClampsTheDay()
    {
        SolarDateField *field = makeField({.solarText = true, .birthDate = true});
        QVERIFY(openSheet(field));
        choose(u"solar-date-day"_s, 31);
        choose(u"solar-date-month"_s, 7);
        QCOMPARE(partValue(u"solar-date-day"_s), u"۳۰"_s);
        press(u"solar-date-confirm"_s);
        QCOMPARE(field->text(), u"1370/07/30"_s);
    }

    void dayAfterTheLastDateKeepsTheSheetOpen()
    {
        // 1 June 2025 is 11 Khordad 1404.
        SolarDateField *field = makeField({.solarText = true, .lastDate = QDateTime(QDate(2025, 6, 1), QTime(20, 0), Qt::UTC)});
        QVERIFY(openSheet(field));
        choose(u"solar-date-year"_s, 1404);
        choose(u"solar-date-month"_s, 3);
        // 12 Khordad is 2 June, one day past the limit. The list still offers it, as choose()
        // fails without a row, so the refusal comes only when the sheet is confirmed.
        choose(u"solar-date-day"_s, 12);
        press(u"solar-date-confirm"_s);
        QDialog *sheet = visibleDialog(u"solar-date-sheet"_s);
        QVERIFY(sheet);
        auto *error = sheet->findChild<QWidget *>(u"solar-date-error"_s);
        QVERIFY(error->isVisible());
        // A refused date must not reach the field, not even for the time the error shows.
        QCOMPARE(field->text(), QString());
        // Changing a part clears the error.
        choose(u"solar-date-day"_s, 11);
        QVERIFY(!error->isVisible());
        press(u"solar-date-confirm"_s);
        QCOMPARE(field->text(), u"1404/03/11"_s);
    }

    // Dismissing leaves the old date alone, while the clear button empties the field at once, with
    // no confirmation after it.
    void clearAndDismiss()
    {
        SolarDateField *field = makeField({.solarText = true});
        field->setText(u"1370/01/01"_s);
        QDialog *sheet = openSheet(field);
        sheet->reject();
        pumpWithDeletes();
        QCOMPARE(field->text(), u"1370/01/01"_s);

        QVERIFY(openSheet(field));
        press(u"solar-date-clear"_s);
        QCOMPARE(field->text(), QString());
    }

    // Opened from the keyboard, the sheet gives the keyboard back to the field's button however
    // it closes, in the window active again as the desktop makes it: from nowhere, or from the
    // page that held it meanwhile; not to another control.
    void theKeyboardComesBackToTheField_data()
    {
        // An empty name stands for dismissing the sheet; any other is the button to press.
        // pageHolds puts the focus on the page while the sheet is still open.
        QTest::addColumn<QString>("closing");
        QTest::addColumn<bool>("pageHolds");
        QTest::newRow("dismissed") << QString() << false;
        QTest::newRow("a date chosen") << u"solar-date-confirm"_s << false;
        QTest::newRow("the date cleared") << u"solar-date-clear"_s << false;
        QTest::newRow("dismissed, the page holding the focus") << QString() << true;
        QTest::newRow("a date chosen, the page holding the focus") << u"solar-date-confirm"_s << true;
    }

    void theKeyboardComesBackToTheField()
    {
        QFETCH(QString, closing);
        QFETCH(bool, pageHolds);
        // A control before it in the window's chain, where Qt would put a focus given to none,
        // on a page that takes the focus on a click only.
        m_window = std::make_unique<QWidget>();
        m_window->resize(480, 900);
        auto *page = new QWidget(m_window.get());
        page->setGeometry(0, 0, 480, 900);
        page->setFocusPolicy(Qt::ClickFocus);
        new QLineEdit(page);
        auto *field = new SolarDateField(label, {}, page);
        field->setGeometry(0, 100, 440, 60);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get(), waitCapMs));
        field->button()->setFocus(Qt::TabFocusReason);
        // Opened by a key on the button, not through openSheet(), because the way the sheet was
        // opened is what decides where the keyboard belongs afterwards.
        QTest::keyClick(field->button(), Qt::Key_Space);
        pumpWithDeletes();
        QDialog *sheet = visibleDialog(u"solar-date-sheet"_s);
        QVERIFY(sheet);
        // The window behind the sheet is not the active one, so Qt keeps this as the widget to
        // focus when the window becomes active again. The field has to take the focus back from
        // it.
        if (pageHolds)
            page->setFocus(Qt::OtherFocusReason);
        if (closing.isEmpty())
            sheet->reject();
        else
            press(closing);
        // Events are run on each try, since closing may take longer than the fixed rounds of a
        // single pump.
        QVERIFY(waitUntil([this] {
            pumpWithDeletes();
            return !visibleDialog(u"solar-date-sheet"_s);
        }));
        // Activated by hand so that the outcome does not depend on the platform giving the window
        // its activation back. The focus is judged only after that.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get(), waitCapMs));
        pumpWithDeletes();
        QVERIFY2(QApplication::focusWidget() == field->button(),
                 qPrintable(u"the focus is on "_s + (QApplication::focusWidget() ? QString::fromLatin1(QApplication::focusWidget()->metaObject()->className()) : u"nothing"_s)));
    }

    // The field the keyboard comes back to shows again, whole, where the page moved while the
    // sheet was open.
    void theFieldComesBackIntoView()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(480, 400);
        auto *area = new QScrollArea(m_window.get());
        area->setGeometry(0, 0, 480, 400);
        area->setWidgetResizable(true);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        // Pushes the field 1200 pixels down a page seen through a window 400 high, so it can be
        // seen only when scrolled to.
        column->addSpacing(1200);
        auto *field = new SolarDateField(label, {}, page);
        column->addWidget(field);
        area->setWidget(page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get(), waitCapMs));
        field->button()->setFocus(Qt::TabFocusReason);
        area->ensureWidgetVisible(field->button());
        // Answers the sheet in place of a user: the onShow function runs while the sheet is up,
        // and the answer dismisses it. Both have to be in place before the key press that opens
        // it.
        ScriptedDialogs dialogs;
        bool moved = false;
        dialogs.onShow = [&](QDialog *) {
            // The keyboard moved on in the sheet, so the press that opened it no longer holds the
            // field in view, and the page scrolled away from it.
            QTest::keyClick(m_window.get(), Qt::Key_Down);
            area->verticalScrollBar()->setValue(0);
            moved = !wholeInView(field->button(), area);
        };
        dialogs.answer(int(QDialog::Rejected));
        QTest::keyClick(field->button(), Qt::Key_Space);
        KORVATH_TRY_COMPARE(dialogs.requests.size(), 1);
        // Proves that the page really had scrolled away from the field. Without that, the last
        // check could pass with nothing having brought the field back.
        QVERIFY(moved);
        KORVATH_TRY_VERIFY2(QApplication::focusWidget() == field->button(), qPrintable(u"the focus is on "_s + focusName()));
        KORVATH_TRY_VERIFY(wholeInView(field->button(), area));
    }

    // openSheet() goes past the disabled button and asks the field itself, so the field has to
    // refuse too.
    void disabledFieldDoesNotOpen()
    {
        SolarDateField *field = makeField();
        field->setEnabled(false);
        QVERIFY(!field->button()->isEnabled());
        QVERIFY(!openSheet(field));
    }

    // The sheet outlives the field it was opened from. Confirming it then must not reach into the
    // deleted field, and the sheet must still close and be deleted, which the QPointer shows by
    // turning null.
    void fieldGoneWhileTheSheetIsOpen()
    {
        SolarDateField *field = makeField();
        QDialog *sheet = openSheet(field);
        QPointer<QDialog> guard(sheet);
        delete field;
        sheet->findChild<QAbstractButton *>(u"solar-date-confirm"_s)->click();
        pumpWithDeletes();
        QVERIFY(!guard);
    }
};

KORVATH_TEST_MAIN(SolarDateFieldTest)
#include "solar_date_field_test.moc"
