#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "admin_console/console_page.h"
#include "corporate/corporate_list_page.h"
#include "core/text/ordered_json.h"
#include "core/net/permissions.h"
#include "corporate/corporate_mutation.h"
#include "corporate/corporate_private_files.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace korvath {

class ContentFields;
class TextBlock;

// The record kinds private documents belong to, in the order the sheet offers them.
const QList<QPair<int, QString>> &corporateDocumentOwnerKinds();
// The upload form: title, date, kind, internal use and publication.
const QList<ContentField> &corporateDocumentUploadFields();

// The private documents of one owner record: choose the owner's kind and record, page through
// its documents twenty at a time, download one (checked against its size and digest before it
// is saved), publish or archive one, and upload a new one.
class AdminCorporateDocumentsPage : public CorporateListPage
{
    Q_OBJECT

public:
    explicit AdminCorporateDocumentsPage(PortalClient *client, QWidget *parent = nullptr);

    qint64 permission() const override { return Permission::documentsView; }

    // The sheet of owner kinds; a chosen kind drops the owner and its list.
    QCoro::Task<> chooseOwnerKind();
    void setOwnerKind(int kind);
    // The record picker for the current kind; a chosen record is listed from page 1.
    QCoro::Task<> chooseOwner();
    void takeOwner(const QJsonObject &owner);
    QCoro::Task<> download(QJsonObject row);
    QCoro::Task<> publish(QJsonObject row);
    QCoro::Task<> archive(QJsonObject row);
    // Opens the upload page for the owner; reloads once it closes.
    QCoro::Task<> upload();

    int ownerKind() const { return m_ownerKind; }
    std::optional<QJsonObject> owner() const { return m_owner; }

    QAbstractButton *kindButton() const { return m_kindButton; }
    QAbstractButton *chooseButton() const { return m_chooseButton; }
    QAbstractButton *uploadButton() const { return m_uploadButton; }
    // Per row, in order; null where the row offers no such button.
    QList<QAbstractButton *> downloadButtons() const { return m_downloads; }
    QList<QAbstractButton *> publishButtons() const { return m_publishes; }
    QList<QAbstractButton *> archiveButtons() const { return m_archives; }

protected:
    QWidget *createBody() override;
    void refreshBody() override;
    std::function<QCoro::Task<QJsonValue>()> pageRead() override;
    ListPage readPage(const QJsonValue &data) override;
    QWidget *rowCard(const QJsonObject &row) override;
    // The owner, and drops the old cards' buttons.
    void drawBesideRows() override;
    // Nothing is listed before an owner is chosen.
    bool listReady() const override { return m_owner.has_value(); }

private:
    int m_ownerKind = 1;
    std::optional<QJsonObject> m_owner;

    QAbstractButton *m_kindButton = nullptr;
    QWidget *m_ownerHolder = nullptr;
    QAbstractButton *m_chooseButton = nullptr;
    QWidget *m_listPart = nullptr;
    QAbstractButton *m_uploadButton = nullptr;
    TextBlock *m_count = nullptr;
    QList<QAbstractButton *> m_downloads;
    QList<QAbstractButton *> m_publishes;
    QList<QAbstractButton *> m_archives;
};

// The upload of one private document to an owner record. The file's digest is computed off
// the UI thread. A refused upload leaves the form editable with a new request id; one whose
// outcome is unknown locks the form and the file, and the main button sends the very same
// upload again (metadata, request id, token and file). The picked bytes are zeroed when
// another file replaces them and when the page goes.
class CorporateDocumentUploadPage : public CorporateMutation
{
    Q_OBJECT

public:
    CorporateDocumentUploadPage(PortalClient *client, int ownerKind, QString ownerId, QWidget *parent = nullptr);
    ~CorporateDocumentUploadPage() override;

    qint64 permission() const override { return Permission::documentsUpload; }

    // Lets the user pick the document.
    QCoro::Task<> pickFile();
    // Takes a checked file as the page's own (the earlier file's bytes are zeroed).
    void takeFile(PickedPrivateFile file);
    // Sends the upload, or the pending one again.
    QCoro::Task<> submit() { co_await submitWrite(); }

    int ownerKind() const { return m_ownerKind; }
    QString ownerId() const { return m_ownerId; }
    // The metadata of the upload waiting for its follow-up, if any.
    std::optional<OrderedJson> pendingMetadata() const;
    const std::optional<PickedPrivateFile> &file() const { return m_file; }
    ValueMap values() const { return m_values; }

    ContentFields *form() const { return m_form; }
    QAbstractButton *pickButton() const { return m_pick; }
    QAbstractButton *submitButton() const { return footerMainButton(); }
    QAbstractButton *cancelButton() const { return footerBackButton(); }
    QLabel *preview() const { return m_preview; }

    static QString refusedUploadText();   // "سند ثبت نشد. اطلاعات و دسترسی را بررسی کنید."
    static QString uncertainUploadText(); // "نتیجه مشخص نیست. همین فایل و درخواست را پیگیری کنید."

protected:
    QWidget *createBody() override;
    void refreshBody() override;
    QByteArray otherEdits() const override;
    bool maySubmit() override;
    QCoro::Task<std::optional<CorporateWrite>> prepareWrite() override;
    QCoro::Task<> writeConfirmed(bool followedUp) override;
    // The upload goes out with its file; its receipt names the request.
    QCoro::Task<QJsonValue> transmit(Endpoint endpoint, QByteArray body) override;
    CorporateReplyOutcome readReply(const Endpoint &endpoint, const QByteArray &body, const QJsonValue &reply) const override;
    QString failureText(WriteKind kind, bool uncertain) const override;

private:
    void fillFile();
    void dropFile();

    int m_ownerKind;
    QString m_ownerId;
    ValueMap m_values;
    std::optional<PickedPrivateFile> m_file;
    bool m_fileStale = true;

    ContentFields *m_form = nullptr;
    QWidget *m_fileHolder = nullptr;
    QLabel *m_preview = nullptr;
    QAbstractButton *m_pick = nullptr;
};

} // namespace korvath
