#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "corporate/corporate_mutation.h"
#include "core/text/ordered_json.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class QAbstractButton;

namespace korvath {

class ContentFields;
class TextBlock;

// What one scoped change is: publish, archive, delete or reorder one stored record version,
// with a few extra fields at most.
struct CorporateScopedActionShape
{
    QString title;                 // the page's title, the question's title and its button
    Endpoint endpoint;             // where the change goes
    std::optional<QString> action; // the action token's name; none sends no token
    qint64 permission = 0;         // of the page and of the change
    OrderedJson basePayload = OrderedJson::object(); // the fixed body entries, in order
    QList<ContentField> fields;    // extra form fields (often none)
    std::optional<QJsonObject> record; // the record version the change applies to
    bool wrapInRecord = false;     // the record part under "record" instead of the top level
};

// The scoped changes the corporate pages open, each for the row it acts on.
CorporateScopedActionShape assetDeleteAction(const QJsonObject &asset);      // "حذف اموال"
CorporateScopedActionShape assetPhotoDeleteAction(const QJsonObject &photo); // "حذف تصویر"
// "انتخاب تصویر اصلی": the photos' {"id", "version"}, the chosen one first, then the others in
// their order.
CorporateScopedActionShape mainAssetPhotoAction(const QJsonValue &assetId, const QJsonObject &chosen,
                                               const QList<QJsonObject> &photos);
CorporateScopedActionShape documentPublishAction(const QJsonObject &document); // "انتشار سند"
CorporateScopedActionShape documentArchiveAction(const QJsonObject &document); // "بایگانی سند"
// "انتشار گزارش", or "توقف انتشار گزارش" when withdrawing; the row of the loaded detail.
CorporateScopedActionShape reportPublicationAction(const QJsonObject &row, bool withdraw);

// The state changes of a media metric; the server decides the state that results.
enum class MetricOperation {
    Confirm,  // "confirm": a draft is confirmed
    Publish,  // "publish"
    Withdraw, // "withdraw": a published metric leaves the site
    Revise,   // "revise": back to draft
};
// "تأیید آمار", "انتشار آمار", "توقف انتشار آمار" or "بازگشت به پیش‌نویس" for a metric row, with
// its "reason" field (required when withdrawing or revising).
CorporateScopedActionShape metricOperationAction(const QJsonObject &metric, MetricOperation operation);

// A page that confirms and sends one change to one stored record version. The body is the
// fixed entries, then the extra fields' payload over them, then the record part ("id" and
// "version" of the record, "requestId", "altchaToken" when a token was asked for), under
// "record" or at the top level. It closes itself once the server confirmed the change.
class CorporateScopedAction : public CorporateMutation
{
    Q_OBJECT

public:
    CorporateScopedAction(PortalClient *client, CorporateScopedActionShape shape, QWidget *parent = nullptr);

    // Pushes the page above `place` and waits until it is gone: true when the change was
    // confirmed.
    static QCoro::Task<bool> run(QWidget *place, PortalClient *client, CorporateScopedActionShape shape);

    qint64 permission() const override { return m_shape.permission; }
    const CorporateScopedActionShape &shape() const { return m_shape; }
    ValueMap values() const { return m_values; }

    // The main button: after checks and the question a new request, or the follow-up of
    // the frozen one.
    QCoro::Task<> submit() { co_await submitWrite(); }

    TextBlock *recordLine() const { return m_recordLine; }
    ContentFields *form() const { return m_form; }
    QAbstractButton *submitButton() const { return footerMainButton(); }
    QAbstractButton *cancelButton() const { return footerBackButton(); }

    static QString confirmText(); // "این اقدام برای همین نسخه از رکورد ثبت شود؟"
    static QString startFailureText(); // "اقدام آغاز نشد. دوباره تلاش کنید."

Q_SIGNALS:
    // The server confirmed the change; the page closes next.
    void confirmed();

protected:
    QWidget *createBody() override;
    void refreshBody() override;
    QCoro::Task<std::optional<CorporateWrite>> prepareWrite() override;
    QCoro::Task<> writeConfirmed(bool followedUp) override;

private:
    OrderedJson body(const std::optional<QString> &token) const;

    CorporateScopedActionShape m_shape;
    ValueMap m_values;

    TextBlock *m_recordLine = nullptr;
    ContentFields *m_form = nullptr;
};

} // namespace korvath
