// The site settings, bot webhook, release and installation pages: the rules without a screen
// here (the payload a settings form sends, secret blanking, the webhook facts, release drafts
// and rows, the installation report), the pages against the stand-in in the other files of
// this program.
#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "admin_console/admin_routes.h"
#include "core/kit/text_scale.h"
#include "core/net/portal_failure.h"
#include "core/text/ordered_json.h"
#include "system_admin/admin_installations.h"
#include "system_admin/admin_setting.h"
#include "system_admin/setting_payload.h"
#include "system_admin/settings_rows.h"

#include "ordered_values.h"

#include "escape_guard.h"
#include "own_home.h"
#include "settings_fixture.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;

namespace {

// Builds a form field whose label repeats its key, which keeps the tables below short. The nested
// list matters for the object and collection kinds, whose members are fields themselves.
ContentField field(const QString &key, const QString &kind, QList<ContentField> nested = {})
{
    ContentField made{.key = key, .label = key, .kind = kind};
    made.fields = std::move(nested);
    return made;
}

} // namespace

// Qt runs a test once per row of the table filled by the slot of the same name with _data at its
// end. A column added there and the QFETCH that reads it must agree in name and type, or the row
// stops with an error. Expected bodies are compared as bytes, so the order of keys counts as much
// as their values.
class SettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Values and bodies are both JSON texts: the first is parsed into the map a form would hold,
    // the second is the exact body expected from it.
    void payload_data()
    {
        QTest::addColumn<QList<ContentField>>("fields");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QByteArray>("body");
        // The value has two keys without a field, "id" at the top and "d" inside "b". Both must
        // go, which shows that the field list filters nested objects as well as the outermost one.
        const QList<ContentField> textAndObject{field(u"a"_s, u"text"_s),
                                                field(u"b"_s, u"object"_s, {field(u"c"_s, u"number"_s)})};
        QTest::newRow("only the fields, nested too")
            << textAndObject << uR"({"a":"t","b":{"c":1,"d":2},"id":7})"_s << QByteArray(R"({"a":"t","b":{"c":1}})");
        // The map holds "a" first and the fields list "z" first; the body begins with "z". The
        // order comes from the field list, so reordering a form's fields reorders what is sent.
        QTest::newRow("field order, not the map's")
            << QList<ContentField>{field(u"z"_s, u"bool"_s), field(u"a"_s, u"text"_s)}
            << uR"({"a":"t","z":true})"_s << QByteArray(R"({"z":true,"a":"t"})");
        // Here "a" has a field but no value, so no key is made up for it, while the null of "n" is
        // a value and is sent. Absent and null must stay apart.
        QTest::newRow("absent key left out, null kept")
            << QList<ContentField>{field(u"a"_s, u"text"_s), field(u"n"_s, u"text"_s)} << uR"({"n":null})"_s
            << QByteArray(R"({"n":null})");
        // The item fields are name, then rank. The first item arrives as rank, name, id and leaves
        // as name, rank; the second has no rank and gets none, so the rules for absent keys and
        // order hold inside items too.
        const QList<ContentField> collection{
            field(u"items"_s, u"collection"_s, {field(u"name"_s, u"text"_s), field(u"rank"_s, u"number"_s)})};
        QTest::newRow("collection of two maps in order")
            << collection << uR"({"items":[{"rank":2,"name":"x","id":5},{"name":"y"}]})"_s
            << QByteArray(R"({"items":[{"name":"x","rank":2},{"name":"y"}]})");
        QTest::newRow("empty collection") << collection << uR"({"items":[]})"_s << QByteArray(R"({"items":[]})");
        // "unitLabel" is in the map but has no field of its own, so it is dropped like an unknown
        // key, and the choice goes out as the number 3.
        QTest::newRow("a companion label is not sent")
            << QList<ContentField>{field(u"unit"_s, u"choice"_s)} << uR"({"unit":3,"unitLabel":"x"})"_s
            << QByteArray(R"({"unit":3})");
        QTest::newRow("lists of texts copied")
            << QList<ContentField>{field(u"tags"_s, u"lines"_s)} << uR"({"tags":["a","b"]})"_s
            << QByteArray(R"({"tags":["a","b"]})");
    }

    // Checks the body and also that building it leaves the map as it was, since the caller's
    // values must survive the call with the keys that the body leaves out.
    void payload()
    {
        QFETCH(QList<ContentField>, fields);
        QFETCH(QString, values);
        QFETCH(QByteArray, body);
        const ValueMap map = test::orderedValueMap(values.toUtf8());
        // The text is taken before the call, because a comparison made only afterwards could not
        // show a change.
        const QByteArray before = orderedJsonText(map.toOrderedJson());
        QCOMPARE(orderedJsonText(settingPayload(fields, map)), body);
        QCOMPARE(orderedJsonText(map.toOrderedJson()), before);
    }

    // Shapes that cannot be sent: a field of kind object needs a map, and a collection needs a
    // list of maps. Null is refused for both, although payload_data lets a text field keep its
    // null.
    void malformedPayload_data()
    {
        QTest::addColumn<QList<ContentField>>("fields");
        QTest::addColumn<QString>("values");
        const QList<ContentField> object{field(u"b"_s, u"object"_s, {field(u"c"_s, u"text"_s)})};
        const QList<ContentField> collection{field(u"items"_s, u"collection"_s, {field(u"c"_s, u"text"_s)})};
        QTest::newRow("object null") << object << uR"({"b":null})"_s;
        QTest::newRow("object a list") << object << uR"({"b":[1]})"_s;
        QTest::newRow("object a text") << object << uR"({"b":"x"})"_s;
        QTest::newRow("collection null") << collection << uR"({"items":null})"_s;
        QTest::newRow("collection an object") << collection << uR"({"items":{"c":"x"}})"_s;
        // One sound item does not rescue the list: the 3 beside it makes the whole payload fail,
        // where skipping it would quietly send a shorter collection.
        QTest::newRow("collection item not a map") << collection << uR"({"items":[{"c":"x"},3]})"_s;
        // The field list called object becomes the nested fields of "o", so the outer value is a
        // proper map and the fault lies one level down, at "b" with its 7. The check has to follow
        // the nesting.
        QTest::newRow("nested deeper")
            << QList<ContentField>{field(u"o"_s, u"object"_s, object)} << uR"({"o":{"b":7}})"_s;
    }

    // The refusal is an exception, not an empty body, so a caller cannot mistake it for a payload
    // with nothing in it.
    void malformedPayload()
    {
        QFETCH(QList<ContentField>, fields);
        QFETCH(QString, values);
        const ValueMap map = test::orderedValueMap(values.toUtf8());
        try {
            settingPayload(fields, map);
            // Reached only when settingPayload returned normally. Without this line a row that
            // threw nothing would pass.
            QFAIL("a malformed value was sent");
        } catch (const PortalFailure &failure) {
            QCOMPARE(failure.userMessage(), u"پاسخ سرور معتبر نیست."_s);
            // Building a body sends nothing by itself, so the failure must not suggest that a save
            // may have gone through or that the user has to sign in again.
            QVERIFY(!failure.outcomeUnknown());
            QVERIFY(!failure.sessionEnded());
        }
    }

    void sectionTable()
    {
        // The route table names the section of a route; each section is found here by that key,
        // in the table's order.
        const QStringList order{u"smtp"_s,   u"sms"_s,           u"authentication"_s, u"participation"_s,
                                u"socialAuthentication"_s,      u"system"_s,         u"sportsProvider"_s,
                                u"passwordPolicy"_s,            u"webPush"_s,        u"site"_s,
                                u"bots"_s};
        QStringList keys;
        // The loop variable is a reference on purpose: the address taken below must be that of the
        // table's own entry, and a copy would have another one.
        for (const AdminSetting &setting : adminSettings()) {
            keys.append(setting.section);
            // Goes both ways round: from the entry's route back to its key, and from its key back
            // to the entry. Two entries sharing a key or a route would break one of the two
            // checks.
            QVERIFY(adminSetting(setting.route()) == setting.section);
            QVERIFY(adminSettingOf(setting.section) == &setting);
        }
        // Comparing whole lists catches a section that is missing, added or moved, which the
        // checks inside the loop would let pass.
        QCOMPARE(keys, order);
        QCOMPARE(adminSettingOf(u"smtp"_s)->route(), u"/panel/settings/application-settings/smtp"_s);
        QCOMPARE(adminSettingOf(u"bots"_s)->route(), u"/panel/settings/bot-settings"_s);
        QCOMPARE(adminSettingOf(u"site"_s)->route(), u"/panel/settings/site-information-settings"_s);
        // Bots and site have routes outside the application-settings group, so their keys placed
        // under that prefix must match nothing. A lookup that only took the last part of the path
        // would fail here.
        QVERIFY(!adminSetting(u"/panel/settings/application-settings/bots"_s));
        QVERIFY(!adminSetting(u"/panel/settings/application-settings/site"_s));
        QVERIFY(!adminSettingOf(u"other"_s));
    }

    // Where each section is read and written, as the server answers them: a section without a
    // read of its own comes from the section read by its key.
    void sectionEndpoints_data()
    {
        // An empty read text means the section has no read endpoint of its own. The site section
        // is the one saved with POST; the other rows expect PUT.
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("save");
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("smtp") << u"smtp"_s << QString() << u"Setting/UpdateSmtp"_s << QByteArray("PUT");
        QTest::newRow("sms") << u"sms"_s << QString() << u"Setting/UpdateSms"_s << QByteArray("PUT");
        QTest::newRow("authentication") << u"authentication"_s << QString() << u"Setting/UpdateAuthentication"_s
                                        << QByteArray("PUT");
        QTest::newRow("participation") << u"participation"_s << QString() << u"Setting/UpdateParticipation"_s
                                       << QByteArray("PUT");
        QTest::newRow("socialAuthentication") << u"socialAuthentication"_s << QString()
                                              << u"Setting/UpdateSocialAuthentication"_s << QByteArray("PUT");
        QTest::newRow("system") << u"system"_s << QString() << u"Setting/UpdateSystem"_s << QByteArray("PUT");
        QTest::newRow("sportsProvider") << u"sportsProvider"_s << u"Setting/GetSportsProvider"_s
                                        << u"Setting/UpdateSportsProvider"_s << QByteArray("PUT");
        QTest::newRow("passwordPolicy") << u"passwordPolicy"_s << u"PasswordSecurity/GetPolicy"_s
                                        << u"PasswordSecurity/UpdatePolicy"_s << QByteArray("PUT");
        QTest::newRow("webPush") << u"webPush"_s << u"Setting/GetWebPush"_s << u"Setting/UpdateWebPush"_s
                                 << QByteArray("PUT");
        QTest::newRow("site posts") << u"site"_s << u"SiteInformation/Get"_s << u"SiteInformation/Update"_s
                                    << QByteArray("POST");
        QTest::newRow("bots") << u"bots"_s << u"Setting/GetBots"_s << u"Setting/UpdateBots"_s << QByteArray("PUT");
    }

    void sectionEndpoints()
    {
        QFETCH(QString, section);
        QFETCH(QString, read);
        QFETCH(QString, save);
        QFETCH(QByteArray, method);
        const AdminSetting *setting = adminSettingOf(section);
        // Stops the row on an unknown key before the pointer is used below.
        QVERIFY(setting);
        // A missing read becomes an empty text, which matches the QString() in the table, so one
        // comparison covers sections with a read and sections without.
        QCOMPARE(setting->read ? setting->read->actionText() : QString(), read);
        if (setting->read) {
            QCOMPARE(setting->read->method(), Endpoint::Method::Get);
            QCOMPARE(setting->read->session(), Endpoint::Session::Required);
        }
        QCOMPARE(setting->save.actionText(), save);
        QCOMPARE(setting->save.verb(), method);
        QCOMPARE(setting->save.session(), Endpoint::Session::Required);
        // A save must not count as a read, whatever its verb; this matters most for the site
        // section, whose POST does not settle the question by itself.
        QVERIFY(!setting->save.reads());
    }

    void secretsBlanked()
    {
        // Whatever the reply held, a secret is never kept: at the top, in objects and in every
        // bot of the list; an absent one becomes empty too.
        const AdminSetting &social = *adminSettingOf(u"socialAuthentication"_s);
        // Four shapes of one section: a secret with a value, an object without its secret, a null
        // in place of an object, and a secret that holds an object instead of a text.
        ValueMap values = test::orderedValueMap(R"({"yahoo":{"enabled":true,"clientId":"y","clientSecret":"s3cret"},
                                         "google":{"clientId":"g"},"facebook":null,
                                         "apple":{"privateKey":{"nested":1},"teamId":"t"}})");
        blankSettingSecrets(social.fields, values);
        // In "google" the missing clientSecret is added at the end. "facebook" stays null and is
        // not turned into an object to hold a blank. The object under privateKey is replaced whole
        // by an empty text, while teamId, which is no secret, keeps its value.
        QCOMPARE(orderedJsonText(values.toOrderedJson()),
                 QByteArray(R"({"yahoo":{"enabled":true,"clientId":"y","clientSecret":""},"google":{"clientId":"g","clientSecret":""},)"
                            R"("facebook":null,"apple":{"privateKey":"","teamId":"t"}})"));
        const AdminSetting &bots = *adminSettingOf(u"bots"_s);
        // The 7 among the bots is passed over and kept in place. Blanking tolerates a malformed
        // item that settingPayload would refuse, and still reaches the bot after it, which had
        // neither secret and gets both as empty texts.
        ValueMap botValues = test::orderedValueMap(R"({"bots":[{"key":"a","token":"t1","webhookSecret":"w1"},7,{"key":"b"}],"config":"x"})");
        blankSettingSecrets(bots.fields, botValues);
        QCOMPARE(orderedJsonText(botValues.toOrderedJson()),
                 QByteArray(R"({"bots":[{"key":"a","token":"","webhookSecret":""},7,{"key":"b","token":"","webhookSecret":""}],"config":"x"})"));
        ValueMap smtp = test::orderedValueMap(R"({"password":"s3cret","host":"h"})");
        blankSettingSecrets(adminSettingOf(u"smtp"_s)->fields, smtp);
        QCOMPARE(smtp.value(u"password"_s).scalar(), QJsonValue(u""_s));
        QCOMPARE(smtp.value(u"host"_s).scalar(), QJsonValue(u"h"_s));
    }

    // Only objects whose key is a text count, in the order of the list: the 5, the object without
    // a key and the bare 3 are skipped, which leaves "a" and "b". A "bots" that is not a list, or
    // is absent, gives an empty list and no failure.
    void botKeys()
    {
        const QJsonObject section = QJsonDocument::fromJson(R"({"bots":[{"key":"a"},{"key":5},{},3,{"key":"b"}]})").object();
        QCOMPARE(settingBotKeys(section), QStringList({u"a"_s, u"b"_s}));
        QCOMPARE(settingBotKeys(QJsonObject{{u"bots"_s, u"x"_s}}), QStringList());
        QCOMPARE(settingBotKeys(QJsonObject()), QStringList());
    }

    // The four texts stand for platform, webhook, target and secret, in that order. The pending
    // count is apart because it can be missing altogether, which the table writes as "none".
    void webhookFactTexts_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("pending");
        const QString none = u"none"_s;
        // 12500 is shown with Persian digits and a separator, as ۱۲,۵۰۰.
        QTest::newRow("all true, a count")
            << QByteArray(R"({"platform":"telegram","isConfigured":true,"matchesTarget":true,"hasWebhookSecret":true,"provider":{"pendingUpdateCount":12500}})")
            << QStringList{u"telegram"_s, u"ثبت شده"_s, u"مطابق سامانه"_s, u"ذخیره شده"_s} << u"۱۲,۵۰۰"_s;
        // Only the JSON value true counts as true. "true", 1 and "yes" read as false, so a reply
        // of the wrong type shows the cautious text, never the reassuring one.
        QTest::newRow("a text true and a 1 are not true")
            << QByteArray(R"({"isConfigured":"true","matchesTarget":1,"hasWebhookSecret":"yes","provider":{}})")
            << QStringList{u"—"_s, u"ثبت نشده"_s, u"نیازمند بررسی"_s, u"ثبت نشده"_s} << u"۰"_s;
        // The provider is an object, so there is a count to show, and null reads as zero. Compare
        // the next row, where the provider is a list and there is no count at all.
        QTest::newRow("a null count") << QByteArray(R"({"isConfigured":1,"provider":{"pendingUpdateCount":null}})")
                                      << QStringList{u"—"_s, u"ثبت نشده"_s, u"نیازمند بررسی"_s, u"ثبت نشده"_s} << u"۰"_s;
        // A platform that is a number is shown as it came, as "7", without Persian digits.
        QTest::newRow("no provider") << QByteArray(R"({"platform":7,"provider":[1]})")
                                     << QStringList{u"7"_s, u"ثبت نشده"_s, u"نیازمند بررسی"_s, u"ثبت نشده"_s} << none;
    }

    void webhookFactTexts()
    {
        QFETCH(QByteArray, status);
        QFETCH(QStringList, texts);
        QFETCH(QString, pending);
        const WebhookFacts facts = webhookFacts(QJsonDocument::fromJson(status).object());
        QCOMPARE(QStringList({facts.platform, facts.webhook, facts.target, facts.secret}), texts);
        QCOMPARE(facts.pending.value_or(u"none"_s), pending);
    }

    // An empty body means the draft is refused; the last column then has no meaning and is not
    // compared. A draft that is accepted may still carry notOffered, which is a warning and does
    // not stop it.
    void releaseDrafts_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("notOffered");
        const QString digest = QString(64, u'a');
        // The draft is put together as text, not as a JSON object, so that rows can spoil it in
        // ways an object could not hold. Extra members go in before the closing brace and have to
        // bring their own leading comma.
        const auto draft = [&digest](const QString &members) {
            return u"{\"build\":42,\"version\":\"1.2.3\",\"bytes\":5242880,\"sha256\":\"%1\",\"notes\":\"n\"%2}"_s.arg(digest, members);
        };
        // The agreed order puts the platform first, although the draft has none or has it at the
        // end. The remaining keys follow as the draft lists them.
        const QByteArray android = "{\"platform\":\"android\",\"build\":42,\"version\":\"1.2.3\",\"bytes\":5242880,\"sha256\":\""
            + digest.toLatin1() + "\",\"notes\":\"n\"}";
        QTest::newRow("no platform is android, in the agreed order") << draft(QString()) << android << false;
        QTest::newRow("null platform") << draft(u",\"platform\":null"_s) << android << false;
        QTest::newRow("windows, other keys dropped")
            << draft(u",\"platform\":\"windows\",\"url\":\"x\""_s)
            << QByteArray(android).replace("android", "windows") << false;
        QTest::newRow("ios") << draft(u",\"platform\":\"ios\""_s) << QByteArray() << false;
        QTest::newRow("build as text") << draft(QString()).replace(u"42"_s, u"\"42\""_s) << QByteArray() << false;
        QTest::newRow("fractional build") << draft(QString()).replace(u"42"_s, u"42.5"_s) << QByteArray() << false;
        QTest::newRow("no bytes") << draft(QString()).replace(u"5242880"_s, u"0"_s) << QByteArray() << false;
        // The digest has to be 64 lower-case hexadecimal digits: the capital is refused, not
        // converted, and the next row, with 63 digits, is refused for its length.
        QTest::newRow("upper-case digest") << draft(QString()).replace(digest, QString(64, u'A')) << QByteArray() << false;
        QTest::newRow("short digest") << draft(QString()).replace(digest, QString(63, u'a')) << QByteArray() << false;
        // The doubled backslash leaves an escape in the JSON text, so the parsed digest ends in a
        // real line break. A pattern whose end anchor also matches before a final line break would
        // let it through.
        QTest::newRow("line-ended digest") << draft(QString()).replace(digest, digest + u"\\n"_s) << QByteArray() << false;
        QTest::newRow("notes not a text") << draft(QString()).replace(u"\"n\""_s, u"3"_s) << QByteArray() << false;
        // Notes must be a text, yet an empty one is accepted: the body keeps it and the warning is
        // set.
        QTest::newRow("empty notes go, with the warning")
            << draft(QString()).replace(u"\"n\""_s, u"\"\""_s) << QByteArray(android).replace("\"n\"", "\"\"") << true;
        // A version of two parts, 1.2, is sent unchanged but with the warning.
        QTest::newRow("a version the update check passes over")
            << draft(QString()).replace(u"1.2.3"_s, u"1.2"_s) << QByteArray(android).replace("1.2.3", "1.2") << true;
        QTest::newRow("not JSON") << u"{\"build\":"_s << QByteArray() << false;
        QTest::newRow("not an object") << u"[1]"_s << QByteArray() << false;
        QString padded = draft(QString());
        // Spaces after the closing brace change nothing in the JSON, so the draft reaches the
        // limit exactly and still gives the usual body. One more space in the row after it is
        // refused for length alone.
        padded.append(QString(releaseDraftLimit - padded.size(), u' '));
        QTest::newRow("12,000 characters") << padded << android << false;
        QTest::newRow("12,001 characters") << QString(padded + u" "_s) << QByteArray() << false;
        // Gives an object whose "a" holds lists nested to the given depth; the text is twice the
        // depth plus six characters long.
        const auto nested = [](int depth) -> QString {
            return u"{\"a\":"_s + QString(u"["_s).repeated(depth) + QString(u"]"_s).repeated(depth) + u"}"_s;
        };
        // At 20,006 characters this one is already over the length limit.
        QTest::newRow("10,000 deep") << nested(10000) << QByteArray() << false;
        // At 10,006 characters this one is under the limit, so it gets past the length check.
        // Nesting this deep must end in a refusal, not in a crash of the parser.
        QTest::newRow("5,000 deep, within the length") << nested(5000) << QByteArray() << false;
    }

    void releaseDrafts()
    {
        QFETCH(QString, draft);
        QFETCH(QByteArray, body);
        QFETCH(bool, notOffered);
        const std::optional<ReleaseDraft> read = readReleaseDraft(draft);
        // A refused draft becomes an empty array, which matches the empty bodies of the table.
        QCOMPARE(read ? orderedJsonText(read->body) : QByteArray(), body);
        if (read)
            QCOMPARE(read->notOffered, notOffered);
    }

    // The texts are platform name, version with build, size and state. The last column is the body
    // that would switch the release to the opposite state.
    void releaseTexts_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QByteArray>("enable");
        QTest::newRow("windows, enabled, 5 MiB")
            << QByteArray(R"({"platform":"windows","version":"1.0.59","build":60,"enabled":true,"bytes":5242880})")
            << QStringList{u"ویندوز"_s, u"\u2066۱.۰.۵۹ / ۶۰\u2069"_s, u"۵.۰ مگابایت"_s, u"on"_s}
            << QByteArray(R"({"build":60,"enabled":false,"platform":"windows"})");
        // The text "true" does not count as enabled, so the state is off and the body asks for
        // true. A missing platform is shown as Android and is sent as "android" too.
        QTest::newRow("enabled as a text, no size, no platform")
            << QByteArray(R"({"version":"2.0.0","build":7,"enabled":"true"})")
            << QStringList{u"اندروید"_s, u"\u2066۲.۰.۰ / ۷\u2069"_s, u"۰.۰ مگابایت"_s, u"off"_s}
            << QByteArray(R"({"build":7,"enabled":true,"platform":"android"})");
        // Display and body differ here: the name falls back to Android, but the body keeps "ios",
        // the value the row came with. The absent version leaves nothing before the slash, and
        // 1572864 bytes give 1.5.
        QTest::newRow("other platform reads android")
            << QByteArray(R"({"platform":"ios","build":1,"bytes":1572864})")
            << QStringList{u"اندروید"_s, u"\u2066 / ۱\u2069"_s, u"۱.۵ مگابایت"_s, u"off"_s}
            << QByteArray(R"({"build":1,"enabled":true,"platform":"ios"})");
        // "v12" keeps its Latin digits because it is not a plain dotted number, while the build
        // beside it, also 12, is written in Persian digits.
        QTest::newRow("a version that is code keeps its digits")
            << QByteArray(R"({"platform":"windows","version":"v12","build":12,"enabled":true})")
            << QStringList{u"ویندوز"_s, u"\u2066v12 / ۱۲\u2069"_s, u"۰.۰ مگابایت"_s, u"on"_s}
            << QByteArray(R"({"build":12,"enabled":false,"platform":"windows"})");
    }

    void releaseTexts()
    {
        QFETCH(QByteArray, row);
        QFETCH(QStringList, texts);
        QFETCH(QByteArray, enable);
        const QJsonObject release = QJsonDocument::fromJson(row).object();
        const bool enabled = releaseEnabled(release);
        QCOMPARE(QStringList({releasePlatformName(release.value(u"platform"_s)), releaseVersionText(release),
                              releaseSizeText(release), enabled ? u"on"_s : u"off"_s}),
                 texts);
        // Passing the negated state makes this the body of the switch as a user would press it.
        QCOMPARE(orderedJsonText(releaseActivation(release, !enabled)), enable);
    }

    // Items that are not objects are dropped, so two of the four remain. A reply that is not a
    // list at all is a failure, and so is the text "[]", which only looks like one.
    void releaseRowsRead()
    {
        QCOMPARE(releaseRows(QJsonDocument::fromJson(R"([{"build":1},2,"x",{"build":3}])").array()).size(), 2);
        for (const QJsonValue &reply : {QJsonValue(QJsonObject()), QJsonValue(), QJsonValue(u"[]"_s)}) {
            try {
                releaseRows(reply);
                QFAIL("a list was read from something else");
            } catch (const PortalFailure &failure) {
                QCOMPARE(failure.userMessage(), u"پاسخ سرور معتبر نیست."_s);
            }
        }
    }

    void installationNames_data()
    {
        QTest::addColumn<QJsonValue>("platform");
        QTest::addColumn<QString>("name");
        QTest::newRow("android") << QJsonValue(u"android"_s) << u"اندروید"_s;
        QTest::newRow("windows") << QJsonValue(u"windows"_s) << u"ویندوز"_s;
        QTest::newRow("ios") << QJsonValue(u"ios"_s) << u"آیفون"_s;
        QTest::newRow("macos") << QJsonValue(u"macos"_s) << u"مک"_s;
        QTest::newRow("linux") << QJsonValue(u"linux"_s) << u"لینوکس"_s;
        // Names are matched with their case, so "Android" falls under the name for others. That
        // differs from releasePlatformName, which reads an unknown platform as Android.
        QTest::newRow("capitalised") << QJsonValue(u"Android"_s) << u"سایر"_s;
        QTest::newRow("missing") << QJsonValue() << u"سایر"_s;
    }

    void installationNames()
    {
        QFETCH(QJsonValue, platform);
        QFETCH(QString, name);
        QCOMPARE(installationPlatform(platform), name);
    }

    // Lists are written as label=value texts, and "absent" stands for a list that the report
    // leaves out. A list left with no usable rows counts as absent as well.
    void installationReports_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("counts");
        QTest::addColumn<QStringList>("platforms");
        QTest::addColumn<QStringList>("versions");
        QTest::addColumn<QStringList>("days");
        const QStringList zero(4, u"۰"_s);
        const QStringList absent{u"absent"_s};
        QTest::newRow("empty report") << QByteArray("{}") << zero << absent << absent << absent;
        // The total is the first of the four counts; the other three have no value in the reply
        // and read as zero.
        QTest::newRow("lists that are not lists are absent")
            << QByteArray(R"({"platforms":{"a":1},"versions":"x","newByDay":3,"total":12500})")
            << QStringList{u"۱۲,۵۰۰"_s, u"۰"_s, u"۰"_s, u"۰"_s} << absent << absent << absent;
        QTest::newRow("lists of non-objects are absent")
            << QByteArray(R"({"platforms":[1,"x"],"versions":[null],"newByDay":[[]]})") << zero << absent << absent << absent;
        QTest::newRow("empty lists are absent") << QByteArray(R"({"platforms":[],"versions":[],"newByDay":[]})") << zero
                                                << absent << absent << absent;
        // The 7 and the "x" are skipped, and a missing count reads as zero. Days need a readable
        // date: "not a date" is dropped in spite of its count of 9, and so is the row without a
        // date. 2024-03-20 is 1 Farvardin 1403, and a date with a time part is still read as its
        // day.
        QTest::newRow("rows, non-objects skipped")
            << QByteArray(R"({"platforms":[{"platform":"Android","count":3},7,{"platform":"windows"}],)"
                          R"("versions":[{"platform":"windows","version":"2.10.3","build":45,"count":1200},"x",{"platform":"ios"}],)"
                          R"("newByDay":[{"date":"2024-03-20","count":2},{"date":"not a date","count":9},{"count":1},)"
                          R"({"date":"2024-03-21T10:00:00Z"}]})")
            << zero << QStringList{u"سایر=۳ نصب"_s, u"ویندوز=۰ نصب"_s}
            << QStringList{u"ویندوز\u2028نسخهٔ \u2066۲.۱۰.۳\u2069 · ساخت ۴۵=۱,۲۰۰ نصب"_s, u"آیفون\u2028نسخهٔ \u2066\u2069 · ساخت =۰ نصب"_s}
            << QStringList{u"۱ فروردین ۱۴۰۳=۲ نصب"_s, u"۲ فروردین ۱۴۰۳=۰ نصب"_s};
    }

    void installationReports()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, counts);
        QFETCH(QStringList, platforms);
        QFETCH(QStringList, versions);
        QFETCH(QStringList, days);
        const InstallationReport report = installationReport(QJsonDocument::fromJson(reply).object());
        QCOMPARE(QStringList(report.counts.begin(), report.counts.end()), counts);
        // An absent list and an empty one give different texts here, so a report holding an empty
        // list would fail the rows that expect "absent".
        const auto texts = [](const std::optional<QList<InstallationFact>> &facts) {
            if (!facts)
                return QStringList{u"absent"_s};
            QStringList shown;
            for (const InstallationFact &fact : *facts)
                shown.append(fact.label + u"="_s + fact.value);
            return shown;
        };
        QCOMPARE(texts(report.platforms), platforms);
        QCOMPARE(texts(report.versions), versions);
        QCOMPARE(texts(report.days), days);
    }

    // The limits lie between neighbouring rows: at normal text size two columns need a width of
    // 340, and at a text scale of 1.5 there is one column even at 428, while 1.49 still gives two.
    void cardColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<int>("columns");
        QTest::newRow("340 wide") << 340 << 1.0 << 2;
        QTest::newRow("339 wide") << 339 << 1.0 << 1;
        QTest::newRow("wide, large text") << 428 << 1.5 << 1;
        QTest::newRow("wide, text a little larger") << 428 << 1.49 << 2;
    }

    void cardColumns()
    {
        QFETCH(int, width);
        QFETCH(qreal, scale);
        QFETCH(int, columns);
        // Set before the cards are placed, so that their first layout already uses this scale.
        setTextScaleFactor(scale);
        QList<QWidget *> cards;
        for (int i = 0; i < 4; ++i)
            cards.append(new QWidget);
        InstallationCards placed(cards);
        placed.resize(width, 300);
        placed.show();
        KORVATH_TRY_COMPARE(placed.columns(), columns);
        // Two to a row: the second card beside the first; one: below it.
        KORVATH_TRY_COMPARE(cards.at(1)->geometry().top() == cards.at(0)->geometry().top(), columns == 2);
        // The scale is shared by the whole program and the page tests run after this class, so a
        // row that passes puts it back to normal.
        setTextScaleFactor(1.0);
    }
};

// Runs the rules first and then the page tests in one process, under one application object. The
// result is the sum of the failures, so the program ends with zero only when none of the classes
// failed.
int main(int argc, char *argv[])
{
    // Declared before the application, so it is also destroyed after it. If the home could not be
    // made, the program stops with 1 before any test runs.
    const korvath::test::OwnHome home;
    if (!home.made())
        return 1;
    korvath::test::GuardedApplication<QApplication> app(argc, argv);
    // Point sizes turn into pixels at a fixed 96 dots per inch, so text takes the same room
    // whatever resolution the screen reports.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // The texts are Persian, so widgets are laid out from the right, as their users see them.
    // cardColumns compares only the tops of its cards and does not depend on this.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    int failed = 0;
    korvath::test::GuardedTest<SettingsTest> rules;
    failed += QTest::qExec(&rules, argc, argv);
    // The makers are called one at a time, so a test object is destroyed before the next one is
    // made. The same arguments go to each class, so options on the command line apply to them all.
    for (const auto &make : {korvath::test::makeSectionsTest, korvath::test::makePagesTest}) {
        const std::unique_ptr<QObject> pages(make());
        failed += QTest::qExec(pages.get(), argc, argv);
    }
    return failed;
}

#include "settings_test.moc"
