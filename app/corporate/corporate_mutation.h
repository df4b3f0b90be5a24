#pragma once

#include "admin_console/security_state.h"
#include "core/text/ordered_json_fwd.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>

#include <optional>

namespace korvath {

class ContentFields;

// The write discipline of every corporate editor, action and command page, on top of the
// secured page frame. The first time a change goes out its body (as JSON text, in the order
// it was built) and its path are frozen; until the server answers about that request (a
// confirmation, a complete receipt, or a reply of false) every send resends exactly the
// frozen request, with its request id and action token. An unknown outcome makes the page
// uncertain and its main button "پیگیری همین درخواست"; a later failure that says nothing about
// the request (401, 403, 429, a failure before sending) leaves it frozen and uncertain.
class CorporateMutation : public ContentState
{
    Q_OBJECT

public:
    // The frozen request, if any: the body text exactly as sent, and its path.
    const std::optional<QByteArray> &pendingPayload() const { return m_pendingPayload; }
    const std::optional<QString> &pendingPath() const { return m_pendingPath; }
    bool hasPending() const { return m_pendingPayload.has_value(); }
    // The data of the last confirmed request; true when its reply carried none.
    const std::optional<QJsonValue> &receipt() const { return m_receipt; }

    // Sends a change: false at once, sending nothing, unless the page's and the change's
    // permissions are allowed (same owner, granted) and the page is not busy. While a request
    // is frozen the frozen one goes out instead of this path and body. True only when the
    // server confirmed it (on a receipt path with a complete receipt). Failures are not
    // raised; the page shows the refused or the uncertain text.
    QCoro::Task<bool> sendCorporate(qint64 permission, QString path, OrderedJson payload);
    // Sends the frozen request again (nothing without one).
    QCoro::Task<bool> followUp(qint64 permission);

    static QString followUpLabel();   // "پیگیری همین درخواست"
    static QString uncertainText();   // "نتیجه مشخص نیست. با پیگیری همین درخواست، وضعیت را بررسی کنید."
    static QString refusedText();     // "عملیات تأیید نشد؛ اطلاعات، دسترسی و نسخهٔ رکورد را بررسی کنید."

protected:
    using ContentState::ContentState;

    // How the action token step of a new request ended.
    enum class TokenStep {
        Ready,   // the token is in hand; busy is cleared
        Failed,  // the token request failed or its reply is not a text; busy is cleared
        Stopped, // the session's owner or the permission changed meanwhile; busy is cleared
        Closed,  // the page is gone: touch nothing
    };
    // Sets busy and asks "Corporate/Challenge" {"action", "requestId"} for a single-use token
    // (a POST that is never repeated). The caller shows its own start-failure text on Failed.
    QCoro::Task<TokenStep> obtainActionToken(qint64 permission, QString action, QString requestId, QString *token);

    // Keeps the page's unsaved-edits mark in step with its form: marked while the form's values
    // differ from what they were when it was first watched, typing included. The inputs have
    // written their defaults by then, so an untouched form is not an edit. A form made again
    // over the same values (another set of fields) may keep the earlier baseline.
    void watchEdits(ContentFields *form, bool keepBaseline = false);
    // Compares again; the form calls it after every change it reports.
    void noteEdits();
    // Drops the mark for good: the change was confirmed and the form is spent.
    void forgetEdits();
    // Edits the form does not hold (a picked file) that also count as unsaved.
    virtual bool hasOtherEdits() const { return false; }

    // Puts the page in a state without sending (the gallery shows them).
    void holdPendingRequest(QString path, QByteArray body);
    void holdReceipt(QJsonValue receipt) { m_receipt = std::move(receipt); }

private:
    QPointer<ContentFields> m_watched;
    QJsonObject m_untouched;
    bool m_editsSpent = false;
    std::optional<QByteArray> m_pendingPayload;
    std::optional<QString> m_pendingPath;
    std::optional<QJsonValue> m_receipt;
};

} // namespace korvath
