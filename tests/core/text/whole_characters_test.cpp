// The one cut of a text to a length: it keeps whole characters as the reader sees them and no
// trailing non-joiner, in UTF-16 units and in characters, and a shown text cut with "…" keeps
// them too.
#include "core/text/display_text.h"
#include "core/text/whole_characters.h"
#include "test_main.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;

namespace {

const QString emoji = u"\U0001F44D"_s;
const QString flag = u"\U0001F1EE\U0001F1F7"_s;
const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s;
const QString kasra = u"\u0628\u0650"_s;
const QString want = u"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"_s; // می‌خواهم

} // namespace

class WholeCharactersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cutInUnits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("units");
        QTest::addColumn<QString>("kept");
        QTest::newRow("fits whole") << u"abc"_s << 3 << u"abc"_s;
        QTest::newRow("shorter than the room") << u"abc"_s << 10 << u"abc"_s;
        QTest::newRow("an emoji across the cut") << u"ab"_s + emoji << 3 << u"ab"_s;
        QTest::newRow("an emoji just inside") << u"ab"_s + emoji + u"c"_s << 4 << u"ab"_s + emoji;
        QTest::newRow("a flag across the cut") << u"a"_s + flag << 4 << u"a"_s;
        QTest::newRow("a family across the cut") << u"a"_s + family << 6 << u"a"_s;
        QTest::newRow("a kasra across the cut") << u"x"_s + kasra << 2 << u"x"_s;
        QTest::newRow("a non-joiner at the cut") << want << 3 << u"\u0645\u06CC"_s;
        QTest::newRow("a non-joiner ending the text stays") << u"\u0645\u06CC\u200C"_s << 3 << u"\u0645\u06CC\u200C"_s;
        QTest::newRow("a character Qt does not know across the cut") << u"\U000111EE\uFFFD"_s << 1 << QString();
        QTest::newRow("no room") << emoji << 0 << QString();
        QTest::newRow("less than no room") << u"abc"_s << -2 << QString();
    }

    void cutInUnits()
    {
        QFETCH(QString, text);
        QFETCH(int, units);
        QFETCH(QString, kept);
        QCOMPARE(wholeCharactersLeft(text, units), kept);
        QCOMPARE(wholeCharactersEnd(text, units), kept.size());
    }

    void cutInCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("end");
        QTest::newRow("a flag and a family are one each") << flag + family + u"z"_s << 2 << int(flag.size() + family.size());
        QTest::newRow("a letter with its kasra is one") << kasra + kasra << 1 << 2;
        QTest::newRow("a non-joiner at the cut") << want << 2 << 2;
        QTest::newRow("more than the text holds") << u"ab"_s << 5 << 2;
        QTest::newRow("a character Qt does not know") << u"a\U000111EEb"_s << 2 << 1;
    }

    void cutInCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(int, end);
        QCOMPARE(wholeCharactersEndByCount(text, count), end);
    }

    // Only the characters by the cut are read: where a huge text is cut costs what the cut costs.
    void aHugeTextIsCutAtItsPlace()
    {
        const QString huge = QString(5'000'000, u'ب') + emoji;
        QCOMPARE(wholeCharactersEnd(huge, 5'000'001), 5'000'000);
        QCOMPARE(characterStart(huge, 5'000'001), 5'000'000);
    }

    // A shown text past its bound ends with "…" after whole characters.
    void aShownTextIsCutWhole()
    {
        QCOMPARE(boundedDisplayText(u"ab"_s + flag, 4), u"ab\u2026"_s);
        QCOMPARE(boundedDisplayText(u"ab"_s + want, 5), u"ab\u0645\u06CC\u2026"_s);
        QCOMPARE(boundedDisplayText(u"abc"_s, 3), u"abc"_s);
    }
};

KORVATH_TEST_MAIN(WholeCharactersTest)
#include "whole_characters_test.moc"
