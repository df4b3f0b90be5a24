/*
 * Builds the page on which one asset is edited: a form, three custodian chips, a save button and,
 * for a record handed in, its private photos. The form works on m_data, prepareWrite turns that
 * into the request the base class sends, and m_row keeps the id and version the request names.
 * Photos run beside the form: reloadPhotos reads the list, decodePhotos fills in the pictures one
 * by one, and fillPhotos draws what has arrived. Work that waits holds a QPointer to the page and
 * checks it, and often the permission too, before touching any member again.
 */
#include "corporate/corporate_asset_editor.h"
#include "admin_console/admin_fact.h"
#include "admin_console/answer_spot.h"
#include "admin_console/admin_sheet.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/editor_footer.h"
#include "admin_console/page_closing.h"
#include "admin_console/reply_values.h"
#include "admin_console/section_heading.h"
#include "core/kit/card_surface.h"
#include "core/kit/chip.h"
#include "core/kit/dialog_service.h"
#include "core/kit/fitted_photo.h"
#include "core/kit/flow_layout.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/layout_emptying.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/core_endpoints.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/text/persian_format.h"
#include "corporate/corporate_endpoints.h"
#include "corporate/corporate_page_parts.h"
#include "corporate/corporate_payload.h"
#include "corporate/corporate_private_files.h"
#include "corporate/corporate_resource.h"
#include "corporate/corporate_scoped_action.h"
#include "corporate/members/asset_photo_bytes.h"

#include <QCoroFuture>
#include <QDialog>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <array>
#include <cmath>
#include <string>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The texts a save sends as "" when they are missing.
const std::array<std::string, 7> &assetOptionalTexts()
{
    // Keys as they stand in the payload, matching the optional plain texts of assetFields. An
    // asset saved with no brand thus carries "brand": "" instead of a null or a missing key.
    static const std::array<std::string, 7> keys{"brand", "model", "serialNumber", "vendor", "invoiceNumber", "location", "notes"};
    return keys;
}

// Everything hidden and an empty summary. prepareWrite falls back on it when the payload has no
// disclosure, and when a viewer without assetsDisclosure saves a record that never stored one.
OrderedJson assetHiddenDisclosure()
{
    OrderedJson disclosure = OrderedJson::object();
    disclosure["published"] = false;
    disclosure["showName"] = false;
    disclosure["showAmount"] = false;
    disclosure["publicSummary"] = "";
    return disclosure;
}

// What the worker made of one photo.
struct AssetPhotoDecoding
{
    // Needed because image is null in two different cases: no bytes came at all, or bytes came
    // that hold no picture. Only the second is reported as undecodable.
    bool hasBytes = false;
    QImage image;
};

} // namespace

// ---- the file page ----

QString CorporateAssetEditor::photoFailureText()
{
    return u"تصاویر خصوصی دریافت نشدند."_s;
}

QString CorporateAssetEditor::uploadFailureText()
{
    return u"بارگذاری تصویر انجام نشد. تصویر JPEG یا PNG تا دو مگابایت انتخاب کنید."_s;
}

QString CorporateAssetEditor::photoAddedText()
{
    return u"تصویر افزوده شد؛ در پایان فهرست تصاویر قرار گرفت."_s;
}

QString CorporateAssetEditor::undecodableText()
{
    return u"تصویر قابل نمایش نیست."_s;
}

QString CorporateAssetEditor::uncertainPhotoText()
{
    return u"نتیجهٔ تصویر مشخص نیست. با پیگیری درخواست تصویر، وضعیت آن را بررسی کنید."_s;
}

QString CorporateAssetEditor::savedWhilePhotoWaitsText()
{
    return u"پروندهٔ اموال ذخیره شد؛ نتیجهٔ تصویر هنوز مشخص نیست و با پیگیری درخواست تصویر بررسی می‌شود."_s;
}

// A record handed in is edited under its own id; without one the page starts a new asset and
// leaves out everything about photos.
CorporateAssetEditor::CorporateAssetEditor(PortalClient *client, std::optional<QJsonObject> record, QWidget *parent)
    : CorporateMutation(client, u"پروندهٔ اموال"_s, parent), m_existed(record.has_value())
{
    if (record) {
        m_row = *record;
    } else {
        // The id of a new asset is made once here, so repeated saves from this page name the same
        // asset. The empty data object matters too: isEditable refuses a row whose data is not an
        // object.
        m_row = QJsonObject{{u"id"_s, corporateRequestId()}, {u"version"_s, QString()}, {u"state"_s, 1}, {u"data"_s, QJsonObject()}};
    }
    // A row whose data is not an object opens empty and read-only (isEditable).
    m_received = m_row.value(u"data"_s).toObject();
    // m_received stays as the record came while m_data follows the form. prepareWrite needs the
    // untouched one to send back a disclosure the viewer may not change.
    m_data = ValueMap::fromJson(m_received);
    // A key holding null counts as absent, so a record with "custodianId": null and an
    // externalCustodian opens as External. If both hold a value, Registered wins because it is
    // tested first.
    const auto present = [this](const QString &key) {
        const QJsonValue value = m_received.value(key);
        return !value.isUndefined() && !value.isNull();
    };
    m_mode = present(u"custodianId"_s) ? AssetCustodianMode::Registered
        : present(u"externalCustodian"_s) ? AssetCustodianMode::External
                                           : AssetCustodianMode::None;
    // The overrides that build and refresh the body read m_row, m_data and m_mode, so those are
    // filled before this call.
    start();
}

// State 4 locks the asset. A state that is no whole number gives an empty optional, which differs
// from 4 and so does not lock the page.
bool CorporateAssetEditor::isEditable()
{
    return allows(Permission::assetsEdit) && assetWholeNumber(m_row.value(u"state"_s)) != 4 && m_row.value(u"data"_s).isObject()
        && !isBusy() && !isUncertain();
}

// The custodian field depends on the mode, so the form is built anew. Nothing here clears m_data,
// so values of the former mode may stay in it; prepareWrite sends null for the custodian key that
// the mode does not use.
void CorporateAssetEditor::setCustodianMode(AssetCustodianMode mode)
{
    if (!allows(Permission::assetsEdit) || assetWholeNumber(m_row.value(u"state"_s)) == 4 || isBusy() || isUncertain())
        return;
    m_mode = mode;
    buildForm();
    rebuild();
}

QWidget *CorporateAssetEditor::createBody()
{
    auto *body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);

    m_column->addWidget(new SectionHeading(u"تحویل‌گیرنده"_s));
    auto *modes = new QWidget;
    auto *flow = new FlowLayout(modes, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // The order must follow the enum's values, None 0, Registered 1, External 2, because
    // refreshBody compares a chip's position with int(m_mode).
    const QList<QPair<AssetCustodianMode, QString>> labels{{AssetCustodianMode::None, u"بدون تحویل‌گیرنده"_s},
                                                          {AssetCustodianMode::Registered, u"شخص ثبت‌شده"_s},
                                                          {AssetCustodianMode::External, u"شخص خارج از فهرست"_s}};
    for (const auto &[mode, label] : labels) {
        auto *chip = new Chip(label);
        chip->setCheckable(true);
        const AssetCustodianMode chosen = mode;
        connect(chip, &QAbstractButton::clicked, this, [this, chosen] { setCustodianMode(chosen); });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    m_column->addWidget(modes);

    // The photos follow the save: the way back ends the page below them.
    m_column->addWidget(makeWriteFooter(u"ذخیرهٔ اموال"_s, u"round/save"_s, QString()));

    // A new asset has no photo section, so m_addPhoto, m_photoFollowUp and m_photoColumn stay null
    // there; refreshBody and fillPhotos test for that.
    if (m_existed) {
        m_photoSection = new QWidget;
        auto *photos = new QVBoxLayout(m_photoSection);
        photos->setContentsMargins(0, 0, 0, 0);
        photos->setSpacing(12);
        photos->addWidget(new SectionHeading(u"تصاویر خصوصی اموال"_s));
        auto *add = new TonalButton(u"افزودن تصویر"_s);
        add->setIconName(u"round/add_photo_alternate"_s);
        m_addPhoto = add;
        // A photo's answer stands by the photo button the user pressed, far from the save's.
        photos->addWidget(makeAnswerSpot(add, [this] { addPhoto(); }));
        m_photoList = new QWidget;
        m_photoColumn = new QVBoxLayout(m_photoList);
        m_photoColumn->setContentsMargins(0, 0, 0, 0);
        m_photoColumn->setSpacing(0);
        photos->addWidget(m_photoList);
        auto *followUp = new TonalButton(u"پیگیری درخواست تصویر"_s);
        followUp->setIconName(u"round/search"_s);
        m_photoFollowUp = followUp;
        photos->addWidget(makeAnswerSpot(followUp, [this] { followUpPhoto(); }));
        m_column->addWidget(m_photoSection);
    }

    m_back = makeBackButton(EditorFooter::backText());
    m_column->addWidget(m_back);
    // The form goes in last, yet buildForm inserts it at position 0, above the custodian heading.
    buildForm();
    return body;
}

void CorporateAssetEditor::buildForm()
{
    // Before the body exists a mode change only sets m_mode; createBody then builds the form for
    // it.
    if (!m_column)
        return;
    // The first form goes to the top of the column. A later one takes the index of the form it
    // replaces, which is still in the layout at this point.
    int place = 0;
    if (m_form) {
        place = m_column->indexOf(m_form);
        // deleteLater leaves the old form alive until the event loop runs again, so it is hidden
        // to keep the two from showing together.
        m_form->hide();
        m_form->deleteLater();
    }
    m_form = new ContentFields(api(), assetFields(m_mode, allows(Permission::assetsDisclosure)), m_data, isEditable(),
                               editsChanged());
    m_column->insertWidget(place, m_form);
    // The mark keeps comparing with the values the page opened with, across mode changes.
    trackEdits(m_form, m_tracking);
    // False only for the first form: that call to trackEdits sets the values to compare with, and
    // later calls keep them.
    m_tracking = true;
}

// Brings every control in line with the permissions, the row's state and the requests under way,
// then lets fillPhotos decide whether the cards need redrawing.
void CorporateAssetEditor::refreshBody()
{
    const bool editable = isEditable();
    if (m_form && m_form->isFormEnabled() != editable)
        m_form->setFormEnabled(editable);
    const bool canChoose =
        allows(Permission::assetsEdit) && assetWholeNumber(m_row.value(u"state"_s)) != 4 && !isBusy() && !isUncertain();
    for (int index = 0; index < m_chips.size(); ++index) {
        // A click toggles a checkable chip by itself, so pressing the chosen chip would uncheck
        // it. Setting all of them from m_mode keeps exactly one checked.
        m_chips.at(index)->setChecked(index == int(m_mode));
        m_chips.at(index)->setEnabled(canChoose);
    }
    // The save button follows up only a save; an upload waits for its own button.
    showMainButton(editable, allows(Permission::assetsEdit));
    if (m_addPhoto) {
        m_addPhoto->setVisible(allows(Permission::assetsEdit));
        // The form may stay editable while an upload waits for its outcome, so the pending upload
        // is tested separately here, as addPhoto does again.
        m_addPhoto->setEnabled(editable && !hasPending(WriteKind::Upload));
    }
    if (m_photoFollowUp) {
        m_photoFollowUp->setVisible(uncertainAbout(WriteKind::Upload) && hasPending(WriteKind::Upload));
        m_photoFollowUp->setEnabled(!isBusy());
    }
    fillPhotos();
}

void CorporateAssetEditor::showEvent(QShowEvent *event)
{
    CorporateMutation::showEvent(event);
    // Photos are first read when the page is shown, and only once; later shows keep the list
    // already there. Further reads come from reloadPhotos after a photo was added, moved or
    // deleted.
    if (m_existed && !m_photosRequested) {
        m_photosRequested = true;
        reloadPhotos();
    }
}

// Replaces the whole list, then starts the decoding without waiting for it, so the cards and their
// buttons stand before the pictures do. After the reply the permission is asked again, since it
// may have gone in the meantime.
QCoro::Task<> CorporateAssetEditor::reloadPhotos()
{
    if (!m_existed || !allows(permission()))
        co_return;
    // The newest load wins: an older reply that arrives later is dropped.
    const int mine = m_photoLoads.start();
    QPointer<CorporateAssetEditor> self(this);
    QPointer<PortalClient> client = api();
    QList<QJsonObject> photos;
    try {
        QueryItems query;
        query.append({u"id"_s, replyValueText(m_row.value(u"id"_s))});
        const QJsonValue reply
            = co_await m_photoLoads.within(mine, [&] { return client->read(core::endpoints::corporateAssetPhotos, query); });
        if (!self || !m_photoLoads.isCurrent(mine) || !allows(permission()))
            co_return;
        photos = replyRows(reply);
    } catch (...) {
        if (self && m_photoLoads.isCurrent(mine) && allows(permission())) {
            // The photos shown so far stay; with none, the failure shows in their place.
            m_photosFailed = true;
            m_photosChanged = true;
            setError(photoFailureText());
            rebuild();
        }
        co_return;
    }
    // The three lists go by the same position and must change together before rebuild: fillPhotos
    // reads m_images.at(index) for each photo. Three photos start with three null images and three
    // false marks.
    m_photos = photos;
    m_images = QList<QImage>(photos.size());
    m_undecodable = QList<bool>(photos.size(), false);
    m_photosLoaded = true;
    m_photosFailed = false;
    m_photosChanged = true;
    rebuild();
    decodePhotos(mine, photos);
}

QCoro::Task<> CorporateAssetEditor::decodePhotos(int generation, QList<QJsonObject> photos)
{
    QPointer<CorporateAssetEditor> self(this);
    // One photo after another on the decoder's pool, each to the box it is drawn in, the whole
    // reply within one budget; each shows as soon as it is decoded.
    const PhotoBox box = assetPhotoBox(devicePixelRatioF());
    const auto budget = std::make_shared<PhotoBudget>();
    for (qsizetype index = 0; index < photos.size(); ++index) {
        const QJsonValue dataUrl = photos.at(index).value(u"dataUrl"_s);
        // The worker gets copies of the URL and the box and a share of the budget, nothing of the
        // page, so it can finish even after the page has closed.
        QFuture<AssetPhotoDecoding> decoding = QtConcurrent::run(photoDecoderPool(), [dataUrl, box, budget] {
            AssetPhotoDecoding photo;
            photo.image = decodeAssetPhoto(dataUrl, box, budget.get(), &photo.hasBytes);
            return photo;
        });
        const AssetPhotoDecoding result = co_await decoding;
        // Checked after each photo, because a newer load has replaced the lists by then: index
        // could name another photo or lie past the end.
        if (!self || !m_photoLoads.isCurrent(generation))
            co_return;
        m_images[index] = result.image;
        // Bytes with a null image give true and the card says so. No bytes give false, and the
        // card shows neither a picture nor that text.
        m_undecodable[index] = result.hasBytes && result.image.isNull();
        m_photosChanged = true;
        rebuild();
    }
    // An empty list skips the loop and still gets here; a load overtaken by a newer one returns
    // above and emits nothing.
    Q_EMIT photosDecoded();
}

void CorporateAssetEditor::fillPhotos()
{
    // Called on every refresh, so the cards are rebuilt only when the photos changed or the busy
    // state flipped. The busy state counts because a card's buttons are enabled or disabled only
    // when they are made.
    if (!m_photoColumn || (!m_photosChanged && m_photosBusy == isBusy()))
        return;
    m_photosChanged = false;
    m_photosBusy = isBusy();
    emptyLayout(m_photoColumn);
    // "None" only once a list has said so: before it arrives nothing is claimed, and a failed
    // load shows its failure alone.
    if (m_photos.isEmpty() && m_photosFailed) {
        auto *failure = new TextBlock(photoFailureText());
        failure->setObjectName(u"photoFailure"_s);
        failure->setColor([](const Theme &theme) { return theme.colors.error; });
        m_photoColumn->addWidget(new CardSurface(failure));
    } else if (m_photos.isEmpty() && m_photosLoaded) {
        auto *none = new TextBlock(u"تصویری ثبت نشده است."_s);
        none->setObjectName(u"noPhotos"_s);
        m_photoColumn->addWidget(new CardSurface(none));
    }
    for (qsizetype index = 0; index < m_photos.size(); ++index) {
        const QJsonObject photo = m_photos.at(index);
        auto *card = new CardSurface;
        card->setObjectName(u"assetPhoto"_s);
        // While a photo is still being decoded its image is null and its mark false, so the card
        // holds just its buttons until decodePhotos asks for a redraw.
        if (!m_images.at(index).isNull())
            card->column()->addWidget(new FittedPhoto(m_images.at(index), photoHeight));
        else if (m_undecodable.value(index))
            card->column()->addWidget(new TextBlock(undecodableText()));
        if (allows(Permission::assetsEdit)) {
            auto *main = new TonalButton(u"تصویر اصلی و انتقال به ابتدا"_s);
            main->setObjectName(u"mainPhoto"_s);
            main->setEnabled(!isBusy());
            // The button keeps its own copy of the photo, so it does not depend on a position in
            // m_photos, which a reload replaces.
            connect(main, &QAbstractButton::clicked, this, [this, photo] { choosePhoto(photo); });
            card->column()->addWidget(main);
        }
        if (allows(Permission::assetsDelete)) {
            auto *remove = new TonalButton(u"حذف تصویر"_s);
            remove->setObjectName(u"deletePhoto"_s);
            remove->setEnabled(!isBusy());
            connect(remove, &QAbstractButton::clicked, this, [this, photo] { deletePhoto(photo); });
            card->column()->addWidget(remove);
        }
        m_photoColumn->addWidget(card);
    }
}

// permission() names only assetsView, which opens the page; saving needs assetsEdit as well.
bool CorporateAssetEditor::maySubmit()
{
    return allows(Permission::assetsView) && allows(Permission::assetsEdit) && !isBusy();
}

// Checks the form, turns m_data into ordered JSON and then evens out the keys, so blank fields
// reach the server in one fixed shape. Returning nullopt at any step means nothing is sent.
QCoro::Task<std::optional<CorporateWrite>> CorporateAssetEditor::prepareWrite()
{
    if (!isEditable() || !m_form)
        co_return std::nullopt;
    if (!formPasses(m_form))
        co_return std::nullopt;
    std::optional<OrderedJson> built = buildRequestData(
        [this] { return governancePayload(assetFields(m_mode, allows(Permission::assetsDisclosure)), m_data); },
        CorporateMutation::refusedText());
    if (!built)
        co_return std::nullopt;
    OrderedJson data = std::move(*built);
    for (const std::string &key : assetOptionalTexts()) {
        if (!data.contains(key) || data[key].is_null())
            data[key] = "";
    }
    // A missing or null disclosure becomes the hidden one. A disclosure object keeps its choices
    // and only gets an empty publicSummary if it has none, so {"published": true} goes out with
    // "publicSummary": "" added.
    if (!data.contains("disclosure") || data["disclosure"].is_null())
        data["disclosure"] = assetHiddenDisclosure();
    else if (data["disclosure"].is_object() && (!data["disclosure"].contains("publicSummary") || data["disclosure"]["publicSummary"].is_null()))
        data["disclosure"]["publicSummary"] = "";
    // The key is sent in every mode: the chosen person for Registered, null otherwise. An asset
    // moved from Registered to External therefore names null here, even if m_data still holds the
    // former person.
    data["custodianId"] = m_mode == AssetCustodianMode::Registered ? toOrderedJson(m_data.value(u"custodianId"_s).toJson()) : OrderedJson();
    // The outside custodian as the form built it, in its fields' order.
    if (m_mode != AssetCustodianMode::External || !data.contains("externalCustodian"))
        data["externalCustodian"] = nullptr;
    if (!allows(Permission::assetsDisclosure)) {
        // Only a holder of assetsDisclosure decides what the shareholders see: the stored choice stays.
        const QJsonValue disclosure = m_received.value(u"disclosure"_s);
        // Taken from m_received, not from the form, which had no such fields for this viewer. With
        // nothing stored, the disclosure is the hidden one and showImages is false.
        data["disclosure"] = disclosure.isObject() ? toOrderedJson(disclosure) : assetHiddenDisclosure();
        const QJsonValue showImages = m_received.value(u"showImages"_s);
        data["showImages"] = showImages.isUndefined() || showImages.isNull() ? OrderedJson(false) : toOrderedJson(showImages);
    }
    // Asset changes go without an action token.
    co_return CorporateWrite{.permission = Permission::assetsEdit,
                             .endpoint = corporate::endpoints::saveAsset,
                             .action = std::nullopt,
                             .body = [this, data = std::move(data)](const std::optional<QString> &) {
                                 // The id, version and request id are read when the body is made,
                                 // while data was fixed when the write was prepared. Edits made
                                 // after that are not in it.
                                 OrderedJson body = OrderedJson::object();
                                 body["id"] = toOrderedJson(m_row.value(u"id"_s));
                                 body["version"] = toOrderedJson(m_row.value(u"version"_s));
                                 body["requestId"] = requestId().toStdString();
                                 body["data"] = data;
                                 return body;
                             },
                             .startFailure = CorporateMutation::refusedText()};
}

// An upload of unknown outcome has its own follow-up button, and the text has to send the user
// there rather than to the save button.
QString CorporateAssetEditor::failureText(WriteKind kind, bool uncertain) const
{
    return kind == WriteKind::Upload && uncertain ? uncertainPhotoText() : CorporateMutation::failureText(kind, uncertain);
}

// The page stays open after this save and can save again. Without the new version, a second save
// would still name the one from before the first.
void CorporateAssetEditor::savedInPlace()
{
    // The next save names the version the server has now.
    if (receipt() && receipt()->isObject())
        m_row.insert(u"version"_s, receipt()->toObject().value(u"version"_s));
    setNotice(savedWhilePhotoWaitsText());
}

// Picks a file, sends it as base64 and, once confirmed, announces it and reads the photos again.
// Closing the picker without a file is no failure and leaves no error.
QCoro::Task<> CorporateAssetEditor::addPhoto()
{
    // An upload that waits for its follow-up would go out in place of the picked file.
    if (!m_existed || !isEditable() || hasPending(WriteKind::Upload))
        co_return;
    QPointer<CorporateAssetEditor> self(this);
    beginAction();
    bool failed = false;
    try {
        const std::optional<PickedPrivateFile> picked = co_await pickPrivateFile(true);
        // The picker may stay open for long, so the page and both permissions are checked again
        // before anything is sent.
        if (self && picked && allows(Permission::assetsView) && allows(Permission::assetsEdit)) {
            setBusy(false);
            OrderedJson body = OrderedJson::object();
            body["assetId"] = toOrderedJson(m_row.value(u"id"_s));
            body["base64"] = QString::fromLatin1(picked->bytes.toBase64()).toStdString();
            // Each picked file gets a request id of its own, apart from the requestId() a save
            // uses.
            body["requestId"] = corporateRequestId().toStdString();
            const bool sent = co_await sendCorporate(Permission::assetsEdit, corporate::endpoints::assetPhotoUpload,
                                                     std::move(body), WriteKind::Upload);
            if (sent && self)
                photoAdded();
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // Only an exception ends here with this text; a send that merely answers false adds no message
    // at this point.
    if (failed && allows(Permission::assetsView))
        setError(uploadFailureText());
    // Cancelling, failing and succeeding all pass here, so the page does not stay busy after the
    // picker.
    setBusy(false);
    rebuild();
}

QCoro::Task<> CorporateAssetEditor::choosePhoto(QJsonObject photo)
{
    if (!allows(Permission::assetsEdit) || isBusy())
        co_return;
    QPointer<CorporateAssetEditor> self(this);
    // The action gets the whole current list as well as the photo, because making it the main one
    // also moves it to the front.
    CorporateScopedActionShape shape = mainAssetPhotoAction(m_row.value(u"id"_s), photo, m_photos);
    co_await CorporateScopedAction::run(this, api(), std::move(shape));
    // The result of the action is not looked at: the list is read again either way, so the page
    // shows the order the server holds.
    if (self && allows(permission()))
        self->reloadPhotos();
}

QCoro::Task<> CorporateAssetEditor::deletePhoto(QJsonObject photo)
{
    // Deleting has its own permission, so a viewer may be able to delete photos without being able
    // to edit the asset, or the reverse.
    if (!allows(Permission::assetsDelete) || isBusy())
        co_return;
    QPointer<CorporateAssetEditor> self(this);
    CorporateScopedActionShape shape = assetPhotoDeleteAction(photo);
    co_await CorporateScopedAction::run(this, api(), std::move(shape));
    if (self && allows(permission()))
        self->reloadPhotos();
}

QCoro::Task<> CorporateAssetEditor::followUpPhoto()
{
    if (!hasPending(WriteKind::Upload) || isBusy())
        co_return;
    QPointer<CorporateAssetEditor> self(this);
    // A follow-up that does not confirm the upload changes nothing here; the photos are read again
    // only after a confirmation.
    const bool followed = co_await followUp(Permission::assetsEdit, WriteKind::Upload);
    if (followed && self) {
        photoAdded();
        rebuild();
    }
}

void CorporateAssetEditor::photoAdded()
{
    // Said by the button pressed: the photo itself joins the end of the list, often below the
    // view.
    setNotice(photoAddedText());
    reloadPhotos();
}

} // namespace korvath
