#pragma once

#include "sample_api.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QRecursiveMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace korvath::devserver {

// The corporate back office of the stand-in: one store of records, people and lists, and the
// rules every corporate route shares, written once here so that each group of routes only
// says what it reads or changes:
//   - the access token and its permission are checked before anything else (401, 403);
//   - a change names its "requestId" (at the top level or under "record"); the same id with
//     the same body bytes answers the stored outcome again, with another body 409;
//   - most changes carry a single-use action token ("altchaToken") that "Corporate/Challenge"
//     issued to the same user for the same action and request id;
//   - saves answer {"id", "version"} with a new version, refuse a stale version (false), and
//     take an empty version as "create only";
//   - one-shot faults per action, set by tests on the store and by the demo with
//     --fault <action>:<fault> (scripts/demo passes KORVATH_DEMO_FAULT on).

// A one-shot misbehaviour of a corporate action, by the name the demo's switch uses.
enum class CorporateFault {
    ServerErrorBeforeApply, // "500-before-apply": 500, nothing applied
    ServerErrorAfterApply,  // "500-after-apply": applied and kept, then 500
    DelayPastLimit,         // "delay": answered 30 s late, past the client's 25 s limit
    ReplyFalse,             // "false": the data false, nothing applied
    Unauthorized,           // "401"
    Forbidden,              // "403"
    TooManyRequests,        // "429"
    WrongId,                // "wrong-id": applied, the receipt names another id
    BadVersion,             // "bad-version": applied, the receipt's version is empty
    ObjectForList,          // "object-for-list": a list answers an object in its place
    NoTotalCount,           // "no-total-count": a page answers without "totalCount"
    TallPhotos,             // "tall-photos": a photo list answers 16 PNGs of 460 × 34,782 pixels
    ProgressivePhotos,      // "progressive-photos": a photo list answers 4 progressive JPEGs of
                            // 4,000 × 4,000 pixels in four components, each a few hundred bytes
    HeavyPhotos,            // "heavy-photos": a photo list answers 4 progressive JPEGs of
                            // 4,000 × 3,000 pixels sampled 4:2:0, each 36 MB to decode
};
std::optional<CorporateFault> corporateFaultNamed(const QString &name);
// Every fault's name, in the order above.
QStringList corporateFaultList();

// A handler's answer that is not the request's outcome (a malformed body, a missing record):
// answered as it is and never kept under the request id.
struct CorporateRefusal
{
    DevReply reply;
};
[[noreturn]] void refuseCorporate(int status, const QString &message);

// What a corporate handler is given.
struct CorporateCall
{
    const RecordedRequest &request;
    DevTokens::Claims claims;
    QJsonObject body;  // a POST's JSON object, empty for a GET
    QString requestId; // a change's request id

    // 1000 holds every permission.
    bool holds(qint64 permission) const;
    QString query(const QString &key) const;
};

class CorporateStore
{
public:
    // Reads sample/corporate/registers.json: {"registers": {"<key>": [records]}, "people",
    // "surveys"}.
    explicit CorporateStore(const QJsonObject &sample);

    // Held while a handler runs; tests take it to read or change the records.
    QRecursiveMutex &mutex() const { return m_mutex; }

    // The records of a register key ("terms" … "budgets", "reportSnapshots", "metrics"), in
    // the order they were made.
    QList<QJsonObject> &records(const QString &key);
    QJsonObject *record(const QString &key, const QJsonValue &id);
    QList<QJsonObject> &people() { return m_people; }
    const QJsonArray &surveys() const { return m_surveys; }
    // The projects and cost centres offered by "Corporate/ProjectOptions": 199 of them.
    const QList<QJsonObject> &projectOptions() const { return m_projectOptions; }

    // A new version text ("v<n>"), never given before.
    QString nextVersion();
    // A new record id of a register key ("<key>-<n>").
    QString nextRecordId(const QString &key);

    // Action tokens: single use, bound to the user, the action and the request id.
    QString issueChallenge(const QString &user, const QString &action, const QString &requestId);
    bool takeChallenge(const QString &token, const QString &user, const QString &action, const QString &requestId);
    int challengesIssued() const;

    // The outcome kept for (user, request id): its data for the same body bytes, a conflict for
    // another body; none when the id is new.
    struct Replay
    {
        bool conflict = false;
        QJsonValue data;
    };
    std::optional<Replay> replay(const QString &user, const QString &requestId, const QByteArray &body) const;
    void remember(const QString &user, const QString &requestId, const QByteArray &body, const QJsonValue &data);
    bool holdsOutcome(const QString &user, const QString &requestId) const;

    // The actions whose faults the routes play (each read and change route names its own).
    void knowAction(const QString &action);
    QStringList knownActions() const; // sorted
    // One-shot faults of an action, used in the order they were set.
    void setFault(const QString &action, CorporateFault fault);
    // "<action>:<fault>" of a known action and a known fault; otherwise nothing is set, false is
    // returned and the error says what is wrong, listing the known actions and faults.
    bool armFault(const QString &shape, QString *error = nullptr);
    // Takes the next fault of the action when it is one of `kinds`.
    std::optional<CorporateFault> takeFault(const QString &action, const QList<CorporateFault> &kinds);
    int pendingFaults(const QString &action) const;
    // Plays a server that keeps a refusal ("false") under its request id as it keeps an applied
    // change: the same id with another body is then a conflict (409) for good.
    void setKeepsRefusals(bool keeps);
    bool keepsRefusals() const;

private:
    struct Outcome
    {
        QByteArray body;
        QJsonValue data;
    };
    struct Challenge
    {
        QString user;
        QString action;
        QString requestId;
    };

    mutable QRecursiveMutex m_mutex;
    bool m_keepsRefusals = false;
    QHash<QString, QList<QJsonObject>> m_records;
    QList<QJsonObject> m_people;
    QJsonArray m_surveys;
    QList<QJsonObject> m_projectOptions;
    qint64 m_versions = 1;
    QHash<QString, qint64> m_recordIds;
    QHash<QString, Challenge> m_challenges;
    int m_challengesIssued = 0;
    QHash<QString, Outcome> m_outcomes; // user + '\n' + request id
    QHash<QString, std::deque<CorporateFault>> m_faults;
    QSet<QString> m_actions;
};

// In a permission list: any signed-in account whose profile says "isShareholder" true (the
// member routes of the shareholders' area).
inline constexpr qint64 corporateShareholders = -1;

// A page of rows for the "page" and "pageSize" texts of a request (1 and 20 when absent):
// {"items", "totalCount"}; 400 for texts that are not whole numbers in range.
QJsonObject corporatePage(const QList<QJsonObject> &rows, const RecordedRequest &request);

// A read of the back office: token and permission (any of them) first, then a fault of the
// action, then the handler under the store's lock; its data is the reply.
using CorporateRead = std::function<QJsonValue(CorporateCall &call)>;
void addCorporateRead(SampleApi &api, const std::shared_ptr<CorporateStore> &store, const QString &action,
                      QList<qint64> permissions, CorporateRead read);

// A change of the back office: token and permission first, then a fault, the request id and
// its stored outcome, the action token, and the change itself, whose data (false included) is
// kept as the request's outcome.
struct CorporateChangeRule
{
    // Who may send it at all (any of them; 1000 always).
    QList<qint64> permissions;
    // The action its token must have been issued for, given the body; none: no token (the
    // asset changes).
    std::function<std::optional<QString>(const QJsonObject &body)> challenge;
    // Applies it under the store's lock; false refuses it. CorporateRefusal for an answer that
    // is not its outcome.
    std::function<QJsonValue(CorporateCall &call)> apply;
    // The change's JSON text when the request does not carry it as its body (the metadata part
    // of a multipart upload); none is a malformed request. The text also stands for the
    // request when its id comes again. Unset: the body itself.
    std::function<std::optional<QByteArray>(const RecordedRequest &request)> bodyText;
};
void addCorporateChange(SampleApi &api, const std::shared_ptr<CorporateStore> &store, const QString &action,
                        CorporateChangeRule rule);

// The registers' routes (lists, saves, payroll), the lookups and "Corporate/Challenge".
bool installCorporateRegisterSamples(SampleApi &api, const std::shared_ptr<CorporateStore> &store, QString *error);
// The registers' state actions (confirm, publish, change, disclosure), their history and the
// election source.
bool installCorporateGovernanceSamples(SampleApi &api, const std::shared_ptr<CorporateStore> &store, QString *error);
// The media metrics register (sample/corporate/metrics.json): its list by range, observations,
// production, saves and state changes.
bool installCorporateMetricSamples(SampleApi &api, const std::shared_ptr<CorporateStore> &store, QString *error);
// The company assets register (sample/corporate/assets.json; the records "assets" and
// "assetPhotos" of the store): its list, photos, saves, uploads, main photo and deletions.
bool installCorporateAssetSamples(SampleApi &api, const std::shared_ptr<CorporateStore> &store, QString *error);
// The people and shareholders register (sample/corporate/people.json; the records
// "shareholders" and "shareholderAccounts" of the store): its search, the accounts to link,
// saves and the protection of older files.
bool installCorporatePeopleSamples(SampleApi &api, const std::shared_ptr<CorporateStore> &store, QString *error);
// The financial summary, its spreadsheet and the fixed reports' detail, generation and
// publication.
void installCorporateReportSamples(SampleApi &api, const std::shared_ptr<CorporateStore> &store);
// The shareholders' messages inbox: its list, opening (marks read) and deleting.
void installCorporateInboxSamples(SampleApi &api, const std::shared_ptr<CorporateStore> &store);
// The company's rules: "Corporate/GetPolicy" and "Corporate/SavePolicy".
void installCorporatePolicySamples(SampleApi &api, const std::shared_ptr<CorporateStore> &store);
// The private documents: per owner a PDF and a PNG made on first listing, their list, the
// download under each one's own type, the multipart upload (size, digest and leading bytes
// checked again) and publishing or archiving.
void installCorporateDocumentSamples(SampleApi &api, const std::shared_ptr<CorporateStore> &store);
// The shareholders' area: "Shareholder/Mine", the "CorporateMember" reads and the private
// message form, whose messages join the staff inbox (the store's "messages").
void installCorporateMemberSamples(SampleApi &api, const std::shared_ptr<CorporateStore> &store);

} // namespace korvath::devserver
