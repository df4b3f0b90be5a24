// The media metrics register of the stand-in: the records by range, the latest observation of
// every source, the content produced in a range, hand-typed saves and state changes.
#include "sample_corporate.h"

#include <QDate>

namespace korvath::devserver {

namespace {

// The metric names a save is checked against; sampleMetricDataValid looks at these keys alone,
// while sampleSaveMetric stores the data object whole, so a key outside this list is kept without
// a check.
const QStringList &sampleMetricKeys()
{
    static const QStringList keys{QStringLiteral("contentCount"), QStringLiteral("views"),          QStringLiteral("likes"),
                                  QStringLiteral("comments"),     QStringLiteral("shares"),         QStringLiteral("replies"),
                                  QStringLiteral("followersAtEnd"), QStringLiteral("uniqueAudience"), QStringLiteral("producedSeconds")};
    return keys;
}

// An absent, non-numeric or fractional state reads as 0. No operation in sampleChangeMetric starts
// from 0, so such a record cannot be confirmed, published, withdrawn or revised; a save still
// works and puts it in state 1.
qint64 sampleMetricState(const QJsonObject &record)
{
    const double state = record.value(QStringLiteral("state")).toDouble(0);
    return state == qint64(state) ? qint64(state) : 0;
}

// A day of the query ("YYYY-MM-DD" only); none when absent, 400 when malformed.
std::optional<QDate> sampleMetricDay(CorporateCall &call, const QString &key)
{
    const QString text = call.query(key);
    if (text.isEmpty())
        return std::nullopt;
    const QDate day = QDate::fromString(text, Qt::ISODate);
    // The ISO parser can accept text with a time after the day, such as "2024-03-01T08:00"; the
    // length test refuses it. The callers use the answer directly, so they rely on refuseCorporate
    // not returning.
    if (!day.isValid() || text.size() != 10)
        refuseCorporate(400, QStringLiteral("بازهٔ تاریخ معتبر نیست."));
    return day;
}

// A record overlaps the range when its own days do.
bool sampleMetricInRange(const QJsonObject &record, const std::optional<QDate> &from, const std::optional<QDate> &to)
{
    const QJsonObject data = record.value(QStringLiteral("data")).toObject();
    const QDate start = QDate::fromString(data.value(QStringLiteral("from")).toString(), Qt::ISODate);
    const QDate end = QDate::fromString(data.value(QStringLiteral("to")).toString(), Qt::ISODate);
    // Both ends count as inside: with "from" at 2024-03-10, a record for 03-01 to 03-10 stays, and
    // one ending 03-09 goes. A record whose day is missing or unreadable is not excluded by that
    // side.
    if (from && end.isValid() && end < *from)
        return false;
    if (to && start.isValid() && start > *to)
        return false;
    return true;
}

// The hand-typed data a save may carry: a basis of its own, a channel, days in order, whole
// metrics of at most 18 digits, a monthly record's Solar year and month.
bool sampleMetricDataValid(const QJsonObject &data)
{
    // "daily-observation" is refused here, so a page cannot save a record that passes for an
    // observed one.
    const QString basis = data.value(QStringLiteral("basis")).toString();
    if (basis != QStringLiteral("daily-manual") && basis != QStringLiteral("monthly-manual"))
        return false;
    // A missing or non-numeric channel reads as 0 and so fails the lower bound; 2.5 fails the
    // whole-number test.
    const double channel = data.value(QStringLiteral("channel")).toDouble(0);
    if (channel < 1 || channel > 9 || channel != qint64(channel))
        return false;
    const QDate from = QDate::fromString(data.value(QStringLiteral("from")).toString(), Qt::ISODate);
    const QDate to = QDate::fromString(data.value(QStringLiteral("to")).toString(), Qt::ISODate);
    // A single day, with both ends equal, is valid.
    if (!from.isValid() || !to.isValid() || to < from)
        return false;
    // Null or absent metrics are allowed one by one, but a record with none of them set is refused
    // after the loop.
    bool any = false;
    for (const QString &key : sampleMetricKeys()) {
        const QJsonValue value = data.value(key);
        if (value.isNull() || value.isUndefined())
            continue;
        // Metrics travel as digit text, so the JSON number 120 is refused and "120" passes.
        // Eighteen digits always fit a signed 64-bit integer, while a JSON number held as a double
        // loses exactness above 2^53. The explicit '0' to '9' range also keeps out Persian digits,
        // signs and separators.
        const QString text = value.toString();
        if (!value.isString() || text.isEmpty() || text.size() > 18
            || !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return false;
        any = true;
    }
    if (!any)
        return false;
    // Year and month are required of monthly records alone; a daily one passes without them.
    // Absent values read as 0 and fail the ranges.
    if (basis == QStringLiteral("monthly-manual")) {
        const double year = data.value(QStringLiteral("year")).toDouble(0);
        const double month = data.value(QStringLiteral("month")).toDouble(0);
        return year >= 1300 && year <= 1600 && month >= 1 && month <= 12;
    }
    return true;
}

// Creates a record when the sent version is empty, otherwise edits the one with that id. A
// malformed body gets 400 and a missing permission 403; invalid data, a taken id, a stale version
// and an unconfirmed edit are answered with false, leaving the register untouched.
QJsonValue sampleSaveMetric(CorporateStore &store, CorporateCall &call)
{
    const QJsonObject record = call.body.value(QStringLiteral("record")).toObject();
    const QJsonValue id = record.value(QStringLiteral("id"));
    const QJsonValue version = record.value(QStringLiteral("version"));
    const QJsonValue data = record.value(QStringLiteral("data"));
    // The version must be present as text even for a new record, so a body that merely lost its
    // version is not taken for a creation.
    if (!id.isString() || id.toString().isEmpty() || !version.isString() || !data.isObject())
        refuseCorporate(400, QStringLiteral("رکورد معتبر نیست."));
    if (!sampleMetricDataValid(data.toObject()))
        return false;
    // This pointer leads into the register itself, and the edit below writes through it. Appending
    // to the list may move its records, so the pointer must not be used after an append; the
    // creating branch returns straight away.
    QJsonObject *stored = store.record(QStringLiteral("metrics"), id);
    const QString next = store.nextVersion();
    if (version.toString().isEmpty()) {
        // A client-made id is taken only once.
        if (stored)
            return false;
        // A new record starts in state 1, the state from which sampleChangeMetric can confirm it.
        store.records(QStringLiteral("metrics"))
            .append({{QStringLiteral("id"), id}, {QStringLiteral("version"), next}, {QStringLiteral("state"), 1}, {QStringLiteral("data"), data}});
        return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("version"), next}};
    }
    // The sent version must equal the stored one, so of two pages that opened the same record, the
    // second to save is refused instead of overwriting the first.
    if (!stored || stored->value(QStringLiteral("version")) != version)
        return false;
    // The stored basis decides, not the sent one: the sent data has already passed as manual, so
    // checking it would let an observation be overwritten by hand-typed data.
    const QString basis = stored->value(QStringLiteral("data")).toObject().value(QStringLiteral("basis")).toString();
    if (basis == QStringLiteral("daily-observation"))
        return false;
    const qint64 state = sampleMetricState(*stored);
    // A record in state 3 needs 1124 besides the 1126 listed for the save route.
    if (state == 3 && !call.holds(1124))
        refuseCorporate(403, QStringLiteral("دسترسی ویرایش این رکورد فعال نیست."));
    // States 2 and 3 need an explicit confirmation, and it must be the JSON value true; 1 or
    // "true" does not count.
    if (state > 1 && record.value(QStringLiteral("editConfirmed")) != QJsonValue(true))
        return false;
    // The data is replaced, not merged, so a metric left out of the save disappears. The state
    // falls back to 1 whatever it was, so an edited record has to be confirmed and published
    // again.
    stored->insert(QStringLiteral("data"), data);
    stored->insert(QStringLiteral("state"), 1);
    stored->insert(QStringLiteral("version"), next);
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("version"), next}};
}

// Moves a record between states without touching its data: confirm 1 to 2, publish 2 to 3,
// withdraw 3 to 2, revise 2 or 3 to 1. Each step needs its own permission, and the answer is false
// when the step does not apply.
QJsonValue sampleChangeMetric(CorporateStore &store, CorporateCall &call)
{
    const QString operation = call.body.value(QStringLiteral("operation")).toString();
    const QJsonObject record = call.body.value(QStringLiteral("record")).toObject();
    QJsonObject *stored = store.record(QStringLiteral("metrics"), record.value(QStringLiteral("id")));
    if (!stored)
        refuseCorporate(404, QStringLiteral("رکورد پیدا نشد."));
    const qint64 state = sampleMetricState(*stored);
    // Both the version and the state the page saw must still hold. A missing expectedState reads
    // as -1, which matches none of the states 1 to 3.
    if (stored->value(QStringLiteral("version")) != record.value(QStringLiteral("version"))
        || call.body.value(QStringLiteral("expectedState")).toDouble(-1) != double(state))
        return false;
    const bool observed = stored->value(QStringLiteral("data")).toObject().value(QStringLiteral("basis"))
        == QJsonValue(QStringLiteral("daily-observation"));
    // Trimmed first, so a reason made of spaces counts as empty and stops a withdraw or revise.
    const QString reason = call.body.value(QStringLiteral("reason")).toString().trimmed();
    // 0 stands for "no step allowed". A wrong state, a missing permission, an empty reason and an
    // unknown operation all leave it at 0, so they get the same answer. Revising from state 3
    // takes both 1124 and 1126, and an observed record is not revised at all, in line with
    // sampleSaveMetric, which refuses to edit one.
    qint64 next = 0;
    if (operation == QStringLiteral("confirm") && state == 1 && call.holds(1126))
        next = 2;
    else if (operation == QStringLiteral("publish") && state == 2 && call.holds(1124))
        next = 3;
    else if (operation == QStringLiteral("withdraw") && state == 3 && call.holds(1124) && !reason.isEmpty())
        next = 2;
    else if (operation == QStringLiteral("revise") && (state == 2 || (state == 3 && call.holds(1124))) && call.holds(1126)
             && !observed && !reason.isEmpty())
        next = 1;
    if (next == 0)
        return false;
    // The fresh version makes any page still holding the old one fail its next save or state
    // change.
    const QString version = store.nextVersion();
    stored->insert(QStringLiteral("state"), next);
    stored->insert(QStringLiteral("version"), version);
    return QJsonObject{{QStringLiteral("id"), stored->value(QStringLiteral("id"))}, {QStringLiteral("version"), version}};
}

// The production of a range: the sample's days summed per channel, in channel order.
QJsonArray sampleMetricProduction(const QJsonArray &days, const QDate &from, const QDate &to)
{
    // QMap keeps its keys sorted, which gives the channel order of the answer. A channel with no
    // day in the range gets no row, not a row of zeros.
    QMap<qint64, QJsonObject> channels;
    for (const QJsonValue &value : days) {
        const QJsonObject day = value.toObject();
        const QDate date = QDate::fromString(day.value(QStringLiteral("day")).toString(), Qt::ISODate);
        if (!date.isValid() || date < from || date > to)
            continue;
        const qint64 channel = qint64(day.value(QStringLiteral("channel")).toDouble());
        // The first day of a channel creates an empty row here and the sums start from 0; days
        // with contentCount 3 and 5 end as 8.
        QJsonObject &row = channels[channel];
        row.insert(QStringLiteral("channel"), channel);
        row.insert(QStringLiteral("available"), true);
        for (const QString &key : {QStringLiteral("contentCount"), QStringLiteral("producedSeconds")})
            row.insert(key, row.value(key).toDouble(0) + day.value(key).toDouble(0));
    }
    QJsonArray rows;
    for (const QJsonObject &row : std::as_const(channels))
        rows.append(row);
    return rows;
}

} // namespace

// Reads the sample before adding any route, so a failed read returns false with none of these
// routes installed. The sample supplies the observations and production days; the records come
// from the store's "metrics" list.
bool installCorporateMetricSamples(SampleApi &api, const std::shared_ptr<CorporateStore> &store, QString *error)
{
    const auto sample = api.readSample(QStringLiteral("corporate/metrics.json"), error);
    if (!sample)
        return false;
    // The handlers below capture their own copies of these arrays, since they run after this
    // function has returned. Saves and state changes do not alter them.
    const QJsonArray observations = sample->object().value(QStringLiteral("observations")).toArray();
    const QJsonArray productionDays = sample->object().value(QStringLiteral("production")).toArray();

    // The register list, narrowed to the records that overlap "from" and "to" when given
    // (this replaces the plain list of the registers' routes).
    addCorporateRead(api, store, QStringLiteral("Corporate/GetMetrics"), {1125, 1126, 1118, 1119}, [store](CorporateCall &call) -> QJsonValue {
        const std::optional<QDate> from = sampleMetricDay(call, QStringLiteral("from"));
        const std::optional<QDate> to = sampleMetricDay(call, QStringLiteral("to"));
        // A copy of the list, so that narrowing and reversing it leave the register as it is.
        QList<QJsonObject> rows = store->records(QStringLiteral("metrics"));
        rows.removeIf([&](const QJsonObject &record) { return !sampleMetricInRange(record, from, to); });
        // Saves append at the end, so reversing puts the newest records first; it has to happen
        // before the page is cut.
        std::reverse(rows.begin(), rows.end());
        return corporatePage(rows, call.request);
    });
    addCorporateRead(api, store, QStringLiteral("Corporate/MetricObservation"), {1125},
                     [observations](CorporateCall &) -> QJsonValue { return observations; });
    addCorporateRead(api, store, QStringLiteral("Corporate/MetricProduction"), {1125}, [productionDays](CorporateCall &call) -> QJsonValue {
        const std::optional<QDate> from = sampleMetricDay(call, QStringLiteral("from"));
        const std::optional<QDate> to = sampleMetricDay(call, QStringLiteral("to"));
        // Unlike the list above, this read needs both days, and in order; the same day twice is a
        // valid range of one day.
        if (!from || !to || *to < *from)
            refuseCorporate(400, QStringLiteral("بازهٔ تاریخ معتبر نیست."));
        return sampleMetricProduction(productionDays, *from, *to);
    });

    CorporateChangeRule save;
    save.permissions = {1126};
    save.challenge = [](const QJsonObject &) -> std::optional<QString> { return QStringLiteral("metrics.save"); };
    save.apply = [store](CorporateCall &call) -> QJsonValue { return sampleSaveMetric(*store, call); };
    addCorporateChange(api, store, QStringLiteral("Corporate/SaveMetric"), save);

    CorporateChangeRule change;
    // Both permissions are listed for the route; which one an operation needs is decided in
    // sampleChangeMetric.
    change.permissions = {1124, 1126};
    change.challenge = [](const QJsonObject &body) -> std::optional<QString> {
        const QString operation = body.value(QStringLiteral("operation")).toString();
        // Publish and withdraw, the steps into and out of state 3, get a challenge name of their
        // own. An unknown operation falls to "metrics.save" here and is then answered with false
        // by sampleChangeMetric.
        return operation == QStringLiteral("publish") || operation == QStringLiteral("withdraw") ? QStringLiteral("reports.publish")
                                                                                                   : QStringLiteral("metrics.save");
    };
    change.apply = [store](CorporateCall &call) -> QJsonValue { return sampleChangeMetric(*store, call); };
    addCorporateChange(api, store, QStringLiteral("Corporate/ChangeMetric"), change);
    return true;
}

} // namespace korvath::devserver
