// The corporate registers of the stand-in: action tokens, the eleven register lists and
// saves, the lookups the record picker reads, and the monthly payroll.
#include "sample_corporate.h"

#include <QDate>
#include <QSet>

namespace korvath::devserver {

namespace {

// A register as the server knows it.
struct CorporateRegisterRow
{
    // Names the register's list in the store and, with ".save" added, the token action of its
    // save.
    const char *key;
    const char *name;   // "Get" + plural lists it, "Save" + name saves a record
    const char *plural;
    // Any of the three opens the list. The save permission covers saving and its token; the
    // confirm permission is asked for when a save touches a record that is past the draft state.
    qint64 view, save, confirm;
};

// The one table that the token permissions, the list handlers and the save handlers are built
// from, so a new row here adds all three. It is built on first use and lives until the program
// ends, so references to its rows stay valid.
const QList<CorporateRegisterRow> &corporateRegisterRows()
{
    static const QList<CorporateRegisterRow> rows{
        {"terms", "Term", "Terms", 1106, 1107, 1108},
        {"appointments", "Appointment", "Appointments", 1106, 1107, 1108},
        {"elections", "Election", "Elections", 1106, 1107, 1108},
        {"meetings", "Meeting", "Meetings", 1106, 1107, 1108},
        {"resolutions", "Resolution", "Resolutions", 1106, 1107, 1108},
        {"accounts", "Account", "Accounts", 1112, 1113, 1111},
        {"finance", "FinanceEntry", "FinanceEntries", 1109, 1110, 1111},
        {"payments", "Payment", "Payments", 1109, 1110, 1111},
        {"projects", "Project", "Projects", 1116, 1117, 1111},
        {"engagements", "Engagement", "Engagements", 1114, 1115, 1111},
        {"budgets", "Budget", "Budgets", 1116, 1117, 1111},
    };
    return rows;
}

// Every permission of the back office's staff pages; people lookups are open to any of them.
const QList<qint64> &corporateStaffPermissions()
{
    // Built once: 1084 and 1085 plus the 28 numbers from 1106 to 1133, both ends included, 30 in
    // all.
    static const QList<qint64> permissions = [] {
        QList<qint64> all{1084, 1085};
        for (qint64 permission = 1106; permission <= 1133; ++permission)
            all.append(permission);
        return all;
    }();
    return permissions;
}

// The permission each action token is issued under.
const QHash<QString, qint64> &corporateChallengePermissions()
{
    // Built once from 14 fixed actions and one save action for each register, 25 in all. An action
    // a change rule asks for has to be here, or the Challenge handler refuses to issue its token.
    static const QHash<QString, qint64> permissions = [] {
        QHash<QString, qint64> all{
            {QStringLiteral("documents.upload"), 1119},  {QStringLiteral("documents.delete"), 1121},
            {QStringLiteral("reports.publish"), 1124},   {QStringLiteral("disclosure.change"), 1124},
            {QStringLiteral("governance.change"), 1108}, {QStringLiteral("governance.confirm"), 1108},
            {QStringLiteral("finance.change"), 1111},    {QStringLiteral("finance.confirm"), 1111},
            {QStringLiteral("metrics.save"), 1126},      {QStringLiteral("shareholders.save"), 1085},
            {QStringLiteral("policies.save"), 1127},     {QStringLiteral("people.protect"), 1127},
            {QStringLiteral("reports.generate"), 1111},  {QStringLiteral("payroll.generate"), 1110},
        };
        // For example, the accounts row adds "accounts.save" under 1113, the same permission its
        // save handler is registered with.
        for (const CorporateRegisterRow &row : corporateRegisterRows())
            all.insert(QLatin1String(row.key) + QStringLiteral(".save"), row.save);
        return all;
    }();
    return permissions;
}

// The distinct permissions of the token table, used as the first gate of the Challenge handler.
// Several actions share a permission, so the 25 actions come down to 13 values; the set leaves
// their order open.
QList<qint64> corporateTokenPermissions()
{
    QSet<qint64> unique;
    for (qint64 permission : corporateChallengePermissions())
        unique.insert(permission);
    return QList<qint64>(unique.begin(), unique.end());
}

// A list page's plain rows: the page'th `size` rows.
QJsonArray corporateSlice(const QList<QJsonObject> &rows, qint64 first, qint64 size)
{
    QJsonArray slice;
    // A negative start counts as 0, and a start past the end or a size of 0 gives an empty array.
    // With 250 rows, first 200 and size 100 give the last 50 rows.
    for (qint64 index = std::max<qint64>(first, 0); index < rows.size() && slice.size() < size; ++index)
        slice.append(rows.at(index));
    return slice;
}

// Reads a JSON number as a whole number of 0 or more and gives the fallback for anything else.
// With fallback 0, 3 gives 3, while 2.5, -1, the text "3" and a missing value give 0. Callers
// choose a fallback that their own check then refuses or skips.
qint64 corporateWholeNumber(const QJsonValue &value, qint64 fallback)
{
    const double number = value.toDouble(-1);
    return value.isDouble() && number >= 0 && number == qint64(number) ? qint64(number) : fallback;
}

// The date a record is listed by: the first of its own dates, as a "yyyy-MM-dd" text.
QString corporateRecordDay(const QJsonObject &record)
{
    const QJsonObject data = record.value(QStringLiteral("data")).toObject();
    // The order of the keys decides when a record has more than one date: with both startsOn and
    // openedOn, startsOn wins. Empty texts are passed over.
    for (const char *key : {"heldOn", "startsOn", "adoptedOn", "recognizedOn", "paidOn", "openedOn"}) {
        const QString text = data.value(QLatin1String(key)).toString();
        // Ten characters keep the day and drop a time after it, so "2024-05-01T08:30" becomes
        // "2024-05-01" and can be compared as text with the query's dates.
        if (!text.isEmpty())
            return text.left(10);
    }
    return {};
}

// A register's save: create (empty version, new id only) or edit the current version, which
// turns the record back into a draft.
QJsonValue corporateSaveRecord(CorporateStore &store, const CorporateRegisterRow &row, CorporateCall &call)
{
    // There are three outcomes: a malformed request is refused with 400 and a missing permission
    // with 403, a conflict with the stored state returns false, and a success returns the id with
    // its new version. The store is not changed before the checks of its branch have passed.
    const QJsonObject record = call.body.value(QStringLiteral("record")).toObject();
    const QJsonValue id = record.value(QStringLiteral("id"));
    const QJsonValue version = record.value(QStringLiteral("version"));
    const QJsonValue data = record.value(QStringLiteral("data"));
    // An id may be a non-empty text or a number; null, a missing id and other types are refused.
    if (!(id.isString() && !id.toString().isEmpty()) && !id.isDouble())
        refuseCorporate(400, QStringLiteral("شناسهٔ رکورد معتبر نیست."));
    if (!version.isString() || !data.isObject())
        refuseCorporate(400, QStringLiteral("رکورد معتبر نیست."));
    const QString key = QLatin1String(row.key);
    // Points into the register's list, or is null when no record has the id. The create branch
    // appends to that list, which can move its elements, but returns without using the pointer
    // again.
    QJsonObject *stored = store.record(key, id);
    // An empty version says that the client has never read the record, so an id already in use is
    // a conflict and not an edit.
    if (version.toString().isEmpty()) {
        if (stored)
            return false;
        const QString next = store.nextVersion();
        // The state is set here and not taken from the request, so a new record starts as a draft.
        store.records(key).append({{QStringLiteral("id"), id},
                                   {QStringLiteral("version"), next},
                                   {QStringLiteral("state"), 1},
                                   {QStringLiteral("data"), data}});
        return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("version"), next}};
    }
    // The version must be the one last handed out. If two clients read the same version, the first
    // save changes it and the second gets false instead of overwriting the first.
    if (!stored || stored->value(QStringLiteral("version")) != version)
        return false;
    // A stored record without a usable state is treated as a draft.
    const qint64 state = corporateWholeNumber(stored->value(QStringLiteral("state")), 1);
    // Records in state 4 are closed to edits, whatever permissions the caller has.
    if (state == 4)
        return false;
    // Past the draft state an edit undoes a confirmation, so it needs more than the save
    // permission: the row's confirm permission in state 2, and 1124 as well in state 3.
    if (state > 1) {
        if (!call.holds(row.confirm) || (state == 3 && !call.holds(1124)))
            refuseCorporate(403, QStringLiteral("دسترسی ویرایش این رکورد فعال نیست."));
        // Only the JSON value true counts; a missing flag, 1 or "true" returns false. The check
        // comes after the permissions, so a caller without them gets the 403 first.
        if (record.value(QStringLiteral("editConfirmed")) != QJsonValue(true))
            return false;
    }
    const QString next = store.nextVersion();
    stored->insert(QStringLiteral("data"), data);
    // Back to state 1, which takes an edited finance entry out of the report summaries until it is
    // confirmed again.
    stored->insert(QStringLiteral("state"), 1);
    stored->insert(QStringLiteral("version"), next);
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("version"), next}};
}

// The monthly payroll: one draft expense of category 10 for each confirmed or published
// engagement, once per period; an engagement without pay is only counted.
QJsonValue corporateGeneratePayroll(CorporateStore &store, CorporateCall &call)
{
    // The fallback 0 lies outside both ranges below, so a missing or fractional year or month ends
    // in false, with nothing created. The year range is that of the Persian solar calendar.
    const qint64 year = corporateWholeNumber(call.body.value(QStringLiteral("year")), 0);
    const qint64 month = corporateWholeNumber(call.body.value(QStringLiteral("month")), 0);
    if (year < 1300 || year > 1600 || month < 1 || month > 12)
        return false;
    // The month has no leading zero: year 1403 and month 2 give "1403/2". This text is stored in
    // each entry and compared on later runs, so another format would no longer match the entries
    // already there.
    const QString period = QStringLiteral("%1/%2").arg(year).arg(month);
    int created = 0;
    int alreadyExists = 0;
    int zeroAmount = 0;
    // A copy of the list, cheap because Qt shares its data, so the loop doesn't depend on the
    // store's lists while entries are appended.
    const QList<QJsonObject> engagements = store.records(QStringLiteral("engagements"));
    for (const QJsonObject &engagement : engagements) {
        const qint64 state = corporateWholeNumber(engagement.value(QStringLiteral("state")), 0);
        if (state != 2 && state != 3)
            continue;
        const QJsonObject terms = engagement.value(QStringLiteral("data")).toObject();
        const QString gross = terms.value(QStringLiteral("monthlyGross")).toString();
        // The pay is read as text. A missing value, "0" and a text that is no whole number all
        // land here, since toLongLong gives 0 when it can't parse.
        if (gross.isEmpty() || gross.toLongLong() == 0) {
            ++zeroAmount;
            continue;
        }
        bool exists = false;
        // Looks for an entry with the same engagement and period in the whole finance register.
        // Its state doesn't matter, so an entry that has since been confirmed still prevents a
        // second one. as_const keeps the loop from detaching the shared list.
        for (const QJsonObject &entry : std::as_const(store.records(QStringLiteral("finance")))) {
            const QJsonObject data = entry.value(QStringLiteral("data")).toObject();
            exists = exists
                || (data.value(QStringLiteral("engagementId")) == engagement.value(QStringLiteral("id"))
                    && data.value(QStringLiteral("payrollPeriod")).toString() == period);
        }
        if (exists) {
            ++alreadyExists;
            continue;
        }
        // Kind 2 is what the report summary adds up as expense. The amount stays a text, which
        // reportAmount parses there. recognizedOn is the day of the run, so the entry falls into
        // report ranges by that day and not by its payroll period.
        QJsonObject data{{QStringLiteral("title"), QStringLiteral("حقوق %1 - %2").arg(terms.value(QStringLiteral("title")).toString(), period)},
                         {QStringLiteral("kind"), 2},
                         {QStringLiteral("category"), 10},
                         {QStringLiteral("amount"), gross},
                         {QStringLiteral("recognizedOn"), QDate::currentDate().toString(Qt::ISODate)},
                         {QStringLiteral("shareholderId"), terms.value(QStringLiteral("shareholderId"))},
                         {QStringLiteral("engagementId"), engagement.value(QStringLiteral("id"))},
                         {QStringLiteral("payrollPeriod"), period}};
        if (terms.contains(QStringLiteral("projectId")))
            data.insert(QStringLiteral("projectId"), terms.value(QStringLiteral("projectId")));
        // The entry starts in state 1, so no report summary counts it before it is confirmed.
        store.records(QStringLiteral("finance"))
            .append({{QStringLiteral("id"), store.nextRecordId(QStringLiteral("finance"))},
                     {QStringLiteral("version"), store.nextVersion()},
                     {QStringLiteral("state"), 1},
                     {QStringLiteral("data"), data}});
        ++created;
    }
    // Each confirmed or published engagement adds to exactly one counter. Of five engagements with
    // one draft, one without pay and one already done for the period, the answer is created 2,
    // alreadyExists 1, zeroAmount 1.
    return QJsonObject{{QStringLiteral("created"), created},
                       {QStringLiteral("alreadyExists"), alreadyExists},
                       {QStringLiteral("zeroAmount"), zeroAmount}};
}

// The people the picker offers: natural persons only or every party, searched by name or
// national code, pageIndex from 0 and pageCount from 1 to 100.
QJsonValue corporatePeopleLookup(CorporateStore &store, CorporateCall &call)
{
    const QString search = call.body.value(QStringLiteral("search")).toString().trimmed();
    const bool naturalOnly = call.body.value(QStringLiteral("naturalOnly")).toBool();
    // The fallback -1 fails the check below, so a missing, negative or fractional value is refused
    // and not read as the first page.
    const qint64 pageIndex = corporateWholeNumber(call.body.value(QStringLiteral("pageIndex")), -1);
    const qint64 pageCount = corporateWholeNumber(call.body.value(QStringLiteral("pageCount")), -1);
    if (pageIndex < 0 || pageCount < 1 || pageCount > 100)
        refuseCorporate(400, QStringLiteral("صفحه معتبر نیست."));
    QList<QJsonObject> found;
    for (const QJsonObject &person : std::as_const(store.people())) {
        if (naturalOnly && !person.value(QStringLiteral("isNatural")).toBool())
            continue;
        // A person stays when either field contains the search text; the match is case-sensitive.
        // An empty or blank search keeps everyone.
        if (!search.isEmpty() && !person.value(QStringLiteral("name")).toString().contains(search)
            && !person.value(QStringLiteral("nationalCode")).toString().contains(search))
            continue;
        found.append(person);
    }
    // Filtering comes before slicing, so pages count only matching people: pageIndex 2 with
    // pageCount 20 starts at match 40. A page past the end is an empty array.
    return corporateSlice(found, pageIndex * pageCount, pageCount);
}

} // namespace

// Registers the handlers on the api. Those that use the store hold the shared pointer and so keep
// it alive. Nothing here reports a failure: the error argument is unused and the result is true.
bool installCorporateRegisterSamples(SampleApi &api, const std::shared_ptr<CorporateStore> &store, QString *)
{
    // Action tokens: the permission of the action they are for.
    addCorporateRead(api, store, QStringLiteral("Corporate/Challenge"), corporateTokenPermissions(), [store](CorporateCall &call) -> QJsonValue {
        const QJsonValue action = call.body.value(QStringLiteral("action"));
        const QJsonValue requestId = call.body.value(QStringLiteral("requestId"));
        // The request id must not be empty, because the token is issued for the user, the action
        // and this id together.
        if (call.request.method != "POST" || !action.isString() || !requestId.isString() || requestId.toString().isEmpty())
            refuseCorporate(400, QStringLiteral("درخواست توکن معتبر نیست."));
        // A lookup with constFind tells an unknown action apart from a known one, so it gets a 400
        // and no permission is made up for it.
        const auto permission = corporateChallengePermissions().constFind(action.toString());
        if (permission == corporateChallengePermissions().constEnd())
            refuseCorporate(400, QStringLiteral("اقدام شناخته نیست."));
        // The gate above lets in a holder of any token permission; this asks for the one that
        // belongs to the action. Someone with only 1119 gets this far, but is refused a token for
        // "finance.confirm", which needs 1111.
        if (!call.holds(*permission))
            throw CorporateRefusal{DevReply::raw(403, "{}", "application/json")};
        return store->issueChallenge(call.claims.userName, action.toString(), requestId.toString());
    });

    for (const CorporateRegisterRow &row : corporateRegisterRows()) {
        const QString key = QLatin1String(row.key);
        // Owners of private documents are picked from the registers too.
        const QList<qint64> readers{row.view, row.save, row.confirm, 1118, 1119};
        addCorporateRead(api, store, QStringLiteral("Corporate/Get") + QLatin1String(row.plural), readers,
                         [store, key](CorporateCall &call) -> QJsonValue {
                             // Works on a copy, so filtering and reversing leave the stored order
                             // alone.
                             QList<QJsonObject> rows = store->records(key);
                             const QString state = call.query(QStringLiteral("state"));
                             if (!state.isEmpty()) {
                                 // The state is compared as text: "2" matches the number 2, but
                                 // "02" matches nothing. A record without a usable state counts as
                                 // "0".
                                 rows.removeIf([&state](const QJsonObject &record) {
                                     return QString::number(corporateWholeNumber(record.value(QStringLiteral("state")), 0)) != state;
                                 });
                             }
                             // A date range keeps the records whose own date lies in it.
                             const QString from = call.query(QStringLiteral("from"));
                             const QString to = call.query(QStringLiteral("to"));
                             if (!from.isEmpty() || !to.isEmpty()) {
                                 // Dates in the form yyyy-MM-dd sort as text in calendar order, so
                                 // no parsing is needed. Both ends belong to the range: up to
                                 // "2024-03-31" keeps that day and drops "2024-04-01". Once either
                                 // end is given, records without a date are left out.
                                 rows.removeIf([&from, &to](const QJsonObject &record) {
                                     const QString day = corporateRecordDay(record);
                                     return day.isEmpty() || (!from.isEmpty() && day < from) || (!to.isEmpty() && day > to);
                                 });
                             }
                             // Newest first, as the registers list them.
                             std::reverse(rows.begin(), rows.end());
                             // Paging comes last, so pages are cut from the filtered and reversed
                             // rows.
                             return corporatePage(rows, call.request);
                         });
        CorporateChangeRule save;
        save.permissions = {row.save};
        // Builds the same name as the token table, for example "budgets.save"; the two must stay
        // alike, or a save would ask for a token that can't be issued.
        save.challenge = [key](const QJsonObject &) -> std::optional<QString> { return key + QStringLiteral(".save"); };
        // The row is captured by value, so the handler doesn't refer to the loop variable.
        save.apply = [store, row](CorporateCall &call) -> QJsonValue { return corporateSaveRecord(*store, row, call); };
        addCorporateChange(api, store, QStringLiteral("Corporate/Save") + QLatin1String(row.name), save);
    }
    // The lists of the other owner kinds of private documents.
    for (const auto &[action, key, permissions] :
         {std::tuple{QStringLiteral("Corporate/GetReportSnapshots"), QStringLiteral("reportSnapshots"), QList<qint64>{1122, 1123, 1111, 1118, 1119}},
          std::tuple{QStringLiteral("Corporate/GetMetrics"), QStringLiteral("metrics"), QList<qint64>{1125, 1126, 1118, 1119}}}) {
        // A structured binding can't be captured by plain name in C++17, so the key is copied into
        // a capture of its own.
        addCorporateRead(api, store, action, permissions, [store, key = key](CorporateCall &call) -> QJsonValue {
            QList<QJsonObject> rows = store->records(key);
            std::reverse(rows.begin(), rows.end());
            // A fixed report's row names its title and range at the top level too.
            for (QJsonObject &row : rows) {
                const QJsonObject data = row.value(QStringLiteral("data")).toObject();
                if (key == QLatin1String("reportSnapshots")) {
                    // The three values are copied from data into the answer's rows only; the
                    // stored reports are not changed.
                    for (const char *field : {"title", "from", "to"})
                        row.insert(QLatin1String(field), data.value(QLatin1String(field)));
                }
            }
            return corporatePage(rows, call.request);
        });
    }

    addCorporateRead(api, store, QStringLiteral("Corporate/PeopleLookup"), corporateStaffPermissions(),
                     [store](CorporateCall &call) -> QJsonValue {
                         // The search and the paging are read from the body, so other methods are
                         // turned away.
                         if (call.request.method != "POST")
                             refuseCorporate(405, QStringLiteral("درخواست معتبر نیست."));
                         return corporatePeopleLookup(*store, call);
                     });
    addCorporateRead(api, store, QStringLiteral("Corporate/SurveyLookup"), {1106, 1107, 1108},
                     [store](CorporateCall &call) -> QJsonValue {
                         // These values come as query text, so the parse flags tell a missing or
                         // malformed number, which is refused, from a real 0, which is the first
                         // page.
                         bool indexOk = false;
                         bool countOk = false;
                         const int pageIndex = call.query(QStringLiteral("pageIndex")).toInt(&indexOk);
                         const int pageCount = call.query(QStringLiteral("pageCount")).toInt(&countOk);
                         if (!indexOk || !countOk || pageIndex < 0 || pageCount < 1 || pageCount > 100)
                             refuseCorporate(400, QStringLiteral("صفحه معتبر نیست."));
                         const QString title = call.query(QStringLiteral("title")).trimmed();
                         QList<QJsonObject> found;
                         for (const QJsonValue &survey : store->surveys()) {
                             if (title.isEmpty() || survey.toObject().value(QStringLiteral("title")).toString().contains(title))
                                 found.append(survey.toObject());
                         }
                         // The cast comes before the multiplication: page index 30,000,000 with a
                         // count of 100 gives 3,000,000,000, more than a 32-bit int holds.
                         return corporateSlice(found, qint64(pageIndex) * pageCount, pageCount);
                     });
    // Projects and cost centres come in pages of 100, whatever page size is asked for.
    addCorporateRead(api, store, QStringLiteral("Corporate/ProjectOptions"), {1109, 1110, 1111, 1114, 1115, 1116, 1117},
                     [store](CorporateCall &call) -> QJsonValue {
                         // Starts as true because a missing page skips the parsing and means page
                         // 1.
                         bool ok = true;
                         const QString text = call.query(QStringLiteral("page"));
                         const int page = text.isEmpty() ? 1 : text.toInt(&ok);
                         if (!ok || page < 1)
                             refuseCorporate(400, QStringLiteral("صفحه معتبر نیست."));
                         // Pages count from 1 here, unlike the two lookups above: page 3 starts at
                         // row 200.
                         return corporateSlice(store->projectOptions(), qint64(page - 1) * 100, 100);
                     });

    // The permission and the action have to agree with the token table, where "payroll.generate"
    // is issued under 1110.
    CorporateChangeRule payroll;
    payroll.permissions = {1110};
    payroll.challenge = [](const QJsonObject &) -> std::optional<QString> { return QStringLiteral("payroll.generate"); };
    payroll.apply = [store](CorporateCall &call) -> QJsonValue { return corporateGeneratePayroll(*store, call); };
    addCorporateChange(api, store, QStringLiteral("Corporate/GeneratePayroll"), payroll);
    return true;
}

} // namespace korvath::devserver
