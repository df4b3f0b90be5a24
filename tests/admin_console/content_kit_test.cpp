// The administration kit's rules without a screen: reply checks and display texts, the field
// rules, the payload and the resource table.
#include "admin_console/admin_console_endpoints.h"
#include "admin_console/content_field.h"
#include "admin_console/content_resource.h"
#include "admin_console/content_slot.h"
#include "admin_console/content_value.h"
#include "admin_console/list_reply.h"
#include "admin_console/reply_values.h"
#include "core/net/portal_failure.h"
#include "core/text/ordered_json.h"
#include "core/text/persian_format.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <climits>
#include <ctime>

using namespace Qt::StringLiterals;
using namespace korvath;

namespace {

// QJsonDocument takes an object or an array at its top level, so the text is wrapped in a
// one-element list and taken out again; that way bare scalars such as 0 or "x" can be written too.
// Text that doesn't parse gives an empty array, and at(0) then returns Undefined rather than
// stopping the test.
QJsonValue json(const char *text)
{
    const QByteArray wrapped = "[" + QByteArray(text) + "]";
    return QJsonDocument::fromJson(wrapped).array().at(0);
}

// The tests lean on these fixed parts: pickerCaptions stores its value under the same key "value"
// and expects the label "مقدار" at the start of each caption. The kind and the required flag are
// what the rules under test vary.
ContentField fieldOf(const QString &kind, bool required = false)
{
    return ContentField{.key = u"value"_s, .label = u"مقدار"_s, .kind = kind, .required = required, .maxLength = 400};
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named X_data first fills the table that X
// then runs through row by row. QFETCH looks columns up by name and needs the type given to
// addColumn, so a column renamed or retyped in one slot must change in the other as well.
class ContentKitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each reply is given with two verdicts, since the same value is tried as a list of rows and
    // as a single object. No row here passes both, and null and plain text pass neither.
    void replyChecks_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<bool>("rowsPass");
        QTest::addColumn<bool>("mapPasses");
        QTest::newRow("empty list") << json("[]") << true << false;
        QTest::newRow("objects") << json(R"([{"id":1},{}])") << true << false;
        // One element that is no object spoils the whole list: the reader must fail instead of
        // skipping the 2 and returning one row.
        QTest::newRow("one number among objects") << json(R"([{}, 2])") << false << false;
        QTest::newRow("object") << json("{}") << false << true;
        QTest::newRow("null") << QJsonValue() << false << false;
        QTest::newRow("text") << json(R"("x")") << false << false;
    }

    void replyChecks()
    {
        QFETCH(QJsonValue, reply);
        QFETCH(bool, rowsPass);
        QFETCH(bool, mapPasses);
        // True only when the call throws a PortalFailure that carries the invalid-reply text and
        // doesn't mark the outcome as unknown. A call that returns normally gives false, so a
        // missing throw fails the QVERIFY; an exception of another type passes through.
        auto failsInvalid = [](auto &&call) {
            try {
                call();
            } catch (const PortalFailure &failure) {
                return failure.userMessage() == u"پاسخ سرور معتبر نیست."_s && !failure.outcomeUnknown();
            }
            return false;
        };
        // On success the row count must equal the element count of the reply, so "objects" has to
        // give 2: the empty object {} counts as a row.
        if (rowsPass)
            QCOMPARE(replyRows(reply).size(), reply.toArray().size());
        else
            QVERIFY(failsInvalid([&] { replyRows(reply); }));
        if (mapPasses)
            QCOMPARE(replyObject(reply), reply.toObject());
        else
            QVERIFY(failsInvalid([&] { replyObject(reply); }));
    }

    // The two text forms part ways in the first two rows only: null and the empty text are shown
    // as "—", while the value form keeps "null" and the empty string.
    void displayTexts_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("valueText"); // the text form, where the display text puts "—"
        QTest::newRow("null") << QJsonValue() << u"—"_s << u"null"_s;
        QTest::newRow("empty text") << json(R"("")") << u"—"_s << QString();
        // Blank isn't empty for display: two spaces come back as two spaces in both forms, with no
        // dash.
        QTest::newRow("blank text") << json(R"("  ")") << u"  "_s << u"  "_s;
        // Zero and false are real values. A check by truthiness instead of by type would turn them
        // into the dash.
        QTest::newRow("zero") << json("0") << u"0"_s << u"0"_s;
        QTest::newRow("false") << json("false") << u"false"_s << u"false"_s;
        QTest::newRow("fraction") << json("2.5") << u"2.5"_s << u"2.5"_s;
        QTest::newRow("text") << json(R"("سلام")") << u"سلام"_s << u"سلام"_s;
        // A text that reads like another value is still a text, as it is.
        QTest::newRow("text that reads as a list") << json(R"("[1, null]")") << u"[1, null]"_s << u"[1, null]"_s;
        // Inside a list a null reads "null" and never the dash, and texts lose their quotes.
        // Nested values follow the same form, as [true] inside the object of the next row shows.
        QTest::newRow("list") << json(R"([1,"a",null])") << u"[1, a, null]"_s << u"[1, a, null]"_s;
        QTest::newRow("object") << json(R"({"a":1,"b":[true]})") << u"{a: 1, b: [true]}"_s << u"{a: 1, b: [true]}"_s;
    }

    void displayTexts()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QFETCH(QString, valueText);
        QCOMPARE(replyText(value), text);
        QCOMPARE(replyValueText(value), valueText);
    }

    // Facts are stricter than display texts about what counts as nothing: blank text, an empty
    // list and a list holding just null and "" leave the row out, where replyText would still show
    // something for blank text.
    void factTexts_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text"); // empty: the row is left out
        QTest::newRow("null") << QJsonValue() << QString();
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QString();
        QTest::newRow("blank text") << json(R"("  ")") << QString();
        QTest::newRow("empty list") << json("[]") << QString();
        QTest::newRow("list of nothing") << json(R"([null,""])") << QString();
        QTest::newRow("one role") << json(R"(["مدیر کل"])") << u"مدیر کل"_s;
        // The null between the two roles is dropped before joining, so no doubled separator
        // appears; the separator is the Persian comma and a space.
        QTest::newRow("roles joined") << json(R"(["مدیر کل",null,"ویراستار"])") << u"مدیر کل، ویراستار"_s;
        QTest::newRow("number") << json("0") << u"0"_s;
        QTest::newRow("text") << json(R"("سلام")") << u"سلام"_s;
    }

    void factTexts()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        // Presence is checked apart from the text. value_or alone would make an optional that
        // holds an empty string look the same as no fact at all.
        QCOMPARE(replyFactText(value).has_value(), !text.isEmpty());
        QCOMPARE(replyFactText(value).value_or(QString()), text);
    }

    // A picker shows what is chosen after its label: a lookup's chosen row by its identifier,
    // never grouped.
    void pickerCaptions_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("caption");
        // 8000 is the telling number: grouped as an amount it would get a separator after the 8,
        // but an identifier must read ۸۰۰۰, in Persian digits without one.
        QTest::newRow("a lookup's row") << u"lookup"_s << QJsonValue(8000) << u"مقدار • ۸۰۰۰"_s;
        QTest::newRow("a lookup's small row") << u"lookup"_s << QJsonValue(82) << u"مقدار • ۸۲"_s;
        // With a null value the caption is the bare label; the bullet must go together with the
        // value.
        QTest::newRow("nothing chosen") << u"lookup"_s << QJsonValue() << u"مقدار"_s;
    }

    void pickerCaptions()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonValue, value);
        QFETCH(QString, caption);
        // The map's key has to be the field's own key, "value" from fieldOf, or the slot would
        // have nothing to show after the label.
        const ContentSlot slot(fieldOf(kind), ValueMap::fromJson(QJsonObject{{u"value"_s, value}}));
        QCOMPARE(slot.pickerCaption(), caption);
    }

    // The zone column is the time zone of the machine, and the expected text must not depend on
    // it: dates are shown in Tehran time, 3:30 ahead of UTC on these days. So 20:30 UTC on 20
    // March is 00:00 on 21 March.
    void dates_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        // The day part is built with persianDate itself, so these rows test the zone shift, the
        // joining bullet and the clock digits rather than the calendar conversion.
        const QString nowruz = persianDate(QDate(2024, 3, 21)) + u" • ۰۰:۰۰:۰۰"_s;
        QTest::newRow("utc instant") << u"UTC"_s << json(R"("2024-03-20T20:30:00Z")") << nowruz;
        QTest::newRow("utc instant, Tehran machine") << u"Asia/Tehran"_s << json(R"("2024-03-20T20:30:00Z")") << nowruz;
        // A time without a zone is taken as Tehran time already: midnight stays midnight on a UTC
        // machine as well as on a Tehran one. Read as UTC it would show 03:30.
        QTest::newRow("zone-less, UTC machine") << u"UTC"_s << json(R"("2024-03-21T00:00:00")") << nowruz;
        QTest::newRow("zone-less, Tehran machine") << u"Asia/Tehran"_s << json(R"("2024-03-21T00:00:00")") << nowruz;
        // The written offset is honoured: 02:00 at +02:00 is 00:00 UTC, which is 03:30 in Tehran.
        QTest::newRow("offset") << u"UTC"_s << json(R"("2024-03-21T02:00:00+02:00")")
                                << persianDate(QDate(2024, 3, 21)) + u" • ۰۳:۳۰:۰۰"_s;
        QTest::newRow("fraction of a second") << u"UTC"_s << json(R"("2024-03-20T20:30:00.000Z")") << nowruz;
        // Whatever can't be read as a date gives the dash, be it an empty text, a word, null or an
        // object; replyDate must not throw for them.
        QTest::newRow("empty") << u"UTC"_s << json(R"("")") << u"—"_s;
        QTest::newRow("word") << u"UTC"_s << json(R"("فردا")") << u"—"_s;
        QTest::newRow("null") << u"UTC"_s << QJsonValue() << u"—"_s;
        QTest::newRow("object") << u"UTC"_s << json(R"({"a":1})") << u"—"_s;
    }

    void dates()
    {
        QFETCH(QString, zone);
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        const QByteArray previous = qgetenv("TZ");
        qputenv("TZ", zone.toLatin1());
        // The C library keeps the zone it has read, so tzset is needed after each change of TZ for
        // the new value to take effect.
        tzset();
        // The text is computed while the zone is switched but compared after TZ has been put back.
        // A failing QCOMPARE returns from the slot at once, and if it came earlier the changed
        // zone would carry over into later rows and tests.
        const QString shown = replyDate(value);
        qputenv("TZ", previous);
        tzset();
        QCOMPARE(shown, text);
    }

    // An empty message means that the text passes. The other messages are compared word for word,
    // so a changed wording in the field rules has to be changed here too.
    void textRules_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("required");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString money = u"مبلغ صحیح به ریال وارد کنید؛ حداکثر ۱۸ رقم."_s;
        const QString invalid = u"مقدار معتبر وارد کنید."_s;
        const QString link = u"پیوند امن وارد کنید."_s;
        // Spaces alone don't satisfy a required field: three of them give the same message as a
        // missing value would.
        QTest::newRow("required blank") << u"text"_s << true << u"   "_s << u"این فیلد الزامی است."_s;
        QTest::newRow("optional blank") << u"text"_s << false << u""_s << QString();
        // The limit for money lies between these two rows: 18 digits pass and 19 are refused.
        QTest::newRow("18 digits") << u"money"_s << false << u"123456789012345678"_s << QString();
        QTest::newRow("19 digits") << u"money"_s << false << u"1234567890123456789"_s << money;
        QTest::newRow("minus five, money") << u"money"_s << false << u"-5"_s << money;
        // The same "-5" that money refuses passes for signedMoney; the sign is what separates the
        // two kinds.
        QTest::newRow("minus five, signed") << u"signedMoney"_s << false << u"-5"_s << QString();
        QTest::newRow("iban") << u"iban"_s << false << u"IR123456789012345678901234"_s << QString();
        QTest::newRow("iban lower case") << u"iban"_s << false << u"ir123456789012345678901234"_s
                                         << u"شبا باید IR و ۲۴ رقم باشد."_s;
        // A comma-separated list of numbers passes, but the numbers have a range: 0 and 16 are
        // both outside it. A comma with nothing after it is refused too, so an empty last part
        // isn't skipped.
        QTest::newRow("lengths 10,11") << u"lengths"_s << false << u"10,11"_s << QString();
        QTest::newRow("lengths 0") << u"lengths"_s << false << u"0"_s << invalid;
        QTest::newRow("lengths 16") << u"lengths"_s << false << u"16"_s << invalid;
        QTest::newRow("lengths trailing comma") << u"lengths"_s << false << u"10,"_s << invalid;
        // In a regular expression "$" also matches just before a final line break, so a pattern
        // closed that way would let "12\n" through. The whole text has to match, here and for the
        // iban below.
        QTest::newRow("money, trailing line break") << u"money"_s << false << u"12\n"_s << money;
        QTest::newRow("iban, trailing line break") << u"iban"_s << false << u"IR123456789012345678901234\n"_s
                                                   << u"شبا باید IR و ۲۴ رقم باشد."_s;
        // Being optional doesn't help here: two spaces are a value for a slug, and a wrong one,
        // not an empty field.
        QTest::newRow("slug blanks, optional") << u"slug"_s << false << u"  "_s << invalid;
        QTest::newRow("slug") << u"slug"_s << false << u"about/team-1"_s << QString();
        QTest::newRow("identifier") << u"identifier"_s << false << u"1name"_s << invalid;
        QTest::newRow("iso") << u"iso"_s << false << u"IRN"_s << invalid;
        QTest::newRow("dial") << u"dial"_s << false << u"+98"_s << QString();
        // Two forms of link pass: a path that starts with one slash, and an https address with a
        // host. The refused rows that follow each break one part of that.
        QTest::newRow("url path") << u"url"_s << false << u"/a"_s << QString();
        QTest::newRow("url https") << u"url"_s << false << u"https://www.korvath.example/x"_s << QString();
        QTest::newRow("url http") << u"url"_s << false << u"http://x"_s << link;
        QTest::newRow("url user info") << u"url"_s << false << u"https://u@x"_s << link;
        // A browser reads "//x" as another host under the current scheme, and takes a backslash as
        // a slash, so "/\x" would lead to the same place. A check for a leading slash alone would
        // accept both.
        QTest::newRow("url two slashes") << u"url"_s << false << u"//x"_s << link;
        QTest::newRow("url backslash") << u"url"_s << false << u"/\\x"_s << link;
        QTest::newRow("url control") << u"url"_s << false << u"/a\nb"_s << link;
        QTest::newRow("url javascript") << u"url"_s << false << u"javascript:alert(1)"_s << link;
        QTest::newRow("url no host") << u"url"_s << false << u"https:///x"_s << link;
        // Format characters would make the address read other than it goes.
        QTest::newRow("url right-to-left override") << u"url"_s << false << u"/files/\u202Egpj.exe"_s << link;
        QTest::newRow("url left-to-right isolate") << u"url"_s << false << u"/a\u2066b"_s << link;
        QTest::newRow("url right-to-left isolate") << u"url"_s << false << u"/a\u2067b"_s << link;
        QTest::newRow("url first-strong isolate") << u"url"_s << false << u"/a\u2068b"_s << link;
        QTest::newRow("url isolate end") << u"url"_s << false << u"https://x.example/a\u2069"_s << link;
        QTest::newRow("url zero-width space") << u"url"_s << false << u"https://x.example/a\u200Bb"_s << link;
        // This character lies beyond the 16-bit range and is stored as two surrogates. A check
        // that goes through the text one QChar at a time would see no format character, so the
        // rule has to work on whole code points.
        QTest::newRow("url tag character") << u"url"_s << false << u"/a"_s + QString::fromUcs4(U"\U000E0041") << link;
        // The refusal of format characters must not reach ordinary letters: a path in Persian
        // script passes unescaped.
        QTest::newRow("url Persian path") << u"url"_s << false << u"/اخبار/تیم"_s << QString();
        QTest::newRow("email unchecked") << u"email"_s << false << u"not an address"_s << QString();
        // A number the form cannot send exactly is refused, never sent as its default.
        QTest::newRow("number") << u"number"_s << false << u"42"_s << QString();
        // A JSON number is commonly held as a double, which is exact for every whole number up to
        // 2^53 − 1. From 2^53 on neighbours merge: 2^53 + 1 rounds to 2^53, so that value is
        // already refused.
        QTest::newRow("number 2^53 - 1") << u"number"_s << false << u"9007199254740991"_s << QString();
        QTest::newRow("number 2^53") << u"number"_s << false << u"9007199254740992"_s << invalid;
        QTest::newRow("number of 20 digits") << u"number"_s << false << u"12345678901234567890"_s << invalid;
    }

    void textRules()
    {
        QFETCH(QString, kind);
        QFETCH(bool, required);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(contentTextError(fieldOf(kind, required), text).value_or(QString()), message);
    }

    // The proposed text is the whole field after the keystroke, not just the new character, and
    // the kept text is what the field then holds. Digits of both scripts end up as ASCII.
    void numericEdits_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("Persian digit") << u"money"_s << u""_s << u"۵"_s << u"5"_s;
        QTest::newRow("Arabic-Indic digit") << u"number"_s << u"1"_s << u"1٢"_s << u"12"_s;
        // A wrong character refuses the whole edit and brings back the previous text; "12a"
        // becomes "12" because that stood there before.
        QTest::newRow("letter refused") << u"money"_s << u"12"_s << u"12a"_s << u"12"_s;
        QTest::newRow("minus refused") << u"money"_s << u""_s << u"-"_s << u""_s;
        // A lone minus isn't a number yet but must be kept while typing, or a negative amount
        // could never be started. It counts only in first place, so "5-" goes back to "5".
        QTest::newRow("minus first, signed") << u"signedMoney"_s << u""_s << u"-"_s << u"-"_s;
        QTest::newRow("minus amount, signed") << u"signedMoney"_s << u"-"_s << u"-۵"_s << u"-5"_s;
        QTest::newRow("minus inside refused") << u"signedMoney"_s << u"5"_s << u"5-"_s << u"5"_s;
        // Deleting the last digit has to be accepted; an empty text treated as a wrong one would
        // put the 5 back.
        QTest::newRow("emptied") << u"digits"_s << u"5"_s << u""_s << u""_s;
    }

    void numericEdits()
    {
        QFETCH(QString, kind);
        QFETCH(QString, previous);
        QFETCH(QString, proposed);
        QFETCH(QString, kept);
        QCOMPARE(contentNumericEdit(fieldOf(kind), previous, proposed), kept);
    }

    // Checks what is sent for a field that has no value in the map: its default if it has one,
    // otherwise false for a bool, an empty list for lines and null for a number or a date.
    void payloadDefaults()
    {
        const QList<ContentField> fields{
            {.key = u"flag"_s, .label = u"f"_s, .kind = u"bool"_s},
            {.key = u"active"_s, .label = u"a"_s, .kind = u"bool"_s, .defaultValue = true},
            {.key = u"lines"_s, .label = u"l"_s, .kind = u"lines"_s},
            {.key = u"count"_s, .label = u"c"_s, .kind = u"number"_s},
            {.key = u"order"_s, .label = u"o"_s, .kind = u"number"_s, .defaultValue = 0},
            {.key = u"start"_s, .label = u"s"_s, .kind = u"date"_s},
            {.key = u"day"_s, .label = u"d"_s, .kind = u"dateOnly"_s},
        };
        ValueMap values;
        // Present but empty differs from absent: "day" has a value in the map, so it goes out as
        // "" while the untouched "start" goes out as null.
        values.insert(u"day"_s, ContentValue(QJsonValue(QString())));
        // Neither key belongs to a field, so neither may be sent. "countLabel" begins like the
        // field "count", which shows that the whole key must match.
        values.insert(u"stranger"_s, ContentValue(QJsonValue(1)));
        values.insert(u"countLabel"_s, ContentValue(QJsonValue(u"x"_s)));
        const QJsonObject body = contentPayload(fields, values);
        QCOMPARE(body, QJsonObject({{u"flag"_s, false},
                                    {u"active"_s, true},
                                    {u"lines"_s, QJsonArray()},
                                    {u"count"_s, QJsonValue()},
                                    {u"order"_s, 0},
                                    {u"start"_s, QJsonValue()},
                                    {u"day"_s, u""_s}}));
        // The map is left as it was.
        QCOMPARE(values.keys(), QStringList({u"day"_s, u"stranger"_s, u"countLabel"_s}));
    }

    // Follows the items of a collection into the payload: each item is reduced to its id and its
    // declared fields, and gets an "order" from its place in the list.
    void payloadCollections()
    {
        const ContentField options{.key = u"options"_s, .label = u"o"_s, .kind = u"collection"_s,
                                   .fields = {{.key = u"optionText"_s, .label = u"t"_s},
                                              {.key = u"isCorrect"_s, .label = u"c"_s, .kind = u"bool"_s}}};
        // The three items cover the cases for the id: a real one, none, and null. The first also
        // carries "_label" and "extra", which aren't declared fields and must disappear.
        ValueMap values = ValueMap::fromJson(QJsonDocument::fromJson(R"({"options":[
            {"id":7,"optionText":"a","_label":"x","extra":1},
            {"optionText":"b","isCorrect":true},
            {"id":null,"optionText":"c"}]})").object());
        const QJsonArray items = contentPayload({options}, values).value(u"options"_s).toArray();
        QCOMPARE(items.size(), 3);
        // "isCorrect" is missing in the first item and is filled in as false by the same defaults
        // as at the top level. "order" counts from 0.
        QCOMPARE(items.at(0).toObject(), QJsonObject({{u"id"_s, 7}, {u"optionText"_s, u"a"_s}, {u"isCorrect"_s, false}, {u"order"_s, 0}}));
        QCOMPARE(items.at(1).toObject(), QJsonObject({{u"optionText"_s, u"b"_s}, {u"isCorrect"_s, true}, {u"order"_s, 1}}));
        // A null id is left out altogether, so the third item looks just like one that never had
        // an id.
        QVERIFY(!items.at(2).toObject().contains(u"id"_s));
        QCOMPARE(items.at(2).toObject().value(u"order"_s), QJsonValue(2));
        // On the wire each item reads "id", its fields in order, "order".
        QCOMPARE(orderedJsonText(contentPayloadMap({options}, values).toOrderedJson()),
                 QByteArray(R"({"options":[{"id":7,"optionText":"a","isCorrect":false,"order":0},)"
                            R"({"optionText":"b","isCorrect":true,"order":1},{"optionText":"c","isCorrect":false,"order":2}]})"));
        // No list at all is an empty list.
        QCOMPARE(contentPayload({options}, ValueMap()).value(u"options"_s), QJsonValue(QJsonArray()));
    }

    // Copying a handle doesn't copy the tree below it: edits through a handle show up in the page,
    // and deepCopy is the way to get an independent tree.
    void sharedTree()
    {
        ValueMap page = ValueMap::fromJson(QJsonDocument::fromJson(R"({"blocks":[{"title":"a"}],"meta":{"x":1}})").object());
        // Handles taken from the map write into the map's own nodes.
        ValueList blocks = *page.value(u"blocks"_s).list();
        // The list variable is a copy of the handle, yet the page must now count 2 blocks; with
        // plain value semantics it would still have 1.
        blocks.append(ContentValue(ValueMap()));
        page.value(u"meta"_s).map()->insert(u"y"_s, ContentValue(QJsonValue(2)));
        QCOMPARE(page.toJson().value(u"blocks"_s).toArray().size(), 2);
        QCOMPARE(page.toJson().value(u"meta"_s).toObject().value(u"y"_s), QJsonValue(2));
        // A deep copy is a tree of its own.
        ValueMap copy = page.deepCopy();
        // Removing a block from the copy leaves 1 there, while the page keeps its 2 and the two
        // trees no longer compare as equal.
        copy.value(u"blocks"_s).list()->removeAt(0);
        QCOMPARE(page.toJson().value(u"blocks"_s).toArray().size(), 2);
        QVERIFY(!copy.sameAs(page));
    }

    // A row count of -1 stands for a reply that must throw. A missing or null list counts as no
    // rows, but a list of the wrong type or with an element that is no object is an error.
    void contentRowsShapes_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<int>("rows");
        QTest::newRow("items null") << json(R"({"items":null})") << 0;
        QTest::newRow("no items") << json(R"({"totalCount":3})") << 0;
        QTest::newRow("null") << QJsonValue() << 0;
        QTest::newRow("empty list") << json("[]") << 0;
        // contentRows takes a bare list as well as an object with "items"; readListReply, tested
        // further down, refuses the bare list.
        QTest::newRow("bare list") << json(R"([{"id":1},{"id":2}])") << 2;
        QTest::newRow("items") << json(R"({"items":[{"id":1}]})") << 1;
        QTest::newRow("mixed items") << json(R"({"items":[{"id":1},2]})") << -1;
        QTest::newRow("items object") << json(R"({"items":{"id":1}})") << -1;
        QTest::newRow("text") << json(R"("x")") << -1;
    }

    void contentRowsShapes()
    {
        QFETCH(QJsonValue, reply);
        QFETCH(int, rows);
        if (rows >= 0) {
            QCOMPARE(contentRows(reply).size(), rows);
            return;
        }
        QVERIFY_THROWS_EXCEPTION(PortalFailure, contentRows(reply));
    }

    // Every paged list reads its reply here: a count is a whole number from 0 to 2^53 − 1,
    // anything else fails the load instead of reaching a cast (1e300 once showed a negative
    // count); only the registers may leave "items" out and only the record picker the count.
    void listReplies_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<ListItems>("items");
        QTest::addColumn<ListTotal>("count");
        QTest::addColumn<int>("rows"); // -1: the reply fails
        QTest::addColumn<qint64>("total");
        constexpr auto required = ListItems::Required;
        constexpr auto absentNone = ListItems::AbsentMeansNone;
        constexpr auto counted = ListTotal::Required;
        constexpr auto absentRows = ListTotal::AbsentMeansRows;
        // The total is what the server says, 21, and not the 2 rows on this page.
        QTest::newRow("rows and count") << json(R"({"items":[{"id":1},{"id":2}],"totalCount":21})") << required << counted << 2 << qint64(21);
        QTest::newRow("zero") << json(R"({"items":[],"totalCount":0})") << required << counted << 0 << qint64(0);
        // Minus zero compares equal to zero and 40.0 has no fractional part, so the check must go
        // by value and not by the way the number is written.
        QTest::newRow("minus zero") << json(R"({"items":[],"totalCount":-0.0})") << required << counted << 0 << qint64(0);
        QTest::newRow("whole written as fraction") << json(R"({"items":[],"totalCount":40.0})") << required << counted << 0 << qint64(40);
        QTest::newRow("largest count") << json(R"({"items":[],"totalCount":9007199254740991})") << required << counted << 0
                                       << qint64(9007199254740991);
        // The first refused count, one above the row before it. For the failing rows the last
        // column is just a filler, since listReplies returns before it compares totals.
        QTest::newRow("2^53") << json(R"({"items":[],"totalCount":9007199254740992})") << required << counted << -1 << qint64(0);
        QTest::newRow("past 2^53") << json(R"({"items":[],"totalCount":9007199254740993})") << required << counted << -1 << qint64(0);
        QTest::newRow("1e300") << json(R"({"items":[],"totalCount":1e300})") << required << counted << -1 << qint64(0);
        QTest::newRow("-1e300") << json(R"({"items":[],"totalCount":-1e300})") << required << counted << -1 << qint64(0);
        QTest::newRow("negative") << json(R"({"items":[],"totalCount":-1})") << required << counted << -1 << qint64(0);
        QTest::newRow("fraction") << json(R"({"items":[],"totalCount":20.5})") << required << counted << -1 << qint64(0);
        QTest::newRow("count as text") << json(R"({"items":[],"totalCount":"3"})") << required << counted << -1 << qint64(0);
        QTest::newRow("count true") << json(R"({"items":[],"totalCount":true})") << required << counted << -1 << qint64(0);
        // A null count is present, not absent: even the mode that falls back to the number of rows
        // refuses it. The same holds for -3 a few rows below.
        QTest::newRow("count null") << json(R"({"items":[],"totalCount":null})") << required << absentRows << -1 << qint64(0);
        QTest::newRow("no count") << json(R"({"items":[{"id":1}]})") << required << counted << -1 << qint64(0);
        QTest::newRow("no count, rows counted") << json(R"({"items":[{"id":1},{"id":2}]})") << required << absentRows << 2 << qint64(2);
        QTest::newRow("bad count, rows counted") << json(R"({"items":[{"id":1}],"totalCount":-3})") << required << absentRows << -1
                                                 << qint64(0);
        QTest::newRow("no items") << json(R"({"totalCount":0})") << required << counted << -1 << qint64(0);
        // No rows but a total of 4: leaving "items" out doesn't reset the count.
        QTest::newRow("no items, none") << json(R"({"totalCount":4})") << absentNone << counted << 0 << qint64(4);
        QTest::newRow("items null, none") << json(R"({"items":null,"totalCount":0})") << absentNone << counted << 0 << qint64(0);
        // The lenient mode forgives a missing or null "items" only; an object in its place still
        // fails.
        QTest::newRow("items object, none") << json(R"({"items":{"id":1},"totalCount":1})") << absentNone << counted << -1 << qint64(0);
        QTest::newRow("items a number") << json(R"({"items":1,"totalCount":1})") << required << counted << -1 << qint64(0);
        QTest::newRow("element no object") << json(R"({"items":[{"id":1},2],"totalCount":2})") << required << counted << -1 << qint64(0);
        QTest::newRow("bare list") << json(R"([{"id":1}])") << required << absentRows << -1 << qint64(0);
        // Both lenient modes together don't save a null reply, whereas contentRows reads the same
        // null as no rows.
        QTest::newRow("null") << QJsonValue() << absentNone << absentRows << -1 << qint64(0);
    }

    void listReplies()
    {
        QFETCH(QJsonValue, reply);
        QFETCH(ListItems, items);
        QFETCH(ListTotal, count);
        QFETCH(int, rows);
        QFETCH(qint64, total);
        if (rows < 0) {
            try {
                readListReply(reply, items, count);
                // Reached only when readListReply returns instead of throwing, so a wrongly
                // accepted reply can't slip past the catch below.
                QFAIL("the reply was read");
            } catch (const PortalFailure &failure) {
                QCOMPARE(failure.userMessage(), invalidReplyText());
            }
            return;
        }
        const ListPage page = readListReply(reply, items, count);
        QCOMPARE(page.rows.size(), rows);
        // Compares row by row, so the rows must keep the order and the content of the reply and
        // not just their number. Without "items" the page is empty and the loop doesn't run.
        for (qsizetype i = 0; i < page.rows.size(); ++i)
            QCOMPARE(QJsonValue(page.rows.at(i)), reply.toObject().value(u"items"_s).toArray().at(i));
        QCOMPARE(page.total, total);
    }

    // One rule for every pager: a next page while page × page size lies below the total.
    void nextPageRule_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("next");
        // Page 1 × 20 is 20, which isn't below 20, so a full last page offers no next one; with a
        // total of 21 in the next row it does.
        QTest::newRow("20 of 20") << 1 << 20 << qint64(20) << false;
        QTest::newRow("20 of 21") << 1 << 20 << qint64(21) << true;
        QTest::newRow("page 2 of 21") << 2 << 20 << qint64(21) << false;
        QTest::newRow("ten a page, 10") << 1 << 10 << qint64(10) << false;
        QTest::newRow("ten a page, 11") << 1 << 10 << qint64(11) << true;
        QTest::newRow("empty") << 1 << 20 << qint64(0) << false;
        // With a page size of 1 the same rule serves a pager that knows its number of pages: 3 × 1
        // isn't below 3, but 2 × 1 is.
        QTest::newRow("pages counted: 3 of 3") << 3 << 1 << qint64(3) << false;
        QTest::newRow("pages counted: 2 of 3") << 2 << 1 << qint64(3) << true;
        // Multiplied in 32 bits the product wraps to 1 and a next page would show.
        QTest::newRow("no overflow") << INT_MAX << INT_MAX << largestListCount << false;
        QTest::newRow("largest count, not last") << INT_MAX << 1 << largestListCount << true;
    }

    void nextPageRule()
    {
        QFETCH(int, page);
        QFETCH(int, pageSize);
        QFETCH(qint64, total);
        QFETCH(bool, next);
        QCOMPARE(listHasNext(page, pageSize, total), next);
    }

    // Routes are matched exactly: a trailing slash or a capital letter finds nothing, which the
    // empty list text stands for.
    void resourceLookup_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("list"); // the action of its list
        QTest::newRow("slider") << u"/panel/content/slider"_s << admin_console::endpoints::slides.actionText();
        QTest::newRow("codes") << u"/panel/base-info/country-calling-codes"_s << admin_console::endpoints::callingCodes.actionText();
        QTest::newRow("trailing slash") << u"/panel/content/slider/"_s << QString();
        QTest::newRow("letter case") << u"/panel/content/Slider"_s << QString();
    }

    void resourceLookup()
    {
        QFETCH(QString, route);
        QFETCH(QString, list);
        const ContentResource *resource = contentResource(route);
        // contentResource returns a null pointer for an unknown route, so the pointer is tested
        // before its list endpoint is read.
        QCOMPARE(resource ? resource->list->actionText() : QString(), list);
    }

    // Pins down parts of the table that other code could rely on by position or by absence. A
    // resource added or removed changes the count of 7 here.
    void resourceTable()
    {
        QCOMPARE(contentResources().size(), 7);
        const ContentResource *comments = contentResource(u"/panel/content/comment"_s);
        // Comments have a list and nothing more: no fields, 0 for both permissions checked here,
        // and null for the other endpoints. Code that uses those endpoints must check for null
        // first.
        QVERIFY(comments->fields.isEmpty());
        QCOMPARE(comments->createPermission, 0);
        QCOMPARE(comments->deletePermission, 0);
        QVERIFY(!comments->record && !comments->create && !comments->update && !comments->remove);
        // Calling codes are deleted by their id in the query.
        QCOMPARE(contentResource(u"/panel/base-info/country-calling-codes"_s)->remove->method(), Endpoint::Method::Delete);
        const ContentResource *pages = contentResource(u"/panel/content/page"_s);
        // The blocks are found as the last field of a page, and the platforms below as the fifth
        // field of a survey, so reordering either field list breaks these checks.
        const ContentField &blocks = pages->fields.last();
        QCOMPARE(blocks.kind, u"collection"_s);
        QCOMPARE(blocks.fields.size(), 5);
        QCOMPARE(blocks.fields.at(1).maxLength, 100000);
        const ContentField &platforms = contentResource(u"/panel/content/survey"_s)->fields.at(4);
        // The default has to be a value the picker offers; here it is that of the first choice, 3.
        QCOMPARE(platforms.choices.first().first, 3);
        QCOMPARE(platforms.defaultValue, QJsonValue(3));
    }
};

// The class is defined in a .cpp file, so the output of moc has to be included after it, as the
// next line does; without it the meta-object code that Q_OBJECT declares would be missing at link
// time.
KORVATH_TEST_GUILESS_MAIN(ContentKitTest)
#include "content_kit_test.moc"
