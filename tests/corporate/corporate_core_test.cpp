// The corporate core without a screen or a server: request ids, bodies built from a form, the
// registers and their finance forms, what a reply says about a change, command results and
// the record picker's requests and counts.
#include "admin_console/admin_routes.h"
#include "admin_console/list_reply.h"
#include "corporate/admin_finance_sections.h"
#include "corporate/admin_governance.h"
#include "corporate/corporate_endpoints.h"
#include "corporate/corporate_lookup_reply.h"
#include "corporate/corporate_payload.h"
#include "corporate/corporate_resource.h"
#include "corporate/corporate_scoped_action.h"
#include "corporate/corporate_command_page.h"
#include "core/net/portal_failure.h"
#include "core/text/ordered_json.h"
#include "endpoint_metatype.h"
#include "ordered_values.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;

using Rows = QList<QPair<QString, QString>>;
// QTest columns carry their values in a QVariant, so both types must be registered before
// addColumn and QFETCH use them. The macro has to stand at global scope, outside the anonymous
// namespace below.
Q_DECLARE_METATYPE(CorporateReplyOutcome)
Q_DECLARE_METATYPE(CorporateScopedActionShape)

namespace {

// Builds the smallest field the tests need. The label repeats the key, and the nested fields
// matter only for the kinds "object" and "collection".
ContentField field(const QString &key, const QString &kind, QList<ContentField> nested = {})
{
    ContentField made{.key = key, .label = key, .kind = kind};
    made.fields = std::move(nested);
    return made;
}

ValueMap orderedMap(const QByteArray &json)
{
    return test::orderedValueMap(json);
}

// The text is wrapped in a list before parsing, because a JSON document takes only an object or a
// list at its top. That lets rows use bare values such as true, null or 7. Text that doesn't parse
// leaves an empty list, and at(0) then gives an undefined value.
QJsonValue json(const QByteArray &text)
{
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

// Keeps the order of the form, so comparing the result checks the sequence of the fields as well
// as their presence.
QStringList keysOf(const QList<ContentField> &fields)
{
    QStringList keys;
    for (const ContentField &field : fields)
        keys.append(field.key);
    return keys;
}

// The pointer leads into the list that was passed in, so that list must outlive it. A temporary
// list is fine only within the same full expression. The result is null when no field has the key.
// Tests that dereference it at once first compare the whole key list, and a failed QCOMPARE leaves
// the test before the null could be used.
const ContentField *fieldOf(const QList<ContentField> &fields, const QString &key)
{
    for (const ContentField &field : fields) {
        if (field.key == key)
            return &field;
    }
    return nullptr;
}

// Drops the labels and keeps the order of the choices, so a category list that is only reordered
// also fails the comparison.
QList<qint64> choiceNumbers(const ContentField &field)
{
    QList<qint64> numbers;
    for (const auto &[number, label] : field.choices)
        numbers.append(number);
    return numbers;
}

// Reads the ids as text. A numeric id would come out as an empty string, so rows checked through
// this helper need text ids.
QStringList rowTexts(const QList<QJsonObject> &rows)
{
    QStringList ids;
    for (const QJsonObject &row : rows)
        ids.append(row.value(u"id"_s).toString());
    return ids;
}

// Makes rows with the ids r0, r1 and so on. A count of 0 gives an empty list, which stands for a
// reply without rows.
QJsonArray rowsOf(int count, const QString &prefix = u"r"_s)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i)
        rows.append(QJsonObject{{u"id"_s, QString(prefix + QString::number(i))}});
    return rows;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table for the
// slot with the same name, which then runs once for each row. The column names in the table must
// match the names in QFETCH, and the types must match too.
class CorporateCoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the fields of a form, the values held for it and the exact bytes
    // governancePayload must produce from the two.
    void payloadCutsDatesAndKeepsFieldOrder_data()
    {
        QTest::addColumn<QList<ContentField>>("fields");
        QTest::addColumn<QByteArray>("values");
        QTest::addColumn<QByteArray>("body");
        // Two fields of kind dateOnly stand beside one of kind date. The third is the contrast:
        // its value must keep its time, which shows that the cut depends on the kind and not on
        // the look of the text.
        const QList<ContentField> dates{field(u"from"_s, u"dateOnly"_s), field(u"to"_s, u"dateOnly"_s),
                                        field(u"at"_s, u"date"_s)};
        // The part before the T is kept as it stands, without any shift between time zones:
        // 2024-03-21T12:30:00Z becomes 2024-03-21.
        QTest::newRow("a date-time becomes its date")
            << dates << QByteArray(R"({"from":"2024-03-20T00:00:00.000Z","to":"2024-03-21T12:30:00Z","at":"2024-03-20T00:00:00Z"})")
            << QByteArray(R"({"from":"2024-03-20","to":"2024-03-21","at":"2024-03-20T00:00:00Z"})");
        // Three cases differ here: an empty date is sent as null, a text without a T is passed on
        // untouched, and the key "at", absent from the values, is absent from the body instead of
        // being sent as null.
        QTest::newRow("empty is null, a text without T stays, absent stays out")
            << dates << QByteArray(R"({"from":"","to":"1403/01/01"})") << QByteArray(R"({"from":null,"to":"1403/01/01"})");
        // A dateOnly value that is not a text is neither converted nor refused, so the number 7
        // goes through. Only nested values have their shape checked, as the refusal test below
        // shows.
        QTest::newRow("other values stay") << dates << QByteArray(R"({"from":null,"to":7})") << QByteArray(R"({"from":null,"to":7})");
        // The values arrive as kind, id, amount, title, titleLabel and leave as title, amount,
        // kind. The field list decides both order and membership, so helper values such as
        // titleLabel never reach the body.
        QTest::newRow("keys in field order, others left out")
            << QList<ContentField>{field(u"title"_s, u"text"_s), field(u"amount"_s, u"money"_s), field(u"kind"_s, u"choice"_s)}
            << QByteArray(R"({"kind":2,"id":"x","amount":"100","title":"t","titleLabel":"l"})")
            << QByteArray(R"({"title":"t","amount":"100","kind":2})");
        // The same rules hold inside an object: "extra" has no nested field and is dropped,
        // "published" moves ahead of "until", and the date is cut.
        QTest::newRow("in objects")
            << QList<ContentField>{field(u"disclosure"_s, u"object"_s,
                                         {field(u"published"_s, u"bool"_s), field(u"until"_s, u"dateOnly"_s)})}
            << QByteArray(R"({"disclosure":{"until":"2024-09-22T00:00:00.000Z","extra":1,"published":true}})")
            << QByteArray(R"({"disclosure":{"published":true,"until":"2024-09-22"}})");
        // Each element of the collection is rebuilt by the nested fields. The first element loses
        // "_label", gets "on" before "inner", and its empty inner date turns into null.
        QTest::newRow("in collections, at every depth")
            << QList<ContentField>{field(u"items"_s, u"collection"_s,
                                         {field(u"on"_s, u"dateOnly"_s),
                                          field(u"inner"_s, u"object"_s, {field(u"on"_s, u"dateOnly"_s)})})}
            << QByteArray(R"({"items":[{"inner":{"on":""},"on":"2024-01-01T00:00:00Z","_label":"x"},{"on":"","inner":{"on":"2025-02-02T10:00:00Z"}}]})")
            << QByteArray(R"({"items":[{"on":"2024-01-01","inner":{"on":null}},{"on":null,"inner":{"on":"2025-02-02"}}]})");
        QTest::newRow("an empty collection") << QList<ContentField>{field(u"items"_s, u"collection"_s, {field(u"on"_s, u"dateOnly"_s)})}
                                             << QByteArray(R"({"items":[]})") << QByteArray(R"({"items":[]})");
    }

    // The comparison is on text because a QJsonObject sorts its keys, and comparing two objects
    // would hide a wrong field order.
    void payloadCutsDatesAndKeepsFieldOrder()
    {
        QFETCH(QList<ContentField>, fields);
        QFETCH(QByteArray, values);
        QFETCH(QByteArray, body);
        const ValueMap map = orderedMap(values);
        // A copy taken before the call proves that building the body leaves the values of the form
        // as they were.
        const QJsonObject before = map.toJson();
        QCOMPARE(orderedJsonText(governancePayload(fields, map)), body);
        QCOMPARE(map.toJson(), before);
    }

    // Plain values pass unchecked, but a nested value of the wrong shape must stop the build.
    // Otherwise a damaged list or object would be sent back as if it were what the record holds.
    void payloadRefusesMalformedNestedValues_data()
    {
        QTest::addColumn<QList<ContentField>>("fields");
        QTest::addColumn<QByteArray>("values");
        const QList<ContentField> collection{field(u"items"_s, u"collection"_s, {field(u"on"_s, u"dateOnly"_s)})};
        const QList<ContentField> object{field(u"disclosure"_s, u"object"_s, {field(u"published"_s, u"bool"_s)})};
        // One bad element is enough to refuse the whole collection, even when the element before
        // it is well formed.
        QTest::newRow("a collection element that is not a map") << collection << QByteArray(R"({"items":[{"on":""},"text"]})");
        QTest::newRow("a collection of numbers") << collection << QByteArray(R"({"items":[1]})");
        QTest::newRow("a collection that is not a list") << collection << QByteArray(R"({"items":{"on":""}})");
        QTest::newRow("an object that is a text") << object << QByteArray(R"({"disclosure":"yes"})");
        // Null is accepted for a dateOnly field but not for an object, which must be a map.
        QTest::newRow("an object that is null") << object << QByteArray(R"({"disclosure":null})");
        // The check recurses: the list and its element are fine here, and the fault lies in
        // "inner", which holds a list where a map is needed.
        QTest::newRow("deeper down")
            << QList<ContentField>{field(u"items"_s, u"collection"_s, {field(u"inner"_s, u"object"_s, {field(u"on"_s, u"dateOnly"_s)})})}
            << QByteArray(R"({"items":[{"inner":[1]}]})");
    }

    void payloadRefusesMalformedNestedValues()
    {
        QFETCH(QList<ContentField>, fields);
        QFETCH(QByteArray, values);
        // The exception is caught by hand because its content is tested as well. QFAIL returns
        // from the test when nothing was thrown.
        try {
            governancePayload(fields, orderedMap(values));
            QFAIL("a malformed value was accepted");
        } catch (const PortalFailure &failure) {
            // The user reads that the server's reply is not valid, and the failure must not count
            // as one with an unknown outcome.
            QCOMPARE(failure.userMessage(), u"پاسخ سرور معتبر نیست."_s);
            QVERIFY(!failure.outcomeUnknown());
        }
    }

    // In a version 4 id the third group starts with 4 and the fourth with 8, 9, a or b. The
    // pattern also demands lower case and the hyphens.
    void requestIdsAreVersion4ToTheEnd()
    {
        // \z matches only at the very end of the text, whereas $ would also match before a final
        // line break. The last check of this test depends on that difference.
        static const QRegularExpression form(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\z"_s);
        // The set drops duplicates, so 500 entries after 500 rounds mean that no id came twice.
        QSet<QString> seen;
        for (int i = 0; i < 500; ++i) {
            const QString id = corporateRequestId();
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 500);
        QVERIFY(!form.match(corporateRequestId() + u"\n"_s).hasMatch());
    }

    void elevenRegistersByRoute()
    {
        // The segments, the kinds below and governanceRegisters() are read with the same index. A
        // new register has to be added to both lists at its place in the table, and the count of
        // 11 raised.
        const QStringList segments{u"board-terms"_s, u"appointments"_s, u"elections"_s, u"meetings"_s,
                                   u"resolutions"_s, u"accounts"_s, u"finance-entries"_s, u"payments"_s,
                                   u"projects"_s, u"engagements"_s, u"budgets"_s};
        // The numbers are not consecutive: 5 is followed by 8. A kind can't be worked out from a
        // register's position.
        const QList<int> kinds{1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13};
        QCOMPARE(governanceRegisters().size(), 11);
        for (qsizetype i = 0; i < segments.size(); ++i) {
            const QString route = u"/panel/corporate/"_s + segments.at(i);
            const GovernanceSection *section = governanceSectionOfRoute(route);
            // The pointer is checked before the lines below dereference it. On failure the message
            // names the route that found nothing.
            QVERIFY2(section, qPrintable(route));
            // This compares addresses, not contents. The lookup must return the element of the
            // shared table itself, and the table must stay in place between calls.
            QCOMPARE(section, &governanceRegisters().at(i));
            QCOMPARE(section->route, route);
            QCOMPARE(section->kind, kinds.at(i));
            // The console's table names the same register.
            QCOMPARE(governanceSection(route), std::optional<QString>(segments.at(i)));
            // This lookup goes by the last segment of the route, which can differ from the
            // section's own key: "finance-entries" finds the section whose key is "finance".
            QCOMPARE(governanceSectionOfKey(segments.at(i)), section);
            // Routes match exactly, so a trailing slash finds no register.
            QVERIFY(!governanceSectionOfRoute(route + u"/"_s));
        }
        // Near misses must find nothing: the parent path, the path with an empty segment, another
        // page of the area, the key "finance" and the short name "terms" in place of their
        // segments.
        for (const QString &route : {u"/panel/corporate"_s, u"/panel/corporate/assets"_s, u"/panel/corporate/"_s,
                                     u"/panel/corporate/finance"_s, u"/panel/corporate/terms"_s, u""_s})
            QVERIFY2(!governanceSectionOfRoute(route), qPrintable(route));

        const GovernanceSection *finance = governanceSectionOfRoute(u"/panel/corporate/finance-entries"_s);
        QCOMPARE(finance->key, u"finance"_s);
        QCOMPARE(finance->list.actionText(), u"Corporate/GetFinanceEntries"_s);
        QCOMPARE(finance->save.actionText(), u"Corporate/SaveFinanceEntry"_s);
        QCOMPARE(finance->saveChallenge(), u"finance.save"_s);
        // The order is view, save, confirm. Comparing tuples checks all three at once, and the
        // qint64 casts give both sides the same type.
        QCOMPARE(std::tuple(finance->viewPermission, finance->savePermission, finance->confirmPermission),
                 std::tuple(qint64(1109), qint64(1110), qint64(1111)));
        QVERIFY(finance->isFinance());
        const GovernanceSection *terms = governanceSectionOfRoute(u"/panel/corporate/board-terms"_s);
        QCOMPARE(terms->save.actionText(), u"Corporate/SaveTerm"_s);
        QCOMPARE(terms->list.actionText(), u"Corporate/GetTerms"_s);
        QCOMPARE(std::tuple(terms->viewPermission, terms->savePermission, terms->confirmPermission),
                 std::tuple(qint64(1106), qint64(1107), qint64(1108)));
        QVERIFY(!terms->isFinance());
        // An empty map stands for a new record without values. Board terms have the same form
        // whatever the values are in this check, since nothing has been chosen yet.
        QCOMPARE(keysOf(terms->fieldsFor(ValueMap())),
                 (QStringList{u"title"_s, u"startsOn"_s, u"endsOn"_s, u"notes"_s, u"disclosure"_s}));
        const GovernanceSection *budgets = governanceSectionOfRoute(u"/panel/corporate/budgets"_s);
        QCOMPARE(budgets->savePermission, qint64(1117));
        // The stored field list is empty because the budget form is built on request from the
        // current values. Code that needs the form must call fieldsFor, which gives nine fields
        // here, and not read "fields".
        QVERIFY(budgets->fields.isEmpty());
        QCOMPARE(budgets->fieldsFor(ValueMap()).size(), 9);
        // Every register carries the disclosure object last.
        for (const GovernanceSection &section : governanceRegisters()) {
            // The list is held in a variable so that the references from last() stay valid through
            // the checks below. Positions matter there: index 1 is showName and index 3 is
            // publicSummary.
            const QList<ContentField> fields = section.fieldsFor(ValueMap());
            QCOMPARE(fields.last().key, u"disclosure"_s);
            QCOMPARE(keysOf(fields.last().fields), (QStringList{u"published"_s, u"showName"_s, u"showAmount"_s, u"publicSummary"_s}));
            QCOMPARE(fields.last().fields.at(1).defaultValue, QJsonValue(true));
            QCOMPARE(fields.last().fields.at(3).maxLength, 4000);
        }
    }

    // The rows vary the kind and the category of an entry. These two decide which categories are
    // offered and whether the shareholder field must be filled.
    void financeEntryForms_data()
    {
        QTest::addColumn<QByteArray>("values");
        QTest::addColumn<bool>("counterpartyRequired");
        QTest::addColumn<QList<qint64>>("categories");
        // The category numbers of the two large kinds don't overlap, so a category chosen under
        // one kind isn't valid under the other.
        const QList<qint64> income{1, 2, 3, 4};
        const QList<qint64> expense{10, 11, 12, 13, 14, 15, 16};
        QTest::newRow("no kind") << QByteArray("{}") << true << income;
        QTest::newRow("income") << QByteArray(R"({"kind":1,"category":2})") << true << income;
        // Without a category an expense needs no counterparty. The next two rows show that the
        // category decides it: 10 requires one and 13 does not.
        QTest::newRow("expense without category") << QByteArray(R"({"kind":2})") << false << expense;
        QTest::newRow("expense, salaries") << QByteArray(R"({"kind":2,"category":10})") << true << expense;
        QTest::newRow("expense, marketing") << QByteArray(R"({"kind":2,"category":13})") << false << expense;
        QTest::newRow("cash contribution") << QByteArray(R"({"kind":3})") << true << QList<qint64>{21, 22};
        QTest::newRow("non-cash") << QByteArray(R"({"kind":4})") << true << QList<qint64>{23, 24};
        // A loan has the single category 25, yet it's still offered as a list of one.
        QTest::newRow("loan") << QByteArray(R"({"kind":5})") << true << QList<qint64>{25};
        // An unknown kind gets the income form instead of an error, so the editor always has
        // categories to offer for it.
        QTest::newRow("kind 9 falls back to income") << QByteArray(R"({"kind":9})") << true << income;
        // Only a JSON number counts as a kind. The text "2" is not read as an expense and falls
        // back to income.
        QTest::newRow("a kind that is text") << QByteArray(R"({"kind":"2"})") << true << income;
    }

    // The set and order of the fields are the same for every kind. Only the required flag and the
    // choices change, which is what the later checks look at.
    void financeEntryForms()
    {
        QFETCH(QByteArray, values);
        QFETCH(bool, counterpartyRequired);
        QFETCH(QList<qint64>, categories);
        const ValueMap map = orderedMap(values);
        const QJsonObject before = map.toJson();
        const QList<ContentField> fields = financeEntryFields(map);
        QCOMPARE(keysOf(fields), (QStringList{u"title"_s, u"kind"_s, u"category"_s, u"amount"_s, u"recognizedOn"_s,
                                              u"dueOn"_s, u"shareholderId"_s, u"projectId"_s, u"notes"_s, u"disclosure"_s}));
        QCOMPARE(fieldOf(fields, u"shareholderId"_s)->required, counterpartyRequired);
        QCOMPARE(fieldOf(fields, u"shareholderId"_s)->kind, u"corporate:parties"_s);
        QCOMPARE(choiceNumbers(*fieldOf(fields, u"category"_s)), categories);
        // The default is 1 for each kind, including those whose choices start at 10, 21, 23 or 25.
        // There it matches no choice.
        QCOMPARE(fieldOf(fields, u"category"_s)->defaultValue, QJsonValue(1));
        // The category field can be asked for on its own, and it must offer the same choices as
        // the whole form built from the same values.
        QCOMPARE(governanceCategoryField(map).choices, fieldOf(fields, u"category"_s)->choices);
        QCOMPARE(map.toJson(), before);
        // The register hands the same form to its editor.
        QCOMPARE(keysOf(governanceSectionOfKey(u"finance-entries"_s)->fieldsFor(map)), keysOf(fields));
    }

    // The fields themselves change with the kind here, unlike in the finance entry form. An empty
    // entryKind marks the form that has no entry to pick.
    void paymentForms_data()
    {
        QTest::addColumn<QByteArray>("values");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("entryKind");
        // The first four and the last three fields are shared by the three forms. Each row puts
        // its own pickers between them.
        const QString start = u"title,kind,amount,paidOn,"_s;
        const QString end = u",reference,notes,disclosure"_s;
        // A receipt settles an entry into an account, so it has toAccountId alone and picks from
        // "entries".
        QTest::newRow("no kind: a receipt") << QByteArray("{}") << QString(start + u"entryId,toAccountId"_s + end).split(u',')
                                            << u"corporate:entries"_s;
        // A payment leaves from an account, so it has fromAccountId, and its entries come from the
        // outgoing list "entriesOut".
        QTest::newRow("a payment") << QByteArray(R"({"kind":2})") << QString(start + u"entryId,fromAccountId"_s + end).split(u',')
                                   << u"corporate:entriesOut"_s;
        // A transfer names both accounts and no entry.
        QTest::newRow("an internal transfer")
            << QByteArray(R"({"kind":3})") << QString(start + u"fromAccountId,toAccountId"_s + end).split(u',') << QString();
    }

    void paymentForms()
    {
        QFETCH(QByteArray, values);
        QFETCH(QStringList, keys);
        QFETCH(QString, entryKind);
        const QList<ContentField> fields = paymentFields(orderedMap(values));
        QCOMPARE(keysOf(fields), keys);
        if (!entryKind.isEmpty()) {
            QCOMPARE(fieldOf(fields, u"entryId"_s)->kind, entryKind);
            QVERIFY(fieldOf(fields, u"entryId"_s)->required);
        }
        // A missing account picker is skipped, since the key list compared above has already
        // settled which ones belong to the form. Those present must be required.
        for (const QString &account : {u"fromAccountId"_s, u"toAccountId"_s}) {
            if (const ContentField *picker = fieldOf(fields, account)) {
                QCOMPARE(picker->kind, u"corporate:accounts"_s);
                QVERIFY(picker->required);
            }
        }
    }

    void budgetForms()
    {
        // Kind 2 gives a budget the same expense categories as a finance entry, 10 to 16.
        const QList<ContentField> expense = budgetFields(orderedMap(R"({"kind":2})"));
        QCOMPARE(keysOf(expense), (QStringList{u"title"_s, u"fiscalYear"_s, u"fiscalMonth"_s, u"kind"_s, u"category"_s,
                                               u"plannedAmount"_s, u"projectId"_s, u"notes"_s, u"disclosure"_s}));
        const ContentField *category = fieldOf(expense, u"category"_s);
        QCOMPARE(choiceNumbers(*category), (QList<qint64>{10, 11, 12, 13, 14, 15, 16}));
        // The default stays 1, which is not among them: nothing is chosen until the user picks.
        QCOMPARE(category->defaultValue, QJsonValue(1));
        QVERIFY(!category->choiceLabel(1));
        // Without a kind the income categories 1 to 4 are offered. The temporary list lives until
        // the end of this statement, long enough for the pointer from fieldOf.
        QCOMPARE(choiceNumbers(*fieldOf(budgetFields(ValueMap()), u"category"_s)), (QList<qint64>{1, 2, 3, 4}));
        // The default amount is the text "0" and not a number. A default of another JSON type
        // would fail here.
        QCOMPARE(fieldOf(expense, u"plannedAmount"_s)->defaultValue, QJsonValue(u"0"_s));
        QCOMPARE(fieldOf(expense, u"fiscalYear"_s)->maxLength, 4);
    }

    void recordTexts()
    {
        QCOMPARE(corporateRecordStateLabel(1), u"پیش‌نویس"_s);
        QCOMPARE(corporateRecordStateLabel(2), u"تأیید شده"_s);
        QCOMPARE(corporateRecordStateLabel(3), u"منتشر شده"_s);
        QCOMPARE(corporateRecordStateLabel(4), u"بایگانی"_s);
        // Everything but the whole numbers 1 to 4 gets the label for an unknown state, including
        // the text "2" and the fraction 2.5, which must not be rounded to a neighbour.
        for (const QJsonValue &other : {QJsonValue(5), QJsonValue(0), QJsonValue(u"2"_s), QJsonValue(2.5), QJsonValue()})
            QCOMPARE(corporateRecordStateLabel(other), u"نامشخص"_s);

        // The title of the register is the last resort for a caption, used when the record has no
        // title and no person name or when its data isn't an object.
        const QString title = u"سمت‌ها و انتصابات"_s;
        // When both are present the title wins over the name of the person.
        QCOMPARE(corporateRecordCaption(json(R"({"data":{"title":"مدیرعامل","personNameAtAppointment":"x"}})").toObject(), title),
                 u"مدیرعامل"_s);
        QCOMPARE(corporateRecordCaption(json(R"({"data":{"personNameAtAppointment":"نرگس فلاحی"}})").toObject(), title),
                 u"نرگس فلاحی"_s);
        // Numbers read in Persian digits; code keeps its own.
        QCOMPARE(corporateRecordCaption(json(R"({"data":{"title":12345}})").toObject(), title), u"۱۲۳۴۵"_s);
        QCOMPARE(corporateRecordCaption(json(R"({"data":{"title":"جلسهٔ 12"}})").toObject(), title), u"جلسهٔ ۱۲"_s);
        QCOMPARE(corporateRecordCaption(json(R"({"data":{"title":"IR12"}})").toObject(), title), u"IR12"_s);
        QCOMPARE(corporateRecordCaption(json(R"({"data":{}})").toObject(), title), title);
        QCOMPARE(corporateRecordCaption(json(R"({"data":"broken"})").toObject(), title), title);

        // Five values give four facts, because the null monthlyGross is left out. The facts come
        // in an order of their own, amounts before dates, and not in the order of the reply or of
        // the sorted keys, where plannedAmount would be last.
        const QList<CorporateFact> facts = corporateSummaryFacts(
            json(R"({"paidOn":"2024-03-20","amount":"1200000","monthlyGross":null,"plannedAmount":5000,"openedOn":"2024-03-20T00:00:00Z"})")
                .toObject());
        QCOMPARE(facts.size(), 4);
        QCOMPARE(facts.at(0).label, u"مبلغ"_s);
        // An amount sent as text and one sent as a number are written alike: grouped by thousands,
        // in Persian digits, with the currency after them.
        QCOMPARE(facts.at(0).value, u"۱,۲۰۰,۰۰۰ ریال"_s);
        QCOMPARE(facts.at(1).label, u"بودجه"_s);
        QCOMPARE(facts.at(1).value, u"۵,۰۰۰ ریال"_s);
        QCOMPARE(facts.at(2).label, u"تاریخ"_s);
        // 20 March 2024 is the first day of 1403 in the Persian calendar. The plain date and the
        // midnight date-time must both give that day.
        QCOMPARE(facts.at(2).value, u"۱ فروردین ۱۴۰۳"_s);
        QCOMPARE(facts.at(3).value, u"۱ فروردین ۱۴۰۳"_s);
    }

    // A row holds the endpoint, the body that was sent and the reply. For a save with a receipt,
    // the reply must repeat the sent id as the same JSON type and bring a version that is a
    // non-empty text.
    void receipts_data()
    {
        QTest::addColumn<Endpoint>("endpoint");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<CorporateReplyOutcome>("outcome");
        // Here the id sits inside "record". Other saves send it at the top level, and the rows
        // further down cover that place too.
        const QByteArray save = R"({"record":{"id":"t-1","version":"v1","requestId":"r","altchaToken":"k","data":{}}})";
        const Endpoint term = corporate::endpoints::saveBoardTerm;
        QTest::newRow("same id and v2") << term << save << QByteArray(R"({"id":"t-1","version":"v2"})") << CorporateReplyOutcome::Confirmed;
        // The id matches, but without a usable version the change is not proven. It is Unknown and
        // not Refused, since the server may have stored it.
        QTest::newRow("empty version") << term << save << QByteArray(R"({"id":"t-1","version":""})") << CorporateReplyOutcome::Unknown;
        QTest::newRow("another id") << term << save << QByteArray(R"({"id":"t-2","version":"v2"})") << CorporateReplyOutcome::Unknown;
        QTest::newRow("no version") << term << save << QByteArray(R"({"id":"t-1"})") << CorporateReplyOutcome::Unknown;
        QTest::newRow("a number for a version") << term << save << QByteArray(R"({"id":"t-1","version":2})") << CorporateReplyOutcome::Unknown;
        QTest::newRow("no id") << term << save << QByteArray(R"({"version":"v2"})") << CorporateReplyOutcome::Unknown;
        QTest::newRow("the id as a number") << term << save << QByteArray(R"({"id":1,"version":"v2"})") << CorporateReplyOutcome::Unknown;
        // A bare true says nothing about which record was saved, so it doesn't confirm a save that
        // owes a receipt.
        QTest::newRow("true") << term << save << QByteArray("true") << CorporateReplyOutcome::Unknown;
        QTest::newRow("null") << term << save << QByteArray("null") << CorporateReplyOutcome::Unknown;
        QTest::newRow("a list") << term << save << QByteArray(R"([{"id":"t-1","version":"v2"}])") << CorporateReplyOutcome::Unknown;
        // Only a plain false means that the server refused. The other unfit replies leave the
        // outcome open.
        QTest::newRow("false") << term << save << QByteArray("false") << CorporateReplyOutcome::Refused;
        // Ids may also be numbers, compared by value: 7 and 7.0 are the same id.
        QTest::newRow("numeric ids match") << corporate::endpoints::saveMetric << QByteArray(R"({"id":7,"requestId":"r"})")
                                           << QByteArray(R"({"id":7.0,"version":"a"})") << CorporateReplyOutcome::Confirmed;
        // A null id in the record counts as absent, so the id "p" at the top is the one compared
        // with the reply.
        QTest::newRow("a null record id falls back to the top")
            << corporate::endpoints::savePolicy << QByteArray(R"({"id":"p","record":{"id":null}})")
            << QByteArray(R"({"id":"p","version":"v9"})") << CorporateReplyOutcome::Confirmed;
        QTest::newRow("an asset save") << corporate::endpoints::saveAsset << QByteArray(R"({"id":"a-1","requestId":"r"})")
                                       << QByteArray(R"({"id":"a-1","version":"3"})") << CorporateReplyOutcome::Confirmed;
        // No id was sent and the reply has a null one. Two missing ids must not pass for a match.
        QTest::newRow("nothing to match") << term << QByteArray(R"({"requestId":"r"})") << QByteArray(R"({"id":null,"version":"v2"})")
                                          << CorporateReplyOutcome::Unknown;
        // A person save gives no receipt, as the next table states, so even null confirms it.
        QTest::newRow("null to a person save") << corporate::endpoints::savePerson << QByteArray("{}") << QByteArray("null")
                                               << CorporateReplyOutcome::Confirmed;
        QTest::newRow("anything to a transition") << corporate::endpoints::governanceTransition << save << QByteArray(R"("done")")
                                                  << CorporateReplyOutcome::Confirmed;
        // False is a refusal also where no receipt is expected.
        QTest::newRow("false to a transition") << corporate::endpoints::governanceTransition << save << QByteArray("false")
                                               << CorporateReplyOutcome::Refused;
        QTest::newRow("an asset upload is no receipt path") << corporate::endpoints::assetPhotoUpload << QByteArray("{}")
                                                            << QByteArray("{}") << CorporateReplyOutcome::Confirmed;
    }

    void receipts()
    {
        QFETCH(Endpoint, endpoint);
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, reply);
        QFETCH(CorporateReplyOutcome, outcome);
        QCOMPARE(corporateReplyOutcome(endpoint, sent, json(reply)), outcome);
    }

    // Every register's save and the other saves give a receipt; its list, a state change and
    // an upload do not.
    void receiptSaves_data()
    {
        QTest::addColumn<Endpoint>("endpoint");
        QTest::addColumn<bool>("receipt");
        // The rows are made from the register table, so a new register is covered without a change
        // here. Eleven registers give 22 rows, two for each.
        for (const GovernanceSection &section : governanceRegisters()) {
            QTest::addRow("%s save", qPrintable(section.key)) << section.save << true;
            QTest::addRow("%s list", qPrintable(section.key)) << section.list << false;
        }
        QTest::newRow("policy") << corporate::endpoints::savePolicy << true;
        QTest::newRow("metric") << corporate::endpoints::saveMetric << true;
        QTest::newRow("asset") << corporate::endpoints::saveAsset << true;
        QTest::newRow("person") << corporate::endpoints::savePerson << false;
        QTest::newRow("finance transition") << corporate::endpoints::financeTransition << false;
        QTest::newRow("photo upload") << corporate::endpoints::assetPhotoUpload << false;
    }

    void receiptSaves()
    {
        QFETCH(Endpoint, endpoint);
        QFETCH(bool, receipt);
        QCOMPARE(endpoint.givesReceipt(), receipt);
    }

    // The labels pair a key of the reply with the text to show. The expected rows hold that text
    // and the formatted value.
    void commandRows_data()
    {
        QTest::addColumn<Rows>("labels");
        QTest::addColumn<QByteArray>("receipt");
        QTest::addColumn<Rows>("rows");
        const Rows payroll{{u"created"_s, u"ایجاد شده"_s}, {u"alreadyExists"_s, u"قبلاً ایجاد شده"_s}, {u"zeroAmount"_s, u"مبلغ صفر"_s}};
        // A zero is a result and gets its row, while a key missing from the reply gets none.
        QTest::newRow("two of three") << payroll << QByteArray(R"({"created":3,"alreadyExists":0})")
                                      << Rows{{u"ایجاد شده"_s, u"۳"_s}, {u"قبلاً ایجاد شده"_s, u"۰"_s}};
        // The null "created" is dropped, and "other" is dropped because it has no label. 1250 is
        // grouped and written in Persian digits.
        QTest::newRow("label order, not reply order")
            << payroll << QByteArray(R"({"zeroAmount":1250,"created":null,"other":5})") << Rows{{u"مبلغ صفر"_s, u"۱,۲۵۰"_s}};
        const Rows protect{{u"converted"_s, u"پرونده‌های حفاظت‌شده"_s}, {u"hasMore"_s, u"بخش دیگری باقی است"_s}};
        // A number sent as text is written like a number, and a boolean becomes the Persian word
        // for yes or no.
        QTest::newRow("booleans") << protect << QByteArray(R"({"converted":"12","hasMore":true})")
                                  << Rows{{u"پرونده‌های حفاظت‌شده"_s, u"۱۲"_s}, {u"بخش دیگری باقی است"_s, u"بله"_s}};
        QTest::newRow("false is no") << protect << QByteArray(R"({"hasMore":false})") << Rows{{u"بخش دیگری باقی است"_s, u"خیر"_s}};
        // A reply that isn't an object gives no rows and no error. The command may have succeeded
        // without any details to show.
        QTest::newRow("null data") << protect << QByteArray("null") << Rows{};
        QTest::newRow("true") << protect << QByteArray("true") << Rows{};
        QTest::newRow("a list") << protect << QByteArray(R"([{"converted":1}])") << Rows{};
        // Ids and versions that are code keep their digits, in their own left-to-right run.
        const Rows report{{u"id"_s, u"شناسهٔ گزارش"_s}, {u"version"_s, u"نسخهٔ ثبت‌شده"_s}};
        // The characters U+2066 and U+2069 open and close a left-to-right isolate, which keeps the
        // code in order within right-to-left text.
        QTest::newRow("a code id") << report << QByteArray(R"({"id":"reports-3","version":"v12"})")
                                   << Rows{{u"شناسهٔ گزارش"_s, u"\u2066reports-3\u2069"_s},
                                           {u"نسخهٔ ثبت‌شده"_s, u"\u2066v12\u2069"_s}};
        // An id is no quantity: never grouped.
        QTest::newRow("a number id") << report << QByteArray(R"({"id":1234,"version":"7"})")
                                     << Rows{{u"شناسهٔ گزارش"_s, u"۱۲۳۴"_s}, {u"نسخهٔ ثبت‌شده"_s, u"۷"_s}};
    }

    void commandRows()
    {
        QFETCH(Rows, labels);
        QFETCH(QByteArray, receipt);
        QFETCH(Rows, rows);
        QCOMPARE(corporateCommandRows(labels, json(receipt)), rows);
    }

    // Each row pairs the shape made by one opener with what it must send and ask for. An empty
    // action text stands for an opener that sets no action.
    void openersOfScopedChanges_data()
    {
        QTest::addColumn<CorporateScopedActionShape>("shape");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("permission");
        QTest::addColumn<QByteArray>("base");
        QTest::addColumn<bool>("wrapped");
        QTest::addColumn<QString>("reason"); // the one extra field: none, "optional", "required"
        // The state of the record reappears as expectedState where an action sends it: 2 for this
        // document, 3 for the metric below.
        const QJsonObject document = json(R"({"id":"d-1","version":"v3","state":2})").toObject();
        const QJsonObject report = json(R"({"id":"r-1","version":"v5","state":3})").toObject();
        QTest::newRow("document publish") << documentPublishAction(document) << u"انتشار سند"_s << u"CorporateDocument/Change"_s
                                          << u"reports.publish"_s << qint64(1124) << QByteArray(R"({"expectedState":2,"publish":true})") << true << QString();
        // Archiving uses the same endpoint as publishing. Only the publish flag, the action and
        // the permission tell the two apart.
        QTest::newRow("document archive") << documentArchiveAction(document) << u"بایگانی سند"_s << u"CorporateDocument/Change"_s
                                          << u"documents.delete"_s << qint64(1121) << QByteArray(R"({"expectedState":2,"publish":false})") << true << QString();
        // A report change sends just the withdraw flag. The state 3 of the record isn't part of
        // its body.
        QTest::newRow("report withdrawal") << reportPublicationAction(report, true) << u"توقف انتشار گزارش"_s
                                           << u"Corporate/ChangeReport"_s << u"reports.publish"_s << qint64(1124)
                                           << QByteArray(R"({"withdraw":true})") << true << QString();
        QTest::newRow("report publication") << reportPublicationAction(report, false) << u"انتشار گزارش"_s
                                            << u"Corporate/ChangeReport"_s << u"reports.publish"_s << qint64(1124)
                                            << QByteArray(R"({"withdraw":false})") << true << QString();
        // The two asset deletions add nothing of their own to the body, name no action, and don't
        // wrap their fields in a record.
        QTest::newRow("asset delete") << assetDeleteAction(document) << u"حذف اموال"_s << u"CorporateAssets/Delete"_s << QString()
                                      << qint64(1132) << QByteArray("{}") << false << QString();
        QTest::newRow("photo delete") << assetPhotoDeleteAction(document) << u"حذف تصویر"_s << u"CorporateAssets/DeletePhoto"_s
                                      << QString() << qint64(1132) << QByteArray("{}") << false << QString();
        const QJsonObject metric = json(R"({"id":"m-1","version":"v2","state":3})").toObject();
        // Confirm and revise work under metrics.save, publish and withdraw under reports.publish.
        // A reason is optional for the two steps forward and required for the two that take
        // something back.
        QTest::newRow("metric confirm") << metricOperationAction(metric, MetricOperation::Confirm) << u"تأیید آمار"_s
                                        << u"Corporate/ChangeMetric"_s << u"metrics.save"_s << qint64(1126)
                                        << QByteArray(R"({"expectedState":3,"operation":"confirm"})") << true << u"optional"_s;
        QTest::newRow("metric publish") << metricOperationAction(metric, MetricOperation::Publish) << u"انتشار آمار"_s
                                        << u"Corporate/ChangeMetric"_s << u"reports.publish"_s << qint64(1124)
                                        << QByteArray(R"({"expectedState":3,"operation":"publish"})") << true << u"optional"_s;
        QTest::newRow("metric withdraw") << metricOperationAction(metric, MetricOperation::Withdraw) << u"توقف انتشار آمار"_s
                                         << u"Corporate/ChangeMetric"_s << u"reports.publish"_s << qint64(1124)
                                         << QByteArray(R"({"expectedState":3,"operation":"withdraw"})") << true << u"required"_s;
        QTest::newRow("metric revise") << metricOperationAction(metric, MetricOperation::Revise) << u"بازگشت به پیش‌نویس"_s
                                       << u"Corporate/ChangeMetric"_s << u"metrics.save"_s << qint64(1126)
                                       << QByteArray(R"({"expectedState":3,"operation":"revise"})") << true << u"required"_s;
    }

    void openersOfScopedChanges()
    {
        QFETCH(CorporateScopedActionShape, shape);
        QFETCH(QString, title);
        QFETCH(QString, path);
        QFETCH(QString, action);
        QFETCH(qint64, permission);
        QFETCH(QByteArray, base);
        QFETCH(bool, wrapped);
        QFETCH(QString, reason);
        QCOMPARE(shape.title, title);
        QCOMPARE(shape.endpoint.actionText(), path);
        // An unset action and an empty one look the same in this comparison.
        QCOMPARE(shape.action.value_or(QString()), action);
        QCOMPARE(shape.permission, permission);
        // Compared as text, so the order counts too: expectedState comes before operation.
        QCOMPARE(orderedJsonText(shape.basePayload), base);
        QCOMPARE(shape.wrapInRecord, wrapped);
        QVERIFY(shape.record);
        if (reason.isEmpty()) {
            QVERIFY(shape.fields.isEmpty());
        } else {
            QCOMPARE(shape.fields.size(), 1);
            const ContentField &field = shape.fields.first();
            QCOMPARE(std::tuple(field.key, field.label, field.kind, field.maxLength),
                     std::tuple(u"reason"_s, u"دلیل اقدام"_s, u"long"_s, 2000));
            QCOMPARE(field.required, reason == u"required"_s);
        }
    }

    void commandsOfTheBackOffice()
    {
        const CorporateCommandShape payroll = payrollCommand();
        // Payroll is guarded by 1110, the number that the finance register uses for saving. Report
        // generation below uses 1111, the one for confirming.
        QCOMPARE(std::tuple(payroll.endpoint.actionText(), payroll.action, payroll.permission),
                 std::tuple(u"Corporate/GeneratePayroll"_s, u"payroll.generate"_s, qint64(1110)));
        QCOMPARE(keysOf(payroll.fields), (QStringList{u"year"_s, u"month"_s}));
        // The twelve choices are the months of the Persian year, from Farvardin to Esfand, in
        // calendar order.
        QCOMPARE(payroll.fields.at(1).choices.size(), 12);
        QCOMPARE(payroll.fields.at(1).choices.first().second, u"فروردین"_s);
        QCOMPARE(payroll.fields.at(1).choices.last().second, u"اسفند"_s);
        const CorporateCommandShape report = generateReportCommand();
        QCOMPARE(keysOf(report.fields), (QStringList{u"title"_s, u"from"_s, u"to"_s, u"forPublication"_s}));
        // The id leads the labels, so it is the first row shown when the result has one.
        QCOMPARE(report.resultLabels.first().first, u"id"_s);
        QCOMPARE(std::tuple(report.action, report.permission), std::tuple(u"reports.generate"_s, qint64(1111)));
        const CorporateCommandShape protect = protectPeopleCommand();
        QVERIFY(protect.fields.isEmpty());
        QCOMPARE(std::tuple(protect.endpoint.actionText(), protect.action, protect.permission),
                 std::tuple(u"Corporate/ProtectPeople"_s, u"people.protect"_s, qint64(1127)));
    }

    void lookupRequests()
    {
        // Pages count from 1 for the caller, while pageIndex counts from 0: page 1 is sent as 0
        // and page 3 as 2. The spaces around the search text are trimmed.
        const auto people = corporateLookupRequest(u"people"_s, u"  رستمی "_s, 1);
        QVERIFY(people && people->endpoint.takesBody());
        QCOMPARE(people->endpoint.actionText(), u"Corporate/PeopleLookup"_s);
        QCOMPARE(people->body, QByteArray(R"({"search":"رستمی","naturalOnly":true,"pageIndex":0,"pageCount":20})"));
        // People and parties send the same set of keys. Only naturalOnly differs, and an empty
        // search is sent as an empty text instead of being left out.
        const auto parties = corporateLookupRequest(u"parties"_s, QString(), 3);
        QCOMPARE(parties->body, QByteArray(R"({"search":"","naturalOnly":false,"pageIndex":2,"pageCount":20})"));
        // Surveys take no body. Their paging and trimmed search text travel in the query, with the
        // text under "title".
        const auto surveys = corporateLookupRequest(u"surveys"_s, u" انتخابات "_s, 2);
        QVERIFY(!surveys->endpoint.takesBody());
        QCOMPARE(surveys->endpoint.actionText(), u"Corporate/SurveyLookup"_s);
        QCOMPARE(surveys->query, (QList<QPair<QString, QString>>{{u"pageIndex"_s, u"1"_s}, {u"pageCount"_s, u"20"_s}, {u"title"_s, u"انتخابات"_s}}));
        // Projects ask for 20 like every kind; the server may page them by 100.
        const auto projects = corporateLookupRequest(u"projects"_s, u"x"_s, 2);
        QCOMPARE(projects->endpoint.actionText(), u"Corporate/ProjectOptions"_s);
        // Projects keep counting from 1, so page 2 is sent as 2, and the search text "x" isn't
        // sent at all.
        QCOMPARE(projects->query, (QList<QPair<QString, QString>>{{u"page"_s, u"2"_s}, {u"pageSize"_s, u"20"_s}}));
        // Outgoing entries come from the same endpoint as the finance list. The narrowing to
        // outgoing ones happens when the reply is read.
        QCOMPARE(corporateLookupRequest(u"entriesOut"_s, {}, 1)->endpoint.actionText(), u"Corporate/GetFinanceEntries"_s);
        QCOMPARE(corporateLookupRequest(u"document-16"_s, {}, 1)->endpoint.actionText(), u"Corporate/GetMetrics"_s);
        QCOMPARE(corporateLookupRequest(u"document-15"_s, {}, 1)->endpoint.actionText(), u"Corporate/GetReportSnapshots"_s);
        // An unknown kind gives no request. Names are compared with their case, so "People" is not
        // "people".
        for (const QString &unknown : {u"document-6"_s, u"document-7"_s, u"document-14"_s, u"assets"_s, u""_s, u"People"_s})
            QVERIFY2(!corporateLookupRequest(unknown, {}, 1), qPrintable(unknown));
        QVERIFY(corporateLookupSearches(u"surveys"_s));
        QVERIFY(!corporateLookupSearches(u"terms"_s));
    }

    // spanBefore is the page size assumed so far, and span the one to use after this reply. A
    // total of -1 isn't a result: it marks a reply that must be refused.
    void lookupCounts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("spanBefore");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("span");
        QTest::addColumn<bool>("next");
        // A bare list carries no total, so one is inferred. 100 rows raise the span from 20 to
        // 100, and the full page suggests more: 1 × 100 + 1 = 101, which keeps the next page open.
        QTest::newRow("projects, 100 on page 1") << u"projects"_s << QJsonValue(rowsOf(100)) << 1 << 20 << qint64(101) << 100 << true;
        // A page that isn't full is the last: one page of 100 before it plus 99 rows makes 199,
        // and nothing follows.
        QTest::newRow("projects, 99 on page 2") << u"projects"_s << QJsonValue(rowsOf(99)) << 2 << 100 << qint64(199) << 100 << false;
        QTest::newRow("projects, 100 on page 2") << u"projects"_s << QJsonValue(rowsOf(100)) << 2 << 100 << qint64(201) << 100 << true;
        QTest::newRow("people, 20 on page 1") << u"people"_s << QJsonValue(rowsOf(20)) << 1 << 20 << qint64(21) << 20 << true;
        // The span stays 20 although one row came: 20 + 1 = 21.
        QTest::newRow("people, 1 on page 2") << u"people"_s << QJsonValue(rowsOf(1)) << 2 << 20 << qint64(21) << 20 << false;
        QTest::newRow("people, none") << u"people"_s << QJsonValue(QJsonArray()) << 1 << 20 << qint64(0) << 20 << false;
        QTest::newRow("a total") << u"terms"_s << QJsonValue(QJsonObject{{u"items"_s, rowsOf(20)}, {u"totalCount"_s, 45}}) << 1
                                 << 20 << qint64(45) << 20 << true;
        // Three pages of 20 reach 60, past the total of 45, so there is no next page. On page 1
        // the same total leaves one.
        QTest::newRow("the last page of a total")
            << u"terms"_s << QJsonValue(QJsonObject{{u"items"_s, rowsOf(5)}, {u"totalCount"_s, 45}}) << 3 << 20 << qint64(45) << 20 << false;
        QTest::newRow("no totalCount") << u"terms"_s << QJsonValue(QJsonObject{{u"items"_s, rowsOf(4)}}) << 1 << 20 << qint64(4) << 20 << false;
        // A count that is there must be one, as in every list.
        QTest::newRow("a totalCount that is text") << u"terms"_s
                                                   << QJsonValue(QJsonObject{{u"items"_s, rowsOf(4)}, {u"totalCount"_s, u"80"_s}}) << 1
                                                   << 20 << qint64(-1) << 20 << false;
        // The value is a JSON number but far beyond the range of qint64, so it's refused instead
        // of being converted.
        QTest::newRow("a totalCount of 1e300") << u"terms"_s
                                               << QJsonValue(QJsonObject{{u"items"_s, rowsOf(4)}, {u"totalCount"_s, 1e300}}) << 1
                                               << 20 << qint64(-1) << 20 << false;
        QTest::newRow("an object without items") << u"terms"_s << QJsonValue(QJsonObject{{u"totalCount"_s, 3}}) << 1 << 20
                                                 << qint64(-1) << 20 << false;
    }

    void lookupCounts()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonValue, reply);
        QFETCH(int, page);
        QFETCH(int, spanBefore);
        QFETCH(qint64, total);
        QFETCH(int, span);
        QFETCH(bool, next);
        // Rows that expect a refusal end here, as there is no page to compare.
        if (total < 0) {
            QVERIFY_THROWS_EXCEPTION(PortalFailure, readCorporateLookupReply(kind, reply, page, spanBefore));
            return;
        }
        const CorporateLookupPage read = readCorporateLookupReply(kind, reply, page, spanBefore);
        QCOMPARE(read.total, total);
        QCOMPARE(read.span, span);
        // Checks the span and the total together, in the way the picker's next button would depend
        // on them.
        QCOMPARE(listHasNext(page, read.span, read.total), next);
    }

    void lookupFiltersAndShapes()
    {
        // The eight entries mix states and kinds so that each filter rule has an entry it removes.
        // "g" has its state as text, and "h" has data that isn't an object.
        const QJsonArray entries = json(R"([
            {"id":"a","state":1,"data":{"kind":2}}, {"id":"b","state":2,"data":{"kind":1}},
            {"id":"c","state":2,"data":{"kind":2}}, {"id":"d","state":3,"data":{"kind":5}},
            {"id":"e","state":4,"data":{"kind":2}}, {"id":"f","state":3,"data":{"kind":3}},
            {"id":"g","state":"2","data":{"kind":2}}, {"id":"h","state":2,"data":"x"}])")
                                       .toArray();
        // Only states 2 and 3 with kinds 2 and 5 remain. "a" and "e" fall out by state, "b" and
        // "f" by kind, "g" because its state is text, and "h" because it has no kind.
        const CorporateLookupPage out = readCorporateLookupReply(u"entriesOut"_s, QJsonObject{{u"items"_s, entries}, {u"totalCount"_s, 8}}, 1, 20);
        QCOMPARE(rowTexts(out.items), (QStringList{u"c"_s, u"d"_s}));
        // The total is counted before the filter.
        QCOMPARE(out.total, qint64(8));
        // Incoming entries use the same states. "d", of kind 5, appears here as well as in the
        // outgoing list, because a loan can move money both ways.
        QCOMPARE(rowTexts(readCorporateLookupReply(u"entries"_s, QJsonValue(entries), 1, 20).items),
                 (QStringList{u"b"_s, u"d"_s, u"f"_s}));
        // Accounts are filtered by state alone, so "h" stays in spite of its data, while "g" is
        // still left out.
        QCOMPARE(rowTexts(readCorporateLookupReply(u"accounts"_s, QJsonValue(entries), 1, 20).items),
                 (QStringList{u"b"_s, u"c"_s, u"d"_s, u"f"_s, u"h"_s}));
        // Document records aren't filtered, whatever their state.
        QCOMPARE(readCorporateLookupReply(u"document-9"_s, QJsonValue(entries), 1, 20).items.size(), entries.size());
        // The rows are the server's items, unchanged.
        QCOMPARE(readCorporateLookupReply(u"terms"_s, QJsonValue(entries), 1, 20).items.first(), entries.first().toObject());

        // A row with odd content is merely filtered, but a row that isn't an object, or items that
        // aren't a list, make the whole reply invalid.
        for (const QByteArray &bad : {QByteArray(R"([{"id":1},"x"])"), QByteArray(R"({"items":[1]})"), QByteArray(R"({"items":{"id":1}})"),
                                      QByteArray("null"), QByteArray(R"("items")"), QByteArray("7")})
            QVERIFY_THROWS_EXCEPTION(PortalFailure, readCorporateLookupReply(u"people"_s, json(bad), 1, 20));
    }

    // The text is the first usable one among name, title, the title in data and the person name in
    // data. If none is usable, a general word for a record is shown.
    void lookupRowTexts_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("text");
        QTest::newRow("name") << QByteArray(R"({"name":"مهدی","title":"t","data":{"title":"d"}})") << u"مهدی"_s;
        QTest::newRow("title") << QByteArray(R"({"title":"دوره","data":{"title":"d"}})") << u"دوره"_s;
        QTest::newRow("data title") << QByteArray(R"({"name":null,"data":{"title":"جلسه"}})") << u"جلسه"_s;
        QTest::newRow("person at appointment") << QByteArray(R"({"id":1,"data":{"personNameAtAppointment":"نرگس"}})") << u"نرگس"_s;
        QTest::newRow("none of them") << QByteArray(R"({"id":2,"data":{}})") << u"رکورد"_s;
        // A text of spaces counts as empty, so the search goes on to the title in data.
        QTest::newRow("empty texts skipped") << QByteArray(R"({"name":"","title":" ","data":{"title":"x"}})") << u"x"_s;
        // The digits stay as they are here, unlike in corporateRecordCaption, which writes 12345
        // in Persian digits.
        QTest::newRow("a number as text") << QByteArray(R"({"name":42})") << u"42"_s;
        QTest::newRow("data not an object") << QByteArray(R"({"data":[1]})") << u"رکورد"_s;
    }

    void lookupRowTexts()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, text);
        QCOMPARE(corporateLookupRowText(json(row).toObject()), text);
    }
};

// The class with Q_OBJECT is defined in this source file, so the code that moc generates has to be
// included here, after the full definition.
KORVATH_TEST_GUILESS_MAIN(CorporateCoreTest)
#include "corporate_core_test.moc"
