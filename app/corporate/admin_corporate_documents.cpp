/*
 * Lists the private documents of one chosen company record and lets the user download, publish,
 * archive or upload them. The list page first needs an owner kind and then an owner record;
 * pageRead builds its query from both, and choosing another kind drops the owner. Uploading
 * happens on a second page, which holds the picked file in memory, hashes it, and sends metadata
 * and bytes under a request id that is renewed with each file taken. Document bytes are wiped when
 * they are done with, so each path out of a download or a pick has to pass a wipe or hand the
 * bytes over.
 */
#include "corporate/admin_corporate_documents.h"

#include "admin_console/action_answer.h"
#include "admin_console/admin_fact.h"
#include "admin_console/answer_spot.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/editor_footer.h"
#include "admin_console/page_closing.h"
#include "admin_console/reply_values.h"
#include "admin_console/section_heading.h"
#include "core/kit/card_surface.h"
#include "core/kit/dialog_service.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/byte_wipe.h"
#include "core/net/core_endpoints.h"
#include "core/net/permissions.h"
#include "core/net/photo_decoder.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/persian_format.h"
#include "corporate/admin_corporate_lookup.h"
#include "corporate/corporate_endpoints.h"
#include "corporate/corporate_page_parts.h"
#include "corporate/corporate_page_replies.h"
#include "corporate/corporate_payload.h"
#include "corporate/corporate_resource.h"
#include "corporate/corporate_scoped_action.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Used both for the list's shape and for the pageSize sent to the server; the two must agree or
// the pager counts wrongly.
constexpr int documentsPageSize = 20;
// Also the fixed height of the preview label, so a picture decoded for this box fits it.
constexpr int documentsPreviewHeight = 160;

// The box a picked picture's preview is drawn in: the preview's row, 160 high.
PhotoBox documentsPreviewBox(const QLabel *preview, qreal ratio)
{
    // The label is hidden until a picture is shown and has no useful width of its own by then, so
    // the width comes from its parent.
    const QWidget *holder = preview ? preview->parentWidget() : nullptr;
    int across = holder ? holder->contentsRect().width() : 0;
    // Contents 500 wide with layout margins of 16 on each side leave 468.
    if (holder && holder->layout())
        across -= holder->layout()->contentsMargins().left() + holder->layout()->contentsMargins().right();
    // No parent, or one not laid out yet, gives zero or less; a fixed width keeps the decoding box
    // usable.
    if (across <= 0)
        across = 460;
    return PhotoBox{QSizeF(across, documentsPreviewHeight), ratio, PhotoFit::Contain};
}

// Takes the first value present, in this order: the record data's title, the record's own title,
// the appointed person's name. An empty string counts as present and ends the search.
QString documentsOwnerTitle(const QJsonObject &owner)
{
    const QJsonObject data = owner.value(u"data"_s).toObject();
    for (const QJsonValue &value : {data.value(u"title"_s), owner.value(u"title"_s), data.value(u"personNameAtAppointment"_s)}) {
        if (!value.isUndefined() && !value.isNull())
            return replyText(value);
    }
    return replyText(QJsonValue());
}

} // namespace

// The codes have gaps, so a position in this list is not a code: position 5 holds code 8. The code
// is what goes to the server and into m_ownerKind.
const QList<QPair<int, QString>> &corporateDocumentOwnerKinds()
{
    static const QList<QPair<int, QString>> kinds{
        {1, u"دورهٔ هیئت‌مدیره"_s}, {2, u"انتصاب"_s},      {3, u"انتخابات"_s}, {4, u"جلسه"_s},
        {5, u"مصوبه"_s},            {8, u"حساب"_s},        {9, u"سند مالی"_s}, {10, u"پرداخت"_s},
        {11, u"پروژه"_s},           {12, u"همکاری"_s},     {13, u"بودجه"_s},   {15, u"کارنامهٔ دوره"_s},
        {16, u"آمار رسانه"_s},
    };
    return kinds;
}

// The upload form and the payload are both built from this list, so a field added here appears in
// both. A document starts as internal and of kind 3 unless the user changes it.
const QList<ContentField> &corporateDocumentUploadFields()
{
    static const QList<ContentField> fields{
        ContentField{.key = u"title"_s, .label = u"عنوان سند"_s, .required = true, .maxLength = 200},
        ContentField{.key = u"occurredOn"_s, .label = u"تاریخ سند"_s, .kind = u"dateOnly"_s, .required = true},
        ContentField{.key = u"documentKind"_s, .label = u"نوع سند"_s, .kind = u"choice"_s,
                     .choices = {{1, u"هویتی و محرمانه"_s}, {2, u"مالی"_s}, {3, u"سایر اسناد"_s}}, .defaultValue = 3},
        ContentField{.key = u"internalOnly"_s, .label = u"فقط برای استفادهٔ داخلی"_s, .kind = u"bool"_s, .defaultValue = true},
        ContentField{.key = u"published"_s, .label = u"در نظر گرفتن برای انتشار"_s, .kind = u"bool"_s},
    };
    return fields;
}

AdminCorporateDocumentsPage::AdminCorporateDocumentsPage(PortalClient *client, QWidget *parent)
    : CorporateListPage(client, u"اسناد خصوصی شرکت"_s,
                         CorporateListShape{.pageSize = documentsPageSize,
                                           .failureText = u"اسناد پرونده دریافت نشدند."_s,
                                           .emptyText = u"سندی در این پرونده ثبت نشده است."_s},
                         parent)
{
    // Ready at once: nothing is listed before an owner is chosen.
    start();
}

std::function<QCoro::Task<QJsonValue>()> AdminCorporateDocumentsPage::pageRead()
{
    // Reads the id through m_owner without a test: a load may start only once an owner has been
    // taken.
    const QueryItems query{{u"ownerKind"_s, QString::number(m_ownerKind)},
                           {u"ownerId"_s, replyValueText(m_owner->value(u"id"_s))},
                           {u"page"_s, QString::number(page())},
                           {u"pageSize"_s, QString::number(documentsPageSize)}};
    PortalClient *client = api();
    return [client, query] { return client->read(corporate::endpoints::documents, query); };
}

ListPage AdminCorporateDocumentsPage::readPage(const QJsonValue &data)
{
    return readListReply(data);
}

QCoro::Task<> AdminCorporateDocumentsPage::chooseOwnerKind()
{
    if (!allows(permission()) || isBusy())
        co_return;
    QList<SheetChoice> choices;
    // The sheet answers with a position, so the choices must stay in the order of
    // corporateDocumentOwnerKinds().
    for (const auto &[kind, name] : corporateDocumentOwnerKinds())
        choices.append(SheetChoice{name, kind == m_ownerKind ? u"round/radio_button_checked"_s : u"round/radio_button_unchecked"_s});
    QPointer<AdminCorporateDocumentsPage> self(this);
    const std::optional<int> picked = co_await DialogService::current().sheet(this, u"نوع پرونده"_s, choices);
    // Covers a dismissed sheet, a position outside the list, and a page or permission lost while
    // the sheet was open.
    if (!self || !picked || *picked < 0 || *picked >= corporateDocumentOwnerKinds().size() || !allows(permission()))
        co_return;
    // Turns the position back into its code, for example 5 into 8.
    setOwnerKind(corporateDocumentOwnerKinds().at(*picked).first);
}

void AdminCorporateDocumentsPage::setOwnerKind(int kind)
{
    if (!allows(permission()))
        return;
    // Loads in flight belong to the old owner: they are dropped. The page number is kept.
    dispose();
    // The load that was running has been dropped, so the loading state is ended here.
    setLoading(false);
    m_ownerKind = kind;
    // Picking the kind already in use clears the owner as well. Without an owner refreshBody hides
    // the whole list part and upload() returns at once.
    m_owner.reset();
    dropRows();
    setError(std::nullopt);
    rebuild();
}

QCoro::Task<> AdminCorporateDocumentsPage::chooseOwner()
{
    if (!allows(permission()) || isBusy())
        co_return;
    // The lookup can outlive this page, so its answer is used only if the page is still there.
    QPointer<AdminCorporateDocumentsPage> self(this);
    // The lookup is told the kind through its key: kind 8 asks for "document-8".
    const std::optional<QJsonObject> record = co_await CorporateRecordLookup::open(
        this, api(), u"document-"_s + QString::number(m_ownerKind), u"انتخاب پرونده"_s);
    if (self && record)
        takeOwner(*record);
}

void AdminCorporateDocumentsPage::takeOwner(const QJsonObject &owner)
{
    if (!allows(permission()) || isBusy())
        return;
    // Must be set before reload(), as pageRead takes the owner's id from it.
    m_owner = owner;
    // setOwnerKind keeps the old page number, so the new owner's list is brought back to its first
    // page here.
    setPage(1);
    markRowsChanged();
    reload();
}

// Fetches the bytes, checks them against the row and only then offers to save them. The flags
// record how it went, so that success, failure and withdrawal all pass the one wipe below the try
// block.
QCoro::Task<> AdminCorporateDocumentsPage::download(QJsonObject row)
{
    if (!allows(permission()) || !allows(Permission::documentsDownload) || isBusy())
        co_return;
    QPointer<AdminCorporateDocumentsPage> self(this);
    // Answered in the row its button stands in.
    beginRowAction();
    const QString id = replyValueText(row.value(u"id"_s));
    const QueryItems query{{u"id"_s, id}};
    const QString contentType = replyValueText(row.value(u"data"_s).toObject().value(u"contentType"_s));
    bool failed = false;
    bool saved = false;
    // Kept apart from failed: a download given up because the page or a permission went away shows
    // no message.
    bool stopped = false;
    QByteArray bytes;
    try {
        bytes = co_await api()->downloadResource(core::endpoints::corporateDocument, query);
        // The transfer may take long, so page and permissions are checked again before the bytes
        // are used, and once more after the hashing.
        if (!self || !allows(permission()) || !allows(Permission::documentsDownload)) {
            stopped = true;
        } else {
            // Hashing up to 32 MiB takes several frames: off the UI thread.
            const bool matches = co_await QtConcurrent::run(documentDownloadMatches, bytes, row);
            if (!self || !allows(permission()) || !allows(Permission::documentsDownload))
                stopped = true;
            else if (!matches)
                throw PortalFailure(u"دانلود یا تمامیت فایل تأیید نشد."_s);
            else
                saved = co_await saveCorporateFile(bytes, id, contentType);
        }
    } catch (...) {
        // Only noted here: a failed transfer, a mismatch and a failed save must still reach the
        // wipe, and all three show the same text.
        failed = true;
    }
    // Saved or not, this copy of the document is done with.
    wipeBytes(bytes);
    if (!self)
        co_return;
    // When nothing failed but the save returned false, neither message is shown.
    if (!stopped && allows(permission())) {
        if (failed) {
            setError(u"دانلود یا تمامیت فایل تأیید نشد."_s);
            // Trying again starts the whole download anew with the same row, including its
            // permission checks.
            offerReadAgain([this, row] { download(row); });
        } else if (saved)
            setNotice(u"سند در محل انتخاب‌شده ذخیره شد."_s);
    }
    // Runs for stopped downloads too; otherwise the page would stay busy and refuse further
    // actions.
    setBusy(false);
    rebuild();
}

QCoro::Task<> AdminCorporateDocumentsPage::publish(QJsonObject row)
{
    if (!allows(permission()) || !allows(Permission::recordsPublish) || isBusy())
        co_return;
    QPointer<AdminCorporateDocumentsPage> self(this);
    co_await CorporateScopedAction::run(this, api(), documentPublishAction(row));
    // The list is read again whatever the action came to, so the row shows the state the server
    // holds.
    if (self && allows(permission()))
        co_await reload();
}

QCoro::Task<> AdminCorporateDocumentsPage::archive(QJsonObject row)
{
    if (!allows(permission()) || !allows(Permission::documentsArchive) || isBusy())
        co_return;
    // As in publish, the page may be gone by the time the action ends, so self is tested before
    // the reload.
    QPointer<AdminCorporateDocumentsPage> self(this);
    co_await CorporateScopedAction::run(this, api(), documentArchiveAction(row));
    if (self && allows(permission()))
        co_await reload();
}

QCoro::Task<> AdminCorporateDocumentsPage::upload()
{
    // An owner in state 4 takes no new documents; refreshBody hides the button by the same test,
    // and this one guards the call itself.
    if (!allows(Permission::documentsUpload) || isBusy() || !m_owner || m_owner->value(u"state"_s) == QJsonValue(4))
        co_return;
    QPointer<AdminCorporateDocumentsPage> self(this);
    co_await pushAndWait(this,
                         new CorporateDocumentUploadPage(api(), m_ownerKind, replyValueText(m_owner->value(u"id"_s))),
                         u"/panel/corporate/documents/upload"_s);
    if (self && allows(permission()))
        co_await reload();
}

QWidget *AdminCorporateDocumentsPage::createBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *ownerCard = new CardSurface;
    ownerCard->column()->addWidget(new SectionHeading(u"پروندهٔ مالک سند"_s));
    auto *kindButton = new TonalButton;
    kindButton->setIconName(u"round/unfold_more"_s);
    m_kindButton = kindButton;
    connect(kindButton, &QAbstractButton::clicked, this, [this] { chooseOwnerKind(); });
    ownerCard->column()->addWidget(kindButton);
    // Stays empty until drawBesideRows puts the chosen owner's title in it.
    m_ownerHolder = corporateHolder();
    ownerCard->column()->addWidget(m_ownerHolder);
    auto *chooseButton = new TonalButton(u"انتخاب پرونده"_s);
    chooseButton->setIconName(u"round/search"_s);
    m_chooseButton = chooseButton;
    connect(chooseButton, &QAbstractButton::clicked, this, [this] { chooseOwner(); });
    ownerCard->column()->addWidget(chooseButton);
    column->addWidget(ownerCard);

    // Upload button, count, rows and pager share one parent so that refreshBody can hide them
    // together while no owner is chosen.
    m_listPart = new QWidget;
    auto *list = new QVBoxLayout(m_listPart);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    auto *uploadButton = new FilledButton(u"بارگذاری سند خصوصی"_s);
    uploadButton->setIconName(u"round/upload"_s);
    m_uploadButton = uploadButton;
    connect(uploadButton, &QAbstractButton::clicked, this, [this] { upload(); });
    list->addWidget(uploadButton);
    list->addSpacing(12);
    m_count = new TextBlock;
    list->addWidget(m_count);
    list->addWidget(createRowList());
    list->addWidget(createPager());
    column->addWidget(m_listPart);
    return body;
}

void AdminCorporateDocumentsPage::refreshBody()
{
    refreshList();
    QString kindName;
    // A kind missing from the list would leave the button without text.
    for (const auto &[kind, name] : corporateDocumentOwnerKinds()) {
        if (kind == m_ownerKind)
            kindName = name;
    }
    m_kindButton->setText(kindName);
    m_kindButton->setEnabled(!isBusy());
    m_chooseButton->setEnabled(!isBusy());
    m_listPart->setVisible(m_owner.has_value());
    m_uploadButton->setVisible(m_owner && allows(Permission::documentsUpload) && m_owner->value(u"state"_s) != QJsonValue(4));
    m_uploadButton->setEnabled(!isBusy());
    m_count->setText(persianNumber(total()) + u" سند"_s);
}

// Redraws what depends on the rows but stands outside them. The three button lists are emptied
// here because rowCard appends to them, so this has to come before the cards are made again;
// otherwise entries for old cards would stay in front.
void AdminCorporateDocumentsPage::drawBesideRows()
{
    QList<QWidget *> facts;
    if (m_owner)
        facts.append(new AdminFact(u"پرونده"_s, documentsOwnerTitle(*m_owner)));
    corporateRefill(m_ownerHolder, facts);
    m_downloads.clear();
    m_publishes.clear();
    m_archives.clear();
}

QWidget *AdminCorporateDocumentsPage::rowCard(const QJsonObject &row)
{
    const bool downloads = allows(Permission::documentsDownload);
    const bool publishes = allows(Permission::recordsPublish);
    const bool archives = allows(Permission::documentsArchive);
    const QJsonObject data = row.value(u"data"_s).toObject();
    const QJsonValue state = row.value(u"state"_s);
    // Only a JSON true counts: a missing field or the text "true" leaves the document open to
    // publishing.
    const bool internalOnly = data.value(u"internalOnly"_s) == QJsonValue(true);
    auto *card = new CardSurface;
    card->column()->addWidget(corporateTitle(replyText(data.value(u"title"_s)), currentTheme().titleSmall));
    const QString fileName = replyValueText(data.value(u"fileName"_s));
    card->column()->addWidget(new AdminFact(u"نام فایل"_s, fileName.isEmpty() ? u"—"_s : fileName));
    // A size of 20480 shows as ۲۰,۴۸۰ before the unit.
    card->column()->addWidget(new AdminFact(u"حجم"_s, persianNumber(data.value(u"sizeBytes"_s).toVariant()) + u" بایت"_s));
    card->column()->addWidget(
        new AdminFact(u"دسترسی"_s, internalOnly ? u"فقط داخلی"_s : u"قابل بررسی برای انتشار"_s));
    card->column()->addWidget(new AdminFact(u"وضعیت"_s, corporatePaperStateLabel(state)));
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    QAbstractButton *download = nullptr;
    // The id ties the download button to the answer spot made under the same key at the end of the
    // card.
    const QString key = replyValueText(row.value(u"id"_s));
    if (downloads) {
        auto *button = new TonalButton(u"دانلود سند"_s);
        button->setIconName(u"round/download"_s);
        actAtRow(button, key, [this, row] { this->download(row); });
        actions->addWidget(rowButton(button));
        download = button;
    }
    QAbstractButton *publish = nullptr;
    // Publishing needs the permission, a state other than 3 and 4, and a document that is not
    // internal. A state that is missing from the row passes the test.
    if (publishes && state != QJsonValue(3) && state != QJsonValue(4) && !internalOnly) {
        auto *button = new TonalButton(u"انتشار سند"_s);
        connect(button, &QAbstractButton::clicked, this, [this, row] { this->publish(row); });
        actions->addWidget(rowButton(button));
        publish = button;
    }
    QAbstractButton *archive = nullptr;
    if (archives && state != QJsonValue(4)) {
        auto *button = new TonalButton(u"بایگانی سند"_s);
        connect(button, &QAbstractButton::clicked, this, [this, row] { this->archive(row); });
        actions->addWidget(rowButton(button));
        archive = button;
    }
    // A button that was not made is appended as null, so the same index means the same row in all
    // three lists.
    m_downloads.append(download);
    m_publishes.append(publish);
    m_archives.append(archive);
    card->column()->addLayout(actions);
    // A download is answered here, below the row's buttons.
    if (download)
        card->column()->addWidget(makeRowAnswer(key));
    return card;
}

CorporateDocumentUploadPage::CorporateDocumentUploadPage(PortalClient *client, int ownerKind, QString ownerId,
                                                         QWidget *parent)
    : CorporateMutation(client, u"بارگذاری سند خصوصی"_s, parent), m_ownerKind(ownerKind), m_ownerId(std::move(ownerId))
{
    start();
}

CorporateDocumentUploadPage::~CorporateDocumentUploadPage()
{
    // Covers leaving the page without uploading: the bytes still held are wiped.
    dropFile();
}

QString CorporateDocumentUploadPage::refusedUploadText()
{
    return u"سند ثبت نشد. اطلاعات و دسترسی را بررسی کنید."_s;
}

QString CorporateDocumentUploadPage::uncertainUploadText()
{
    return u"نتیجه مشخص نیست. همین فایل و درخواست را پیگیری کنید."_s;
}

// Wipes before letting go, since resetting first would free the bytes with their contents intact.
// With no file held it does nothing, so it may be called twice.
void CorporateDocumentUploadPage::dropFile()
{
    if (m_file)
        wipeBytes(m_file->bytes);
    m_file.reset();
}

QCoro::Task<> CorporateDocumentUploadPage::pickFile()
{
    // While the outcome of an upload is unknown the file may not change: the follow-up has to send
    // the same file under the same request.
    if (!allows(permission()) || isBusy() || isUncertain())
        co_return;
    QPointer<CorporateDocumentUploadPage> self(this);
    beginAction();
    bool failed = false;
    std::optional<PickedPrivateFile> picked;
    QImage preview;
    try {
        picked = co_await pickPrivateFile(false);
        // Decoded off the UI thread as the picture type the file was picked as: 8 MiB takes
        // longer than a frame.
        const std::optional<PhotoType> type = picked ? photoTypeOfMime(picked->contentType.toLatin1()) : std::nullopt;
        // self is tested first because the box is measured on m_preview. A file that is no known
        // picture type, such as a PDF, skips the decoding.
        if (self && type) {
            const PhotoBox box = documentsPreviewBox(m_preview, devicePixelRatioF());
            QFuture<std::optional<QImage>> decoding = decodePhotoInBackground(picked->bytes, *type, box, PhotoOrigin::Picked);
            preview = (co_await decoding).value_or(QImage());
        }
    } catch (...) {
        failed = true;
    }
    // With the page gone there is no dropFile to rely on, so the picked bytes are wiped here.
    if (!self) {
        if (picked)
            wipeBytes(picked->bytes);
        co_return;
    }
    if (picked && allows(permission())) {
        takeFile(std::move(*picked));
        if (m_preview && !preview.isNull()) {
            m_preview->setPixmap(QPixmap::fromImage(preview));
            m_preview->show();
        }
    } else if (picked) {
        // The permission went away during the pick: the file is not taken, and its bytes are wiped
        // on the spot.
        wipeBytes(picked->bytes);
    }
    if (failed && allows(permission()))
        setError(u"فایل PDF، JPEG یا PNG تا هشت مگابایت انتخاب کنید."_s);
    setBusy(false);
    rebuild();
}

void CorporateDocumentUploadPage::takeFile(PickedPrivateFile file)
{
    // Wipes the earlier file first; a plain assignment would release its bytes unwiped.
    dropFile();
    m_file = std::move(file);
    // Another file is another request.
    renewRequestId();
    // Has the next refreshBody fill the file card again; it is left alone on refreshes where the
    // file is the same.
    m_fileStale = true;
    setError(std::nullopt);
    // The file is not a form field, so the tracker is asked to look again; otherEdits describes
    // the file to it.
    if (edits())
        edits()->check();
    rebuild();
}

std::optional<OrderedJson> CorporateDocumentUploadPage::pendingMetadata() const
{
    // Nothing is pending before a write has been built, and then there is no metadata to give.
    if (!pendingPayload())
        return std::nullopt;
    return OrderedJson::parse(pendingPayload()->toStdString());
}

// Describes the file by name and size, so that picking one counts as an edit. A scan.pdf of 2048
// bytes gives a line break and "file:scan.pdf:2048"; no file gives empty bytes.
QByteArray CorporateDocumentUploadPage::otherEdits() const
{
    if (!m_file)
        return {};
    return "\nfile:" + m_file->fileName.toUtf8() + ':' + QByteArray::number(m_file->bytes.size());
}

// m_form is null until createBody has run, and prepareWrite uses both it and the file without
// testing them, so this check has to come first.
bool CorporateDocumentUploadPage::maySubmit()
{
    return allows(permission()) && !isBusy() && m_file && m_form;
}

QCoro::Task<std::optional<CorporateWrite>> CorporateDocumentUploadPage::prepareWrite()
{
    // An empty result means that no write is started.
    if (!formPasses(m_form))
        co_return std::nullopt;
    OrderedJson values;
    try {
        // Throws when the values cannot be turned into a payload; that is shown as a refusal, and
        // nothing is sent.
        values = governancePayload(corporateDocumentUploadFields(), m_form->values());
    } catch (...) {
        setError(refusedUploadText());
        showRefusal();
        co_return std::nullopt;
    }
    QPointer<CorporateDocumentUploadPage> self(this);
    // Being busy keeps pickFile from replacing the file during the hashing, so the digest belongs
    // to the bytes that are sent.
    setBusy(true);
    rebuild();
    // Hashing 8 MiB takes longer than a frame: off the UI thread.
    const QString digest = co_await QtConcurrent::run(documentDigest, m_file->bytes);
    if (!self)
        co_return std::nullopt;
    setBusy(false);
    co_return CorporateWrite{.permission = permission(),
                             .endpoint = core::endpoints::corporateDocumentUpload,
                             .action = u"documents.upload"_s,
                             .body = [this, values = std::move(values), digest](const std::optional<QString> &token) {
                                 // Runs later, once the token is known, and reads m_file and the
                                 // request id at that moment, while values and digest were fixed
                                 // above. The file must therefore still be held. A missing token
                                 // goes in as empty text.
                                 return documentUploadMetadata(m_ownerKind, m_ownerId, values, requestId(),
                                                               token.value_or(QString()), *m_file, digest);
                             },
                             .startFailure = refusedUploadText()};
}

// The body holds only the metadata; the file's bytes are added from m_file. It is parsed back
// because the upload call takes the metadata as JSON, and the endpoint argument is not used here.
QCoro::Task<QJsonValue> CorporateDocumentUploadPage::transmit(Endpoint, QByteArray body)
{
    if (!m_file)
        throw PortalFailure(refusedUploadText());
    co_return co_await api()->uploadCorporateDocument(OrderedJson::parse(body.toStdString()), m_file->bytes);
}

CorporateReplyOutcome CorporateDocumentUploadPage::readReply(const Endpoint &, const QByteArray &, const QJsonValue &reply) const
{
    // Anything but the receipt of this very request leaves the outcome open.
    return documentReceiptComplete(reply, requestId()) ? CorporateReplyOutcome::Confirmed : CorporateReplyOutcome::Unknown;
}

// An uncertain result asks the user to follow up the same file and request, which is why pickFile
// and the form stay locked in that state.
QString CorporateDocumentUploadPage::failureText(WriteKind, bool uncertain) const
{
    return uncertain ? uncertainUploadText() : refusedUploadText();
}

// The server has the document now, so the local bytes are wiped before the page closes, without
// waiting for the destructor.
QCoro::Task<> CorporateDocumentUploadPage::writeConfirmed(bool)
{
    dropFile();
    closeAfterWrite();
    co_return;
}

QWidget *CorporateDocumentUploadPage::createBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The form is built over m_values and tracked for unsaved edits; prepareWrite reads its values
    // from the form.
    m_form = makeTrackedForm(corporateDocumentUploadFields(), m_values, true);
    column->addWidget(m_form);

    auto *fileCard = new CardSurface;
    fileCard->column()->addWidget(new SectionHeading(u"فایل سند"_s));
    // The pick is answered by its button, and the picked file shows below it: nothing above
    // the button moves.
    auto *pick = new TonalButton(u"انتخاب فایل"_s);
    pick->setIconName(u"round/insert_drive_file"_s);
    m_pick = pick;
    fileCard->column()->addWidget(makeAnswerSpot(pick, [this] { pickFile(); }));
    m_fileHolder = corporateHolder();
    fileCard->column()->addWidget(m_fileHolder);
    // Placed directly in the card because documentsPreviewBox measures the label's parent.
    // pickFile shows it once a picture has been decoded.
    m_preview = new QLabel;
    m_preview->setFixedHeight(documentsPreviewHeight);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->hide();
    fileCard->column()->addWidget(m_preview);
    column->addWidget(fileCard);

    column->addWidget(makeWriteFooter(u"ثبت سند در مخزن خصوصی"_s, u"round/upload"_s, EditorFooter::cancelText()));
    return body;
}

void CorporateDocumentUploadPage::refreshBody()
{
    // Filled before the buttons are set, and only when takeFile has marked the file as changed.
    if (m_fileStale)
        fillFile();
    // An unknown outcome locks the form and the pick just as a running action does, so that the
    // request stays as it was sent.
    const bool editable = !isBusy() && !isUncertain();
    m_form->setFormEnabled(editable);
    m_pick->setEnabled(editable);
    // Without a file there is nothing to upload, so the main button is not offered.
    showMainButton(m_file.has_value());
}

void CorporateDocumentUploadPage::fillFile()
{
    m_fileStale = false;
    QList<QWidget *> facts;
    if (m_file) {
        facts.append(new AdminFact(u"نام فایل"_s, m_file->fileName));
        facts.append(new AdminFact(u"حجم"_s, persianNumber(m_file->bytes.size()) + u" بایت"_s));
    }
    // Removes the picture left from an earlier pick, as when a PDF replaces a JPEG.
    if (!m_file || !m_file->contentType.startsWith(u"image/"_s)) {
        m_preview->clear();
        m_preview->hide();
    }
    corporateRefill(m_fileHolder, facts);
}

} // namespace korvath
