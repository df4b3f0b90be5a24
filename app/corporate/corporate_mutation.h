#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "admin_console/console_page.h"
#include "core/net/endpoint.h"
#include "core/text/ordered_json_fwd.h"
#include "corporate/corporate_payload.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>

#include <QList>

#include <array>
#include <functional>
#include <optional>

namespace korvath {

class ContentFields;
class UnsavedEdits;

// A new request of a page's main button, as the page's checks and question leave it.
struct CorporateWrite
{
    qint64 permission = 0;         // under which the change is sent
    Endpoint endpoint;             // where the change goes
    std::optional<QString> action; // the action token's name; none sends no token
    // The body, for the page's current request id and the token (none without one). It may
    // throw: the form holds what cannot be sent.
    std::function<OrderedJson(const std::optional<QString> &token)> body;
    // Shown when the token or the body fails; nothing went out then.
    QString startFailure;
};

// The write discipline of every corporate editor, action and command page, on top of the
// secured page frame. The first time a change goes out its body (as JSON text, in the order
// it was built) and its endpoint are frozen; until the server answers about that request (a
// confirmation, a complete receipt, or a reply of false) every send resends exactly the
// frozen request, with its request id and action token. An unknown outcome makes the page
// uncertain and its main button "پیگیری همین درخواست"; a later failure that says nothing about
// the request (401, 403, 429, a failure before sending) leaves it frozen and uncertain.
//
// A page's main button runs submitWrite: the follow-up of the frozen request, or the page's
// checks and question (prepareWrite), the action token, the body and the send; after a
// definite refusal, of a new request or of a follow-up, the page takes a new request id. Its
// edits are marked through the kit's UnsavedEdits, a request waiting for its follow-up
// included, which no save of the form makes saved.
//
// A page that sends a second kind of write beside its main one (the asset editor's photos)
// freezes each kind apart: the follow-up of one never sends the other, and the page's
// uncertain flag is its main write's.
class CorporateMutation : public ConsolePage
{
    Q_OBJECT

public:
    // The kinds of write a page keeps apart: its main button's, and a file it uploads beside.
    enum class WriteKind { Main, Upload };

    // The frozen request of a kind, if any: the body text exactly as sent, and its endpoint.
    std::optional<QByteArray> pendingPayload(WriteKind kind = WriteKind::Main) const;
    std::optional<Endpoint> pendingEndpoint(WriteKind kind = WriteKind::Main) const;
    bool hasPending(WriteKind kind = WriteKind::Main) const { return frozen(kind).has_value(); }
    // A frozen request that went out and whose outcome is unknown: the next press follows it
    // up. Not while it goes out the first time.
    bool followsUp(WriteKind kind = WriteKind::Main) const;
    // Whether the outcome of the kind's frozen request is unknown (for the main write, the
    // page's uncertain flag).
    bool uncertainAbout(WriteKind kind) const;
    // The data of the last confirmed request; true when its reply carried none.
    const std::optional<QJsonValue> &receipt() const { return m_receipt; }
    // The id of the page's next new request (and of the one frozen).
    QString requestId() const { return m_requestId; }

    // Sends a change: false at once, sending nothing, unless the page's and the change's
    // permissions are allowed (same owner, granted) and the page is not busy. While a request
    // is frozen the frozen one goes out instead of this endpoint and body. True only when the
    // server confirmed it (with a complete receipt from a save that gives one). Failures are
    // not raised; the page shows the refused or the uncertain text.
    QCoro::Task<bool> sendCorporate(qint64 permission, Endpoint endpoint, OrderedJson payload,
                                    WriteKind kind = WriteKind::Main);
    // Sends the kind's frozen request again (nothing without one).
    QCoro::Task<bool> followUp(qint64 permission, WriteKind kind = WriteKind::Main);

    // The page's main button: while a request is frozen its follow-up, without checks,
    // question or token; otherwise prepareWrite, the action token, the body and the send.
    // Every press starts by clearing the answer to the last one. True when the server
    // confirmed the change (writeConfirmed has run then).
    QCoro::Task<bool> submitWrite();

    static QString followUpLabel();   // "پیگیری همین درخواست"
    static QString uncertainText();   // "نتیجه مشخص نیست. با پیگیری همین درخواست، وضعیت را بررسی کنید."
    static QString refusedText();     // "عملیات تأیید نشد؛ اطلاعات، دسترسی و نسخهٔ رکورد را بررسی کنید."

protected:
    CorporateMutation(PortalClient *api, const QString &title, QWidget *parent = nullptr);

    // Another request id for the next new request (a refusal, another file, a new record).
    void renewRequestId();

    // Whether the main button may start: by default the page's permission and not busy.
    virtual bool maySubmit();
    // The page's checks and question for a new request (each check shows its own text, a
    // failed one through refuseAt); none stops. By default the page writes nothing.
    virtual QCoro::Task<std::optional<CorporateWrite>> prepareWrite();
    // What follows a confirmation: by default the page closes, unless another of its requests
    // still waits for its follow-up (a photo whose outcome is unknown), which closing would
    // drop without a word: the page then stays with its form saved (savedInPlace).
    virtual QCoro::Task<> writeConfirmed(bool followedUp);
    // The page stays after a confirmation: it takes what the receipt says (a record's new
    // version) and says the form is saved. The next change is another request by then.
    virtual void savedInPlace() {}

    // How a frozen request goes out and how its reply is read, with the texts of the two
    // failures; the private document upload sends its file along.
    virtual QCoro::Task<QJsonValue> transmit(Endpoint endpoint, QByteArray body);
    virtual CorporateReplyOutcome readReply(const Endpoint &endpoint, const QByteArray &body, const QJsonValue &reply) const;
    virtual QString failureText(WriteKind kind, bool uncertain) const;

    // How the action token step of a new request ended.
    enum class TokenStep {
        Ready,   // the token is in hand; busy is cleared
        Failed,  // the token request failed or its reply is not a text; busy is cleared
        Stopped, // the session's owner or the permission changed meanwhile; busy is cleared
        Closed,  // the page is gone: touch nothing
    };
    // Sets busy and asks the action token's endpoint with {"action", "requestId"} for a
    // single-use token (a POST that is never repeated).
    QCoro::Task<TokenStep> obtainActionToken(qint64 permission, QString action, QString requestId, QString *token);

    // The form whose edits leaving the page would lose, for the kit's tracker: compared from
    // what it shows now (its inputs have written their defaults by then), or, with
    // keepBaseline, still from what the page's form showed first (another set of fields over
    // the same values).
    void trackEdits(ContentFields *form, bool keepBaseline = false);
    // Validates the form; a refusal sends the user to its first field that did not pass.
    bool formPasses(ContentFields *form);
    // The data of a new request, as build makes it from the form. A throw (the form holds what
    // cannot be sent) shows startFailure and sends nothing; none then, and when build refused.
    std::optional<OrderedJson> buildRequestData(const std::function<std::optional<OrderedJson>()> &build,
                                                const QString &startFailure);
    // A form over the values whose edits the tracker follows from now on.
    ContentFields *makeTrackedForm(const QList<ContentField> &fields, const ValueMap &values, bool enabled);
    // The page's footer whose main button runs submitWrite.
    EditorFooter *makeWriteFooter(const QString &mainLabel, const QString &mainIcon, const QString &backLabel);

    // The tracker, once a form is tracked; pages call its check() after changes made in code.
    UnsavedEdits *edits() const { return m_edits; }
    // The change action for a tracked form: the tracker looks again.
    std::function<void()> editsChanged();

    // Brings the footer's main button up to date: shown as given, with its own caption and
    // icon or the follow-up's while a request waits for it; held back while busy, else enabled
    // as given or to follow a request up.
    void showMainButton(bool enabled, bool shown = true);
    // Edits the form does not hold (a picked file) that also count as unsaved.
    virtual QByteArray otherEdits() const { return {}; }

    // Puts the page in a state without sending (the gallery shows them).
    void holdPendingRequest(Endpoint endpoint, QByteArray body);
    void holdReceipt(QJsonValue receipt) { m_receipt = std::move(receipt); }

private:
    // A request frozen the first time it went out, until the server answers about it.
    struct FrozenWrite
    {
        QByteArray payload;
        Endpoint endpoint;
        qint64 permission = 0;  // under which it went out
        bool firstSend = true;  // still on its way out the first time
        bool uncertain = false; // its outcome is unknown (kept by the page for the main write)
    };

    const std::optional<FrozenWrite> &frozen(WriteKind kind) const { return m_frozen[std::size_t(kind)]; }
    std::optional<FrozenWrite> &frozen(WriteKind kind) { return m_frozen[std::size_t(kind)]; }
    void setUncertainAbout(WriteKind kind, bool uncertain);
    QByteArray editSnapshot() const;

    QString m_requestId;
    QPointer<ContentFields> m_tracked;
    UnsavedEdits *m_edits = nullptr;
    std::array<std::optional<FrozenWrite>, 2> m_frozen;
    std::optional<QJsonValue> m_receipt;
};

} // namespace korvath
