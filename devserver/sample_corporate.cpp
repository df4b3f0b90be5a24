// The corporate back office of the stand-in: its store and the rules its routes share.
#include "sample_corporate.h"

#include "sample_pictures.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRandomGenerator>

namespace korvath::devserver {

namespace {

// In the order the demo's help lists them.
const QList<QPair<QString, CorporateFault>> &corporateFaultNames()
{
    // These names are what armFault() accepts after the last colon and lists in its error. A new
    // fault needs an entry here to be armed by name, and a place in corporateEarlyFaults or
    // corporateLateFaults below to fire.
    static const QList<QPair<QString, CorporateFault>> names{
        {QStringLiteral("500-before-apply"), CorporateFault::ServerErrorBeforeApply},
        {QStringLiteral("500-after-apply"), CorporateFault::ServerErrorAfterApply},
        {QStringLiteral("delay"), CorporateFault::DelayPastLimit},
        {QStringLiteral("false"), CorporateFault::ReplyFalse},
        {QStringLiteral("401"), CorporateFault::Unauthorized},
        {QStringLiteral("403"), CorporateFault::Forbidden},
        {QStringLiteral("429"), CorporateFault::TooManyRequests},
        {QStringLiteral("wrong-id"), CorporateFault::WrongId},
        {QStringLiteral("bad-version"), CorporateFault::BadVersion},
        {QStringLiteral("object-for-list"), CorporateFault::ObjectForList},
        {QStringLiteral("no-total-count"), CorporateFault::NoTotalCount},
        {QStringLiteral("tall-photos"), CorporateFault::TallPhotos},
        {QStringLiteral("progressive-photos"), CorporateFault::ProgressivePhotos},
        {QStringLiteral("heavy-photos"), CorporateFault::HeavyPhotos},
    };
    return names;
}

// Past the client's 25 s wait for a reply to start.
constexpr int corporateLateMs = 30000;

// The line break keeps the two parts apart: without it user "ab" with id "c" and user "a" with id
// "bc" would share one key.
QString corporateOutcomeKey(const QString &user, const QString &requestId)
{
    return user + QLatin1Char('\n') + requestId;
}

// The faults that answer before anything is read or applied.
DevReply corporateEarlyFault(CorporateFault fault)
{
    switch (fault) {
    case CorporateFault::Unauthorized:
        return DevReply::raw(401, "{}", "application/json");
    case CorporateFault::Forbidden:
        return DevReply::raw(403, "{}", "application/json");
    case CorporateFault::TooManyRequests:
        return DevReply::raw(429, "{}", "application/json");
    case CorporateFault::ReplyFalse:
        return DevReply::json(false);
    default:
        return DevReply::raw(500, "{}", "application/json");
    }
}

// Sixteen data URLs of one PNG 460 × 34,782 pixels large, about 1.9 MB of JSON: a photo list
// under the client's 2 MiB reply cap that asks for a gigabyte if decoded whole.
QJsonArray corporateTallPhotos()
{
    // Built on first use and kept for later requests. One picture is 460 × 34,782 × 4 bytes, about
    // 64 MB in memory, so sixteen come to about 1.02 GB.
    static const QJsonArray photos = [] {
        QImage image(460, 34782, QImage::Format_RGB32);
        image.fill(QColor(0x16, 0x81, 0x4a));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG", 0);
        const QString dataUrl = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
        QJsonArray list;
        for (int index = 0; index < 16; ++index)
            list.append(QJsonObject{{QStringLiteral("dataUrl"), dataUrl}});
        return list;
    }();
    return photos;
}

// Four data URLs of one JPEG.
QJsonArray corporateFourPhotos(const QByteArray &jpeg)
{
    const QString dataUrl = QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpeg.toBase64());
    QJsonArray list;
    for (int index = 0; index < 4; ++index)
        list.append(QJsonObject{{QStringLiteral("dataUrl"), dataUrl}});
    return list;
}

// A progressive JPEG 4,000 × 4,000 pixels large in four components, all header: a photo list
// of about 1.3 kB whose every photo keeps 128 MB of coefficients while it is decoded,
// whatever size it is decoded to.
QJsonArray corporateProgressivePhotos()
{
    static const QJsonArray photos = corporateFourPhotos(sampleFlatJpeg(QSize(4000, 4000), 4, true));
    return photos;
}

// A flat progressive JPEG of 4,000 × 3,000 pixels sampled 4:2:0, whole (35 kB): a photo list
// of 190 kB whose every photo keeps 36 MB of coefficients while it is decoded.
QJsonArray corporateHeavyPhotos()
{
    // At 4:2:0 the two colour components hold a quarter of the 12 million pixels each: 12 + 3 + 3
    // million coefficients of 2 bytes make 36 MB.
    static const QJsonArray photos = corporateFourPhotos(sampleFlatJpeg(QSize(4000, 3000), 3, true, -1, 2));
    return photos;
}

// The faults that bend a reply already made.
DevReply corporateLateFault(std::optional<CorporateFault> fault, QJsonValue data)
{
    // By now the request has been carried out, so these faults alter only what the client sees. A
    // fault that does not fit the shape of the data, such as TallPhotos for an object, leaves it
    // as it is, though takeFault() has already used it up.
    if (!fault)
        return DevReply::json(data);
    switch (*fault) {
    case CorporateFault::ServerErrorAfterApply:
        // A change is applied and remembered at this point, so a client that sends the same
        // request again gets the stored outcome instead of a second change.
        return DevReply::raw(500, "{}", "application/json");
    case CorporateFault::DelayPastLimit:
        return DevReply::json(data).withDelay(corporateLateMs);
    case CorporateFault::WrongId:
        if (data.isObject()) {
            QJsonObject receipt = data.toObject();
            receipt.insert(QStringLiteral("id"), QStringLiteral("another-record"));
            data = receipt;
        }
        return DevReply::json(data);
    case CorporateFault::BadVersion:
        if (data.isObject()) {
            QJsonObject receipt = data.toObject();
            receipt.insert(QStringLiteral("version"), QString());
            data = receipt;
        }
        return DevReply::json(data);
    case CorporateFault::ObjectForList:
        if (data.isArray()) {
            data = QJsonObject{{QStringLiteral("item"), data.toArray().isEmpty() ? QJsonValue() : data.toArray().first()}};
        } else if (data.isObject() && data.toObject().value(QStringLiteral("items")).isArray()) {
            QJsonObject page = data.toObject();
            const QJsonArray items = page.value(QStringLiteral("items")).toArray();
            page.insert(QStringLiteral("items"), items.isEmpty() ? QJsonObject() : items.first().toObject());
            data = page;
        }
        return DevReply::json(data);
    case CorporateFault::NoTotalCount:
        if (data.isObject()) {
            QJsonObject page = data.toObject();
            page.remove(QStringLiteral("totalCount"));
            data = page;
        }
        return DevReply::json(data);
    case CorporateFault::TallPhotos:
        return DevReply::json(data.isArray() ? QJsonValue(corporateTallPhotos()) : data);
    case CorporateFault::ProgressivePhotos:
        return DevReply::json(data.isArray() ? QJsonValue(corporateProgressivePhotos()) : data);
    case CorporateFault::HeavyPhotos:
        return DevReply::json(data.isArray() ? QJsonValue(corporateHeavyPhotos()) : data);
    default:
        return DevReply::json(data);
    }
}

// The two lists split the named faults, five here and nine below, with none in both. The early
// ones are taken before the body is parsed, the late ones once there is data. A fault in neither
// list would stay at the head of its action's queue and block those behind it.
const QList<CorporateFault> corporateEarlyFaults{CorporateFault::ServerErrorBeforeApply, CorporateFault::ReplyFalse,
                                                CorporateFault::Unauthorized, CorporateFault::Forbidden,
                                                CorporateFault::TooManyRequests};
const QList<CorporateFault> corporateLateFaults{CorporateFault::ServerErrorAfterApply, CorporateFault::DelayPastLimit,
                                               CorporateFault::WrongId, CorporateFault::BadVersion,
                                               CorporateFault::ObjectForList, CorporateFault::NoTotalCount,
                                               CorporateFault::TallPhotos, CorporateFault::ProgressivePhotos,
                                               CorporateFault::HeavyPhotos};

// The token's claims, or the refusal: 401 without a valid token, 403 without any of the
// permissions.
std::optional<DevReply> corporateAuthorize(const SampleApi &api, const RecordedRequest &request,
                                           const QList<qint64> &permissions, DevTokens::Claims *claims)
{
    std::optional<DevTokens::Claims> verified;
    if (auto refused = api.tokens().authorize(request, std::nullopt, &verified))
        return refused;
    *claims = *verified;
    // Permission 1000 passes whatever list is asked for, here and in CorporateCall::holds(). An
    // empty permission list therefore admits only its holders.
    if (claims->permissions.contains(1000))
        return std::nullopt;
    for (qint64 permission : permissions) {
        if (claims->permissions.contains(permission))
            return std::nullopt;
        // Being a shareholder can also come from the sample member's profile rather than the
        // token, so this permission has a second way in. The accounts are read under the API's
        // state lock, which is released before the handlers take the store's lock.
        if (permission == corporateShareholders) {
            QMutexLocker lock(&api.stateLock());
            const SampleMember *member = api.accounts().find(claims->userName);
            if (member && member->profile.value(QStringLiteral("isShareholder")) == QJsonValue(true))
                return std::nullopt;
        }
    }
    return DevReply::raw(403, "{}", "application/json");
}

// A text request id of a body, at its top level or under "record".
QString corporateRequestIdOf(const QJsonObject &body, const char *key)
{
    // A text at the top level wins even when it is empty, and "record" is then not looked at. If
    // neither place holds a text the result is empty, which callers treat as missing.
    const QJsonValue top = body.value(QLatin1String(key));
    if (top.isString())
        return top.toString();
    const QJsonValue nested = body.value(QStringLiteral("record")).toObject().value(QLatin1String(key));
    return nested.isString() ? nested.toString() : QString();
}

} // namespace

std::optional<CorporateFault> corporateFaultNamed(const QString &name)
{
    for (const auto &[known, fault] : corporateFaultNames()) {
        if (known == name)
            return fault;
    }
    return std::nullopt;
}

QStringList corporateFaultList()
{
    QStringList names;
    for (const auto &named : corporateFaultNames())
        names.append(named.first);
    return names;
}

// Never returns: the refusal travels as an exception to the handlers of addCorporateRead() and
// addCorporateChange(), which send its reply. Thrown outside their try blocks, it would escape
// them.
void refuseCorporate(int status, const QString &message)
{
    DevReply reply = DevReply::failure(message);
    reply.status = status;
    throw CorporateRefusal{reply};
}

bool CorporateCall::holds(qint64 permission) const
{
    return claims.permissions.contains(1000) || claims.permissions.contains(permission);
}

QString CorporateCall::query(const QString &key) const
{
    return request.query.queryItemValue(key, QUrl::FullyDecoded);
}

CorporateStore::CorporateStore(const QJsonObject &sample)
{
    const QJsonObject registers = sample.value(QStringLiteral("registers")).toObject();
    for (auto entry = registers.constBegin(); entry != registers.constEnd(); ++entry) {
        QList<QJsonObject> &rows = m_records[entry.key()];
        for (const QJsonValue &row : entry.value().toArray())
            rows.append(row.toObject());
        // Numbering goes on from the rows loaded: a "projects" register with 3 rows gives
        // "projects-4" next. New ids stay unique as long as the sample's own numbers do not run
        // past the row count.
        m_recordIds.insert(entry.key(), rows.size());
    }
    for (const QJsonValue &person : sample.value(QStringLiteral("people")).toArray())
        m_people.append(person.toObject());
    m_surveys = sample.value(QStringLiteral("surveys")).toArray();
    // The projects of the register, then cost centres: more than one page of 100.
    for (const QJsonObject &project : std::as_const(m_records[QStringLiteral("projects")])) {
        m_projectOptions.append({{QStringLiteral("id"), project.value(QStringLiteral("id"))},
                                 {QStringLiteral("title"), project.value(QStringLiteral("data")).toObject().value(QStringLiteral("title"))}});
    }
    // Fills the list up to 199 options, so pages of 100 give one full page and one of 99. With 4
    // projects the centres run from 1 to 195; with 199 or more projects none is added.
    for (int centre = 1; m_projectOptions.size() < 199; ++centre) {
        m_projectOptions.append({{QStringLiteral("id"), QStringLiteral("centre-%1").arg(centre)},
                                 {QStringLiteral("title"), QStringLiteral("مرکز هزینهٔ %1").arg(centre)}});
    }
}

// The lock covers only the lookup, while the reference lives on. Callers therefore need to hold
// the store's lock for as long as they use it, as the read and change handlers do around their
// callbacks. An unknown key creates an empty register.
QList<QJsonObject> &CorporateStore::records(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    return m_records[key];
}

// Gives a pointer into the register itself, so edits through it change the store. Adding or
// removing rows can move them and leave the pointer dangling; look the record up again after that.
// Ids match by JSON value, so the number 5 does not find the text "5".
QJsonObject *CorporateStore::record(const QString &key, const QJsonValue &id)
{
    QMutexLocker lock(&m_mutex);
    for (QJsonObject &row : m_records[key]) {
        if (row.value(QStringLiteral("id")) == id)
            return &row;
    }
    return nullptr;
}

// One counter serves the whole store, so a version issued for one record is not issued again for
// another.
QString CorporateStore::nextVersion()
{
    QMutexLocker lock(&m_mutex);
    return QStringLiteral("v%1").arg(++m_versions);
}

QString CorporateStore::nextRecordId(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    return QStringLiteral("%1-%2").arg(key).arg(++m_recordIds[key]);
}

// Ties a token to the user, the action and the request id it was asked for; takeChallenge()
// accepts it for exactly that combination. The loop draws again on a collision, so a waiting
// challenge is not overwritten.
QString CorporateStore::issueChallenge(const QString &user, const QString &action, const QString &requestId)
{
    QMutexLocker lock(&m_mutex);
    QString token;
    do {
        token = DevTokens::newSid() + DevTokens::newSid();
    } while (m_challenges.contains(token));
    m_challenges.insert(token, Challenge{user, action, requestId});
    ++m_challengesIssued;
    return token;
}

bool CorporateStore::takeChallenge(const QString &token, const QString &user, const QString &action,
                                   const QString &requestId)
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_challenges.constFind(token);
    if (found == m_challenges.constEnd())
        return false;
    const bool matches = found->user == user && found->action == action && found->requestId == requestId;
    // Used once, whether or not it matched: a token shown with another request is spent.
    m_challenges.erase(found);
    return matches;
}

int CorporateStore::challengesIssued() const
{
    QMutexLocker lock(&m_mutex);
    return m_challengesIssued;
}

// Three results: nullopt for a request with no stored outcome, a conflict when the id was used
// with another body, or the stored data. Bodies are compared byte for byte, so the same JSON with
// its keys in another order is a conflict.
std::optional<CorporateStore::Replay> CorporateStore::replay(const QString &user, const QString &requestId,
                                                             const QByteArray &body) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_outcomes.constFind(corporateOutcomeKey(user, requestId));
    if (found == m_outcomes.constEnd())
        return std::nullopt;
    if (found->body != body)
        return Replay{true, QJsonValue()};
    return Replay{false, found->data};
}

void CorporateStore::remember(const QString &user, const QString &requestId, const QByteArray &body, const QJsonValue &data)
{
    QMutexLocker lock(&m_mutex);
    m_outcomes.insert(corporateOutcomeKey(user, requestId), Outcome{body, data});
}

bool CorporateStore::holdsOutcome(const QString &user, const QString &requestId) const
{
    QMutexLocker lock(&m_mutex);
    return m_outcomes.contains(corporateOutcomeKey(user, requestId));
}

void CorporateStore::setKeepsRefusals(bool keeps)
{
    QMutexLocker lock(&m_mutex);
    m_keepsRefusals = keeps;
}

bool CorporateStore::keepsRefusals() const
{
    QMutexLocker lock(&m_mutex);
    return m_keepsRefusals;
}

void CorporateStore::setFault(const QString &action, CorporateFault fault)
{
    QMutexLocker lock(&m_mutex);
    m_faults[action].push_back(fault);
}

void CorporateStore::knowAction(const QString &action)
{
    QMutexLocker lock(&m_mutex);
    m_actions.insert(action);
}

QStringList CorporateStore::knownActions() const
{
    QMutexLocker lock(&m_mutex);
    QStringList actions(m_actions.cbegin(), m_actions.cend());
    actions.sort();
    return actions;
}

bool CorporateStore::armFault(const QString &shape, QString *error)
{
    // The last colon splits the shape, so an action may itself contain one: "a:b:delay" is action
    // "a:b" with fault "delay". A colon at position 0 leaves no action and is reported as a wrong
    // shape, like having none.
    const qsizetype colon = shape.lastIndexOf(QLatin1Char(':'));
    const QString action = colon > 0 ? shape.left(colon) : QString();
    const std::optional<CorporateFault> fault = colon > 0 ? corporateFaultNamed(shape.mid(colon + 1)) : std::nullopt;
    const bool known = knownActions().contains(action);
    if (known && fault) {
        setFault(action, *fault);
        return true;
    }
    // A fault that never fires would pass for one the client handled: the tester is told.
    if (error) {
        const QString what = colon <= 0 ? QStringLiteral("not of the shape <action>:<fault>")
            : !known                    ? QStringLiteral("no corporate action is named ") + action
                                        : QStringLiteral("no fault is named ") + shape.mid(colon + 1);
        *error = QStringLiteral("--fault %1: %2\nknown actions: %3\nknown faults: %4")
                     .arg(shape, what, knownActions().join(QStringLiteral(", ")), corporateFaultList().join(QStringLiteral(", ")));
    }
    return false;
}

// Looks only at the head of the queue: if it is not of the wanted kinds it stays, and nothing
// behind it is tried. With a late and then an early fault queued, the first request gets the late
// one and the second the early one.
std::optional<CorporateFault> CorporateStore::takeFault(const QString &action, const QList<CorporateFault> &kinds)
{
    QMutexLocker lock(&m_mutex);
    auto found = m_faults.find(action);
    if (found == m_faults.end() || found->empty())
        return std::nullopt;
    const CorporateFault next = found->front();
    if (!kinds.contains(next))
        return std::nullopt;
    found->pop_front();
    return next;
}

int CorporateStore::pendingFaults(const QString &action) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_faults.constFind(action);
    return found == m_faults.constEnd() ? 0 : int(found->size());
}

QJsonObject corporatePage(const QList<QJsonObject> &rows, const RecordedRequest &request)
{
    // A missing parameter takes its default, while a present but unusable one, such as pageSize 0
    // or 101, is refused with 400 instead of being adjusted.
    const auto number = [&request](const QString &key, int fallback, int maximum) {
        if (!request.query.hasQueryItem(key))
            return fallback;
        bool ok = false;
        const int value = request.query.queryItemValue(key).toInt(&ok);
        if (!ok || value < 1 || value > maximum)
            refuseCorporate(400, QStringLiteral("صفحه معتبر نیست."));
        return value;
    };
    const int page = number(QStringLiteral("page"), 1, 100000);
    const int size = number(QStringLiteral("pageSize"), 20, 100);
    QJsonArray items;
    // Page 3 of size 20 starts at index 40. Past the last row the items are empty but totalCount
    // still gives the full number.
    for (qsizetype index = qsizetype(page - 1) * size; index < rows.size() && items.size() < size; ++index)
        items.append(rows.at(index));
    return QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("totalCount"), rows.size()}};
}

void addCorporateRead(SampleApi &api, const std::shared_ptr<CorporateStore> &store, const QString &action,
                      QList<qint64> permissions, CorporateRead read)
{
    store->knowAction(action);
    // The handler holds api by reference, so api has to outlive it; the store is kept alive by the
    // shared pointer. Authorization comes before the faults, so a refused caller uses none up.
    api.addAction(action, [&api, store, action, permissions, read](const RecordedRequest &request) {
        DevTokens::Claims claims;
        if (auto refused = corporateAuthorize(api, request, permissions, &claims))
            return *refused;
        if (const auto fault = store->takeFault(action, corporateEarlyFaults))
            return corporateEarlyFault(*fault);
        CorporateCall call{request, claims, request.jsonBody(), QString()};
        QJsonValue data;
        try {
            // The callback runs under the store's lock, so it sees the registers between two
            // changes, never in the middle of one. A refusal it throws skips the late faults,
            // which stay queued.
            QMutexLocker lock(&store->mutex());
            data = read(call);
        } catch (const CorporateRefusal &refusal) {
            return refusal.reply;
        }
        return corporateLateFault(store->takeFault(action, corporateLateFaults), data);
    });
}

void addCorporateChange(SampleApi &api, const std::shared_ptr<CorporateStore> &store, const QString &action,
                        CorporateChangeRule rule)
{
    store->knowAction(action);
    api.addAction(action, [&api, store, action, rule](const RecordedRequest &request) {
        DevTokens::Claims claims;
        if (auto refused = corporateAuthorize(api, request, rule.permissions, &claims))
            return *refused;
        // A rule may take the JSON text from the request in its own way. If it finds none the text
        // is empty, which fails the object check below with 400.
        const QByteArray text = rule.bodyText ? rule.bodyText(request).value_or(QByteArray()) : request.body;
        if (const auto fault = store->takeFault(action, corporateEarlyFaults)) {
            // With keepsRefusals() on, the false is stored under the request id, so a repeat is
            // answered with it instead of applying the change. The holdsOutcome() check keeps an
            // earlier outcome, such as an applied change's receipt, from being overwritten.
            if (*fault == CorporateFault::ReplyFalse && store->keepsRefusals()) {
                const QString refusedId = corporateRequestIdOf(QJsonDocument::fromJson(text).object(), "requestId");
                if (!refusedId.isEmpty() && !store->holdsOutcome(claims.userName, refusedId))
                    store->remember(claims.userName, refusedId, text, QJsonValue(false));
            }
            return corporateEarlyFault(*fault);
        }
        const QJsonDocument document = QJsonDocument::fromJson(text);
        if (request.method != "POST" || !document.isObject())
            return DevReply::failure(QStringLiteral("درخواست معتبر نیست.")).withStatus(400);
        CorporateCall call{request, claims, document.object(), QString()};
        call.requestId = corporateRequestIdOf(call.body, "requestId");
        if (call.requestId.isEmpty())
            return DevReply::failure(QStringLiteral("شناسهٔ درخواست لازم است.")).withStatus(400);
        // Held from the replay check to remember(), so two copies of one request arriving together
        // cannot both be applied: the second finds the outcome of the first.
        QMutexLocker lock(&store->mutex());
        // The same request again: its outcome, not a second change.
        if (const auto stored = store->replay(claims.userName, call.requestId, text)) {
            if (stored->conflict)
                return DevReply::failure(QStringLiteral("این شناسهٔ درخواست با اطلاعات دیگری ثبت شده است.")).withStatus(409);
            return corporateLateFault(store->takeFault(action, corporateLateFaults), stored->data);
        }
        if (rule.challenge) {
            // The rule decides by the body whether a challenge is due. It comes after the replay
            // check because the token is spent on first use: a repeated request carrying the same
            // token would otherwise be refused.
            if (const std::optional<QString> challenge = rule.challenge(call.body)) {
                const QString token = corporateRequestIdOf(call.body, "altchaToken");
                if (token.isEmpty() || !store->takeChallenge(token, claims.userName, *challenge, call.requestId))
                    return DevReply::failure(QStringLiteral("توکن اقدام معتبر نیست.")).withStatus(400);
            }
        }
        QJsonValue data;
        try {
            data = rule.apply(call);
        } catch (const CorporateRefusal &refusal) {
            // A refused change is not remembered, so the same request id may be tried again, with
            // another body too. A challenge token it brought is already spent.
            return refusal.reply;
        }
        store->remember(claims.userName, call.requestId, text, data);
        return corporateLateFault(store->takeFault(action, corporateLateFaults), data);
    });
}

bool installCorporateSamples(SampleApi &api, QString *error)
{
    const auto sample = api.readSample(QStringLiteral("corporate/registers.json"), error);
    if (!sample)
        return false;
    auto store = std::make_shared<CorporateStore>(sample->object());
    if (!installCorporatePeopleSamples(api, store, error))
        return false;
    api.setCorporate(store);
    installCorporateMemberSamples(api, store);
    // Nothing is undone on failure: whatever the earlier steps registered stays, and the store is
    // already set on api.
    if (!installCorporateRegisterSamples(api, store, error) || !installCorporateMetricSamples(api, store, error)
        || !installCorporateAssetSamples(api, store, error) || !installCorporateGovernanceSamples(api, store, error))
        return false;
    installCorporateReportSamples(api, store);
    installCorporateInboxSamples(api, store);
    installCorporatePolicySamples(api, store);
    installCorporateDocumentSamples(api, store);
    return true;
}

} // namespace korvath::devserver
