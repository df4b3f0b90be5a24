/*
 * Checks two string functions. loadingLabel strips blanks at both ends and drops closing ellipsis
 * marks and runs of three or more dots; loadingTextDirection picks a layout direction from the
 * first Latin or Arabic-script letter it meets. The tables in the _data slots feed the slots of
 * the same name, one run per row, while very long inputs are built in a slot of their own.
 */
#include "core/kit/loading_label.h"
#include "test_main.h"

#include <QtTest>

using namespace korvath;

class LoadingLabelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleansLabel_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");

        // The zero-width non-joiner (U+200C) inside the word belongs to the spelling and has to
        // survive the trimming.
        const QString preparing = QString::fromUtf8("در حال آماده\u200cسازی کوروات");
        QTest::newRow("persian ellipsis") << QString(preparing + QChar(0x2026)) << preparing;
        QTest::newRow("three dots") << QStringLiteral("Loading...") << QStringLiteral("Loading");
        QTest::newRow("five dots") << QStringLiteral("Loading.....") << QStringLiteral("Loading");
        QTest::newRow("two dots stay") << QStringLiteral("Loading..") << QStringLiteral("Loading..");
        QTest::newRow("one dot stays") << QStringLiteral("Done.") << QStringLiteral("Done.");
        QTest::newRow("surrounding blanks") << QStringLiteral("  \tLoading \n") << QStringLiteral("Loading");
        QTest::newRow("blank before marks") << QStringLiteral("Loading \u2026") << QStringLiteral("Loading");
        QTest::newRow("mixed run with blanks")
            << QStringLiteral("Loading\u2026 ...  \u2026\u2026") << QStringLiteral("Loading");
        QTest::newRow("dots inside stay") << QStringLiteral("a...b") << QStringLiteral("a...b");
        // The mark and the blank before it go; the two dots then left at the end are too few to
        // count as a run, so they stay.
        QTest::newRow("two dots then a mark") << QStringLiteral("a.. \u2026") << QStringLiteral("a..");
        // Nothing remains of this label. QString compares null and empty as equal, so either
        // result passes.
        QTest::newRow("only marks") << QStringLiteral(" \u2026 ... ") << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("no marks") << QStringLiteral("بررسی حساب") << QStringLiteral("بررسی حساب");
    }

    void cleansLabel()
    {
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QCOMPARE(loadingLabel(label), shown);
    }

    void hostileRunsOfDots()
    {
        // Long runs with a stray letter at the end (a regular expression with nested repeats
        // would backtrack badly on them; the scan is linear).
        const QString text = QString(200000, u'.') + u'x';
        // The closing x means that no dot stands at the end, so the text must come back whole.
        QCOMPARE(loadingLabel(text), text);
        QCOMPARE(loadingLabel(QStringLiteral("x") + QString(200000, u'.')), QStringLiteral("x"));
        QCOMPARE(loadingLabel(QStringLiteral("x") + QString(100000, u' ') + QString(100000, QChar(0x2026))),
                 QStringLiteral("x"));
    }

    void direction_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<Qt::LayoutDirection>("direction");

        QTest::newRow("persian") << QStringLiteral("در حال دریافت") << Qt::RightToLeft;
        QTest::newRow("latin") << QStringLiteral("Loading") << Qt::LeftToRight;
        // Digits, blanks, the hyphen and the quotation marks are passed over, so the V decides.
        QTest::newRow("latin after digits and marks") << QStringLiteral("12 - \u00ab\"Vesk\" news") << Qt::LeftToRight;
        QTest::newRow("persian before latin") << QStringLiteral("۱۲ در حال Sync") << Qt::RightToLeft;
        QTest::newRow("latin before persian") << QStringLiteral("Sync در حال") << Qt::LeftToRight;
        QTest::newRow("persian letters outside arabic block") << QStringLiteral("گزارش") << Qt::RightToLeft;
        // If U+0671 were passed over, the x after it would give left to right.
        QTest::newRow("alef wasla") << QStringLiteral("\u0671x") << Qt::RightToLeft;
        QTest::newRow("accented letter does not count") << QStringLiteral("\u00e9\u0628") << Qt::RightToLeft;
        // With no deciding letter the answer falls back to right to left, as it does for empty
        // text and for Cyrillic.
        QTest::newRow("only digits") << QStringLiteral("123") << Qt::RightToLeft;
        QTest::newRow("only persian digits") << QStringLiteral("۱۲۳") << Qt::RightToLeft;
        QTest::newRow("empty") << QString() << Qt::RightToLeft;
        QTest::newRow("cyrillic only") << QStringLiteral("\u0416\u0416") << Qt::RightToLeft;
    }

    void direction()
    {
        QFETCH(QString, label);
        QFETCH(Qt::LayoutDirection, direction);
        QCOMPARE(loadingTextDirection(label), direction);
    }
};

// Q_OBJECT in a .cpp file needs the generated .moc file included after the class, or its
// meta-object stays undefined at link time.
KORVATH_TEST_GUILESS_MAIN(LoadingLabelTest)
#include "loading_label_test.moc"
