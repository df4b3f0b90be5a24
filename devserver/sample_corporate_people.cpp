// The people and shareholders register of the stand-in: the person files searched by name,
// the site accounts a file may be linked to, saves that check what the page received, and the
// protection of older files in small batches.
#include "sample_corporate.h"

#include <algorithm>
#include <cmath>

namespace korvath::devserver {

namespace {

// The store key of the person files, shared by the loading, searching, saving and protecting code,
// which must all name the same list.
const QString &samplePeopleKey()
{
    static const QString key = QStringLiteral("shareholders");
    return key;
}

const QString &samplePeopleAccountsKey()
{
    static const QString key = QStringLiteral("shareholderAccounts");
    return key;
}

// Files protected in one batch: small, so that the demo sees "بخش دیگری باقی است".
constexpr int samplePeopleBatch = 2;

// Names compared as a reader types them: the joiner dropped, any letter case.
QString samplePeopleFolded(const QString &text)
{
    // Both sides of a comparison must pass through here. U+200C is invisible, so a name stored
    // with it would otherwise not match the same name typed without it.
    QString folded = text;
    folded.remove(QChar(0x200C));
    return folded.toCaseFolded();
}

// A file as the register answers it (the protection mark stays inside).
QJsonObject samplePeopleRow(const QJsonObject &stored)
{
    // Works on a copy, so the stored file keeps its mark. The version stays in the row because a
    // later save has to send it back as expectedVersion.
    QJsonObject row = stored;
    row.remove(QStringLiteral("protected"));
    return row;
}

// Gives a number only when the JSON value is a finite whole number: 3 passes, while 2.5, "3", null
// and an absent value give none. The limit of 9e15 lies just under 2^53, so each accepted value is
// exact as a double and converts to qint64 without loss.
std::optional<qint64> samplePeopleWhole(const QJsonValue &value)
{
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || !std::isfinite(number) || number != std::trunc(number) || std::abs(number) > 9e15)
        return std::nullopt;
    return qint64(number);
}

// The page and page size of a search body (1 and 20 when absent); 400 when not whole numbers in
// range.
int samplePeopleNumber(const QJsonObject &body, const QString &key, int fallback, int maximum)
{
    // The fallback is for an absent key only; an explicit null is present, is not a number, and is
    // refused.
    if (!body.contains(key))
        return fallback;
    const std::optional<qint64> value = samplePeopleWhole(body.value(key));
    if (!value || *value < 1 || *value > maximum)
        refuseCorporate(400, QStringLiteral("صفحه معتبر نیست."));
    return int(*value);
}

// Filters first and cuts the page afterwards, so totalCount is the number of matching files, not
// the number of items sent.
QJsonValue sampleSearchPeople(CorporateStore &store, CorporateCall &call)
{
    const int page = samplePeopleNumber(call.body, QStringLiteral("page"), 1, 100000);
    const int size = samplePeopleNumber(call.body, QStringLiteral("pageSize"), 20, 100);
    const QJsonValue search = call.body.value(QStringLiteral("search"));
    // Absent and null both mean no search and list everyone; a number or an object is refused,
    // because toString would silently turn it into an empty search.
    if (!search.isUndefined() && !search.isNull() && !search.isString())
        refuseCorporate(400, QStringLiteral("عبارت جست‌وجو معتبر نیست."));
    const QString wanted = samplePeopleFolded(search.toString().trimmed());
    QList<QJsonObject> rows;
    // The const view keeps the loop from detaching the shared list, which would copy it for a mere
    // read.
    for (const QJsonObject &person : std::as_const(store.records(samplePeopleKey()))) {
        if (wanted.isEmpty() || samplePeopleFolded(person.value(QStringLiteral("fullName")).toString()).contains(wanted))
            rows.append(samplePeopleRow(person));
    }
    QJsonArray items;
    // Page 3 with size 20 starts at index 40. A page past the end gives empty items with the true
    // totalCount, not an error.
    for (qsizetype index = qsizetype(page - 1) * size; index < rows.size() && items.size() < size; ++index)
        items.append(rows.at(index));
    return QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("totalCount"), rows.size()}};
}

QJsonValue sampleFindAccounts(CorporateStore &store, CorporateCall &call)
{
    const QString wanted = samplePeopleFolded(call.query(QStringLiteral("search")).trimmed());
    // Measured after trimming and folding, so spaces around the text and joiners inside it do not
    // count towards the two characters.
    if (wanted.size() < 2)
        refuseCorporate(400, QStringLiteral("حداقل دو حرف لازم است."));
    QJsonArray found;
    for (const QJsonObject &account : std::as_const(store.records(samplePeopleAccountsKey()))) {
        // Accounts already linked to a file are listed too; sampleSavePerson is where linking one
        // a second time is refused.
        if (samplePeopleFolded(account.value(QStringLiteral("userName")).toString()).contains(wanted))
            found.append(account);
    }
    return found;
}

// Whether a value of the body is a text (or null, or absent) of at most `limit` characters.
bool samplePeopleOptionalText(const QJsonValue &value, int limit)
{
    return value.isUndefined() || value.isNull() || (value.isString() && value.toString().size() <= limit);
}

// Creates a file when the id is 0 and otherwise edits the file with that id. A malformed body gets
// 400; a conflict with the register, such as an unknown or already linked account or a changed
// file, is answered with false before anything is written.
QJsonValue sampleSavePerson(CorporateStore &store, CorporateCall &call)
{
    const QJsonObject &body = call.body;
    const QJsonValue name = body.value(QStringLiteral("fullName"));
    const std::optional<qint64> kind = samplePeopleWhole(body.value(QStringLiteral("recordKind")));
    const std::optional<qint64> shares = samplePeopleWhole(body.value(QStringLiteral("shares")));
    const std::optional<qint64> id = samplePeopleWhole(body.value(QStringLiteral("id")));
    // The id has no default: a body without one is refused, not taken as a new file. The name must
    // have something left after trimming, but its limit of 200 applies to the untrimmed text.
    if (!name.isString() || name.toString().trimmed().isEmpty() || name.toString().size() > 200 || !kind || (*kind != 1 && *kind != 2)
        || !shares || *shares < 0 || *shares > 999999999 || !id
        || !samplePeopleOptionalText(body.value(QStringLiteral("telegramHandle")), 100)
        || !samplePeopleOptionalText(body.value(QStringLiteral("email")), 254))
        refuseCorporate(400, QStringLiteral("پرونده معتبر نیست."));

    // The account to link: none, or one of the site's, not linked to another file.
    const QJsonValue userId = body.value(QStringLiteral("userId"));
    // Starts as null and is filled from the account record, never from the body, so the stored
    // name belongs to the linked account.
    QJsonValue userName;
    if (!userId.isNull() && !userId.isUndefined()) {
        const auto accounts = store.records(samplePeopleAccountsKey());
        const auto account = std::find_if(accounts.cbegin(), accounts.cend(), [&userId](const QJsonObject &entry) {
            return entry.value(QStringLiteral("id")) == userId;
        });
        if (account == accounts.cend())
            return false;
        userName = account->value(QStringLiteral("userName"));
        // The file being saved is skipped by its id, so saving it again with its own account
        // works. For a new file the id is 0, so a link held by a file numbered from 1 up is a
        // conflict.
        for (const QJsonObject &other : std::as_const(store.records(samplePeopleKey()))) {
            if (other.value(QStringLiteral("userId")) == userId && samplePeopleWhole(other.value(QStringLiteral("id"))) != id)
                return false;
        }
    }

    // Absent optional values are written as null, so the stored file has all these keys. On an
    // edit this means that leaving out the email or the userId clears it instead of keeping the
    // old value.
    QJsonObject fields{{QStringLiteral("fullName"), name.toString().trimmed()},
                       {QStringLiteral("recordKind"), *kind},
                       {QStringLiteral("shares"), *shares},
                       {QStringLiteral("telegramHandle"), body.value(QStringLiteral("telegramHandle")).isString()
                            ? body.value(QStringLiteral("telegramHandle")) : QJsonValue()},
                       {QStringLiteral("email"), body.value(QStringLiteral("email")).isString() ? body.value(QStringLiteral("email")) : QJsonValue()},
                       {QStringLiteral("userId"), userId.isUndefined() ? QJsonValue() : userId},
                       {QStringLiteral("userName"), userName.isUndefined() ? QJsonValue() : userName}};
    // What the page believed the file held when it was opened. Absent and null differ here:
    // QJsonObject gives Undefined for a missing key, and isNull is false for that.
    const QJsonValue expectedShares = body.value(QStringLiteral("expectedShares"));
    const QJsonValue expectedUserId = body.value(QStringLiteral("expectedUserId"));
    const QJsonValue expectedVersion = body.value(QStringLiteral("expectedVersion"));
    const QString version = store.nextVersion();
    // A reference, not a copy: the append and the edits below must reach the store.
    QList<QJsonObject> &people = store.records(samplePeopleKey());
    // A new file must send the three expected values as explicit nulls; leaving one out is
    // answered with false, like a real value.
    if (*id == 0) {
        // A new file expects nothing.
        if (!expectedShares.isNull() || !expectedUserId.isNull() || !expectedVersion.isNull())
            return false;
        // One above the highest id: files 1, 2 and 5 give 6, and an empty register gives 1. A file
        // without a whole-number id counts as 0.
        qint64 next = 1;
        for (const QJsonObject &person : std::as_const(people))
            next = qMax(next, samplePeopleWhole(person.value(QStringLiteral("id"))).value_or(0) + 1);
        fields.insert(QStringLiteral("id"), next);
        fields.insert(QStringLiteral("version"), version);
        // A new file carries the mark from the start, so sampleProtectPeople passes over it.
        fields.insert(QStringLiteral("protected"), true);
        people.append(fields);
        return QJsonObject{{QStringLiteral("id"), next}, {QStringLiteral("version"), version}};
    }
    for (QJsonObject &person : people) {
        if (samplePeopleWhole(person.value(QStringLiteral("id"))) != id)
            continue;
        // The file changed since the page opened it: refused.
        if (person.value(QStringLiteral("version")) != expectedVersion || person.value(QStringLiteral("shares")) != expectedShares
            || person.value(QStringLiteral("userId")) != (expectedUserId.isUndefined() ? QJsonValue() : expectedUserId))
            return false;
        // Merges over the stored file instead of replacing it, so its id, its protection mark and
        // other keys not in these fields survive the edit.
        for (auto field = fields.constBegin(); field != fields.constEnd(); ++field)
            person.insert(field.key(), field.value());
        person.insert(QStringLiteral("version"), version);
        return QJsonObject{{QStringLiteral("id"), *id}, {QStringLiteral("version"), version}};
    }
    // No file has this id, so there is nothing to edit; an unknown id does not create a file.
    return false;
}

// Marks the first unprotected files up to the batch size and counts the rest, so the caller
// repeats the change while hasMore is true. With five older files the calls convert 2, 2 and 1,
// and hasMore is true, true, then false. With none left it converts 0 and changes nothing.
QJsonValue sampleProtectPeople(CorporateStore &store, CorporateCall &)
{
    int converted = 0;
    int remaining = 0;
    for (QJsonObject &person : store.records(samplePeopleKey())) {
        // A file without the mark reads as false and so counts as an older one.
        if (person.value(QStringLiteral("protected")).toBool())
            continue;
        if (converted < samplePeopleBatch) {
            person.insert(QStringLiteral("protected"), true);
            // Each converted file gets its own new version, so a page that opened it before the
            // batch has its save refused by the expectedVersion check.
            person.insert(QStringLiteral("version"), store.nextVersion());
            ++converted;
        } else {
            ++remaining;
        }
    }
    return QJsonObject{{QStringLiteral("converted"), converted}, {QStringLiteral("hasMore"), remaining > 0}};
}

} // namespace

// Returns false before touching the store or adding a route when the sample cannot be read.
bool installCorporatePeopleSamples(SampleApi &api, const std::shared_ptr<CorporateStore> &store, QString *error)
{
    const auto sample = api.readSample(QStringLiteral("corporate/people.json"), error);
    if (!sample)
        return false;
    {
        // Held while both lists are replaced, so code that takes the same mutex does not see new
        // people beside old accounts. The block ends before the routes are added, which releases
        // it.
        QMutexLocker lock(&store->mutex());
        QList<QJsonObject> people;
        QList<QJsonObject> accounts;
        for (const QJsonValue &person : sample->object().value(QStringLiteral("people")).toArray())
            people.append(person.toObject());
        for (const QJsonValue &account : sample->object().value(QStringLiteral("accounts")).toArray())
            accounts.append(account.toObject());
        // Assigned, not appended, so installing again resets the register to the sample instead of
        // doubling it.
        store->records(samplePeopleKey()) = people;
        store->records(samplePeopleAccountsKey()) = accounts;
    }

    addCorporateRead(api, store, QStringLiteral("Shareholder/Search"), {1084}, [store](CorporateCall &call) -> QJsonValue {
        return sampleSearchPeople(*store, call);
    });
    // Looking up accounts asks for 1085, the permission of saving, not the 1084 of searching, as
    // the lookup serves the linking of a file.
    addCorporateRead(api, store, QStringLiteral("Shareholder/FindUsers"), {1085}, [store](CorporateCall &call) -> QJsonValue {
        return sampleFindAccounts(*store, call);
    });
    CorporateChangeRule save;
    save.permissions = {1085};
    save.challenge = [](const QJsonObject &) -> std::optional<QString> { return QStringLiteral("shareholders.save"); };
    // The handler holds the shared pointer by value, which keeps the store alive as long as the
    // route exists.
    save.apply = [store](CorporateCall &call) -> QJsonValue { return sampleSavePerson(*store, call); };
    addCorporateChange(api, store, QStringLiteral("Shareholder/Save"), save);
    CorporateChangeRule protect;
    // Protecting has a permission and a challenge name of its own, so being able to save files
    // does not by itself open this route.
    protect.permissions = {1127};
    protect.challenge = [](const QJsonObject &) -> std::optional<QString> { return QStringLiteral("people.protect"); };
    protect.apply = [store](CorporateCall &call) -> QJsonValue { return sampleProtectPeople(*store, call); };
    addCorporateChange(api, store, QStringLiteral("Corporate/ProtectPeople"), protect);
    return true;
}

} // namespace korvath::devserver
