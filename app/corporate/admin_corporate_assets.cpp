#include "corporate/admin_corporate_assets.h"

#include "admin_console/admin_fact.h"
#include "admin_console/admin_sheet.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/editor_footer.h"
#include "admin_console/page_closing.h"
#include "admin_console/reply_values.h"
#include "admin_console/section_heading.h"
#include "corporate/corporate_page_parts.h"
#include "corporate/corporate_payload.h"
#include "corporate/corporate_private_files.h"
#include "corporate/corporate_resource.h"
#include "corporate/corporate_scoped_action.h"
#include "corporate/members/asset_photo_bytes.h"
#include "core/kit/card_surface.h"
#include "core/kit/chip.h"
#include "core/kit/dialog_service.h"
#include "core/kit/flow_layout.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/fitted_photo.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "core/text/persian_format.h"

#include <QCoroFuture>
#include <QDialog>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <array>
#include <cmath>
#include <string>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QList<QPair<qint64, QString>> &assetCategories()
{
    static const QList<QPair<qint64, QString>> categories{
        {1, u"دوربین"_s},           {2, u"لنز"_s},
        {3, u"تجهیزات صدا"_s},      {4, u"تجهیزات نور"_s},
        {5, u"پایه و نگهدارنده"_s}, {6, u"رایانه و تجهیزات دیجیتال"_s},
        {7, u"سایر تجهیزات"_s},
    };
    return categories;
}

const QList<QPair<qint64, QString>> &assetConditions()
{
    static const QList<QPair<qint64, QString>> conditions{
        {1, u"آماده استفاده"_s}, {2, u"در حال استفاده"_s}, {3, u"در تعمیر"_s},
        {4, u"اسقاط‌شده"_s},     {5, u"مفقودشده"_s},       {6, u"فروخته‌شده"_s},
    };
    return conditions;
}

// A whole number of a value, none for anything else.
std::optional<qint64> assetWholeNumber(const QJsonValue &value)
{
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || !std::isfinite(number) || number != std::trunc(number) || std::abs(number) > 9e15)
        return std::nullopt;
    return qint64(number);
}

QString assetConditionLabel(const QJsonValue &value)
{
    if (const std::optional<qint64> code = assetWholeNumber(value)) {
        for (const auto &[number, label] : assetConditions()) {
            if (number == *code)
                return label;
        }
    }
    return u"نامشخص"_s;
}

QString assetPresentText(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull() || (value.isString() && value.toString().isEmpty()))
        return u"—"_s;
    return replyValueText(value);
}

// The texts a save sends as "" when they are missing.
const std::array<std::string, 7> &assetOptionalTexts()
{
    static const std::array<std::string, 7> keys{"brand", "model", "serialNumber", "vendor", "invoiceNumber", "location", "notes"};
    return keys;
}

OrderedJson assetHiddenDisclosure()
{
    OrderedJson disclosure = OrderedJson::object();
    disclosure["published"] = false;
    disclosure["showName"] = false;
    disclosure["showAmount"] = false;
    disclosure["publicSummary"] = "";
    return disclosure;
}

// The filter sheet's three choices, each "همه" (0) at first.
QList<ContentField> assetFilterFields()
{
    ContentField category{.key = u"category"_s, .label = u"دسته تجهیزات"_s, .kind = u"choice"_s};
    category.choices = QList<QPair<qint64, QString>>{{0, u"همه"_s}} + assetCategories();
    category.defaultValue = 0;
    ContentField condition{.key = u"condition"_s, .label = u"وضعیت اموال"_s, .kind = u"choice"_s};
    condition.choices = QList<QPair<qint64, QString>>{{0, u"همه"_s}} + assetConditions();
    condition.defaultValue = 0;
    ContentField publication{.key = u"publication"_s, .label = u"نمایش در سایت"_s, .kind = u"choice"_s};
    publication.choices = {{0, u"همه"_s}, {1, u"داخلی"_s}, {2, u"قابل نمایش"_s}};
    publication.defaultValue = 0;

    return {category, condition, publication};
}

// What the worker made of one photo.
struct AssetPhotoDecoding
{
    bool hasBytes = false;
    QImage image;
};

} // namespace

QList<ContentField> assetFields(AssetCustodianMode mode, bool disclosure)
{
    ContentField category{.key = u"category"_s, .label = u"دسته تجهیزات"_s, .kind = u"choice"_s, .choices = assetCategories()};
    category.defaultValue = 1;
    ContentField condition{.key = u"condition"_s, .label = u"وضعیت اموال"_s, .kind = u"choice"_s, .choices = assetConditions()};
    condition.defaultValue = 1;
    QList<ContentField> fields{
        ContentField{.key = u"title"_s, .label = u"عنوان"_s, .required = true, .maxLength = 200},
        ContentField{.key = u"assetNumber"_s, .label = u"شماره اموال"_s, .required = true, .maxLength = 100},
        category,
        condition,
        ContentField{.key = u"brand"_s, .label = u"برند"_s, .maxLength = 200},
        ContentField{.key = u"model"_s, .label = u"مدل"_s, .maxLength = 200},
        ContentField{.key = u"serialNumber"_s, .label = u"شماره سریال"_s, .maxLength = 200},
        ContentField{.key = u"purchasedOn"_s, .label = u"تاریخ خرید"_s, .kind = u"dateOnly"_s, .required = true},
        ContentField{.key = u"purchasePrice"_s, .label = u"قیمت خرید به ریال"_s, .kind = u"money"_s, .required = true, .maxLength = 18},
        ContentField{.key = u"vendor"_s, .label = u"تأمین‌کننده"_s, .maxLength = 200},
        ContentField{.key = u"invoiceNumber"_s, .label = u"شماره فاکتور"_s, .maxLength = 200},
        ContentField{.key = u"warrantyUntil"_s, .label = u"پایان گارانتی"_s, .kind = u"dateOnly"_s},
        ContentField{.key = u"location"_s, .label = u"محل نگهداری"_s, .maxLength = 200},
        ContentField{.key = u"notes"_s, .label = u"یادداشت داخلی"_s, .kind = u"long"_s, .maxLength = 4000},
    };
    if (mode == AssetCustodianMode::Registered) {
        fields.append(ContentField{.key = u"custodianId"_s, .label = u"تحویل‌گیرنده"_s, .kind = u"corporate:people"_s, .required = true});
    } else if (mode == AssetCustodianMode::External) {
        ContentField external{.key = u"externalCustodian"_s, .label = u"تحویل‌گیرندهٔ خارج از فهرست"_s, .kind = u"object"_s};
        external.fields = {ContentField{.key = u"fullName"_s, .label = u"نام کامل"_s, .required = true, .maxLength = 200},
                           ContentField{.key = u"phone"_s, .label = u"تلفن"_s, .maxLength = 30},
                           ContentField{.key = u"address"_s, .label = u"نشانی"_s, .kind = u"long"_s, .maxLength = 1000}};
        fields.append(external);
    }
    if (disclosure) {
        fields.append(disclosureField());
        fields.append(ContentField{.key = u"showImages"_s, .label = u"نمایش تصاویر به سهامداران"_s, .kind = u"bool"_s});
    }
    return fields;
}

// ---- the list page ----

QString AdminCorporateAssetsPage::failureText()
{
    return u"فهرست اموال دریافت نشد."_s;
}

QString AdminCorporateAssetsPage::emptyText()
{
    return u"اموالی با این مشخصات پیدا نشد."_s;
}

AdminCorporateAssetsPage::AdminCorporateAssetsPage(PortalClient *client, QWidget *parent)
    : CorporateListState(client, u"اموال شرکت"_s,
                         CorporateListSpec::forRegister(failureText(), emptyText()), parent)
{
    start();
}

std::function<QCoro::Task<QJsonValue>()> AdminCorporateAssetsPage::pageRead()
{
    QueryItems query{{u"page"_s, QString::number(page())}, {u"pageSize"_s, QString::number(pageSize)}};
    const QJsonValue number = m_filters.value(u"assetNumber"_s).scalar();
    if (!number.isNull() && !replyValueText(number).isEmpty())
        query.append({u"assetNumber"_s, replyValueText(number)});
    const QStringList codes{u"category"_s, u"condition"_s};
    for (const QString &key : codes) {
        const std::optional<qint64> code = assetWholeNumber(m_filters.value(key).scalar());
        if (code && *code > 0)
            query.append({key, QString::number(*code)});
    }
    const std::optional<qint64> publication = assetWholeNumber(m_filters.value(u"publication"_s).scalar());
    if (publication && *publication > 0)
        query.append({u"published"_s, *publication == 2 ? u"true"_s : u"false"_s});
    QPointer<PortalClient> client = api();
    return [client, query]() -> QCoro::Task<QJsonValue> {
        if (!client)
            throw std::runtime_error("no client");
        co_return co_await client->read(u"CorporateAssets/List"_s, true, std::nullopt, query);
    };
}

ListPage AdminCorporateAssetsPage::readPage(const QJsonValue &data)
{
    return readListReply(data);
}

void AdminCorporateAssetsPage::search()
{
    setPage(1);
    reload();
}

QCoro::Task<> AdminCorporateAssetsPage::openFilters()
{
    if (!allows(permission()) || isBusy())
        co_return;
    ValueMap copy = m_filters.deepCopy();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(AdminSheet::formMargins());
    column->setSpacing(12);
    column->addWidget(new ContentFields(api(), assetFilterFields(), copy, true));
    auto *apply = new FilledButton(u"اعمال فیلتر"_s);
    apply->setIconName(u"round/check"_s);
    apply->setObjectName(u"applyFilters"_s);
    column->addWidget(apply);
    // The sheet is taller than its filters: the spare space goes below them.
    column->addStretch(1);
    auto *sheet = new AdminSheet(u"فیلتر اموال"_s, body, 1.0);
    connect(apply, &QAbstractButton::clicked, sheet, &QDialog::accept);
    QPointer<AdminSheet> guard(sheet);
    QPointer<AdminCorporateAssetsPage> self(this);
    const int answer = co_await DialogService::current().show(this, sheet);
    if (guard)
        guard->deleteLater();
    if (!self || answer != QDialog::Accepted || !allows(permission()))
        co_return;
    for (const QString &key : copy.keys())
        m_filters.insert(key, copy.value(key));
    setPage(1);
    reload();
}

QCoro::Task<> AdminCorporateAssetsPage::openAsset(std::optional<QJsonObject> row)
{
    if (!allows(permission()) || isBusy() || (!row && !allows(1131)))
        co_return;
    QPointer<AdminCorporateAssetsPage> self(this);
    QWidget *editor = new CorporateAssetEditor(api(), std::move(row));
    co_await pushAndWait(this, editor, QStringLiteral("/panel/corporate/assets/file"));
    if (self && allows(permission()))
        self->reload();
}

QCoro::Task<> AdminCorporateAssetsPage::deleteAsset(QJsonObject row)
{
    if (!allows(1132) || isBusy())
        co_return;
    QPointer<AdminCorporateAssetsPage> self(this);
    CorporateScopedActionSpec spec = assetDeleteAction(row);
    co_await CorporateScopedAction::run(this, api(), std::move(spec));
    if (self && allows(permission()))
        self->reload();
}

QWidget *AdminCorporateAssetsPage::createBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *add = new FilledButton(u"ثبت اموال"_s);
    add->setIconName(u"round/add"_s);
    m_new = add;
    connect(add, &QAbstractButton::clicked, this, [this] { openAsset(std::nullopt); });
    column->addWidget(add);

    auto *searchCard = new CardSurface;
    m_searchForm = new ContentFields(api(), {ContentField{.key = u"assetNumber"_s, .label = u"شماره دقیق اموال"_s, .maxLength = 100}},
                                     m_filters, true);
    searchCard->column()->addWidget(m_searchForm);
    auto *searchButton = new TonalButton(u"جست‌وجو"_s);
    searchButton->setIconName(u"round/search"_s);
    auto *filterButton = new TonalButton(u"فیلتر دسته و وضعیت"_s);
    filterButton->setIconName(u"round/tune"_s);
    m_search = searchButton;
    m_filter = filterButton;
    connect(searchButton, &QAbstractButton::clicked, this, &AdminCorporateAssetsPage::search);
    connect(filterButton, &QAbstractButton::clicked, this, [this] { openFilters(); });
    searchCard->column()->addWidget(searchButton);
    searchCard->column()->addWidget(filterButton);
    column->addWidget(searchCard);

    m_count = new TextBlock;
    column->addWidget(m_count);

    column->addWidget(createRowList());
    column->addWidget(createPager());
    return body;
}

void AdminCorporateAssetsPage::refreshBody()
{
    m_new->setVisible(allows(1131));
    m_new->setEnabled(!isBusy());
    m_search->setEnabled(!isBusy());
    m_filter->setEnabled(!isBusy());
    m_count->setText(persianNumber(total()) + u" قلم"_s);
    refreshList();
}

QWidget *AdminCorporateAssetsPage::rowCard(const QJsonObject &row)
{
    const QJsonObject data = row.value(u"data"_s).toObject();
    auto *card = new CardSurface;
    const QJsonValue title = data.value(u"title"_s);
    card->column()->addWidget(new SectionHeading(title.isUndefined() || title.isNull() ? QString() : replyValueText(title)));
    card->column()->addWidget(new AdminFact(u"شماره اموال"_s, assetPresentText(data.value(u"assetNumber"_s)), true));
    card->column()->addWidget(new AdminFact(u"وضعیت"_s, assetConditionLabel(data.value(u"condition"_s))));
    const QJsonValue price = data.value(u"purchasePrice"_s);
    card->column()->addWidget(new AdminFact(u"قیمت خرید"_s, price.isUndefined() || price.isNull()
                                                              ? u"—"_s
                                                              : persianNumber(replyValueText(price)) + u" ریال"_s));
    card->column()->addWidget(new AdminFact(u"تحویل‌گیرنده"_s, assetPresentText(data.value(u"custodianName"_s))));
    auto *details = new TonalButton(u"جزئیات و تصاویر"_s);
    details->setIconName(u"round/inventory"_s);
    details->setObjectName(u"assetDetails"_s);
    connect(details, &QAbstractButton::clicked, this, [this, row] { openAsset(row); });
    card->column()->addWidget(rowButton(details));
    if (allows(1132)) {
        auto *remove = new TonalButton(u"حذف اموال"_s);
        remove->setIconName(u"round/delete"_s);
        remove->setObjectName(u"assetDelete"_s);
        connect(remove, &QAbstractButton::clicked, this, [this, row] { deleteAsset(row); });
        card->column()->addWidget(rowButton(remove, {.permission = 1132}));
    }
    return card;
}

// ---- the file page ----

QString CorporateAssetEditor::photoFailureText()
{
    return u"تصاویر خصوصی دریافت نشدند."_s;
}

QString CorporateAssetEditor::uploadFailureText()
{
    return u"بارگذاری تصویر انجام نشد. تصویر JPEG یا PNG تا دو مگابایت انتخاب کنید."_s;
}

QString CorporateAssetEditor::undecodableText()
{
    return u"تصویر قابل نمایش نیست."_s;
}

CorporateAssetEditor::CorporateAssetEditor(PortalClient *client, std::optional<QJsonObject> record, QWidget *parent)
    : CorporateMutation(client, u"پروندهٔ اموال"_s, parent), m_existed(record.has_value())
{
    if (record) {
        m_row = QJsonDocument::fromJson(QJsonDocument(*record).toJson(QJsonDocument::Compact)).object();
    } else {
        m_row = QJsonObject{{u"id"_s, corporateRequestId()}, {u"version"_s, QString()}, {u"state"_s, 1}, {u"data"_s, QJsonObject()}};
    }
    // A row whose data is not an object opens empty and read-only (isEditable).
    m_received = m_row.value(u"data"_s).toObject();
    m_data = ValueMap::fromJson(m_received);
    const auto present = [this](const QString &key) {
        const QJsonValue value = m_received.value(key);
        return !value.isUndefined() && !value.isNull();
    };
    m_mode = present(u"custodianId"_s) ? AssetCustodianMode::Registered
        : present(u"externalCustodian"_s) ? AssetCustodianMode::External
                                           : AssetCustodianMode::None;
    start();
}

bool CorporateAssetEditor::isEditable()
{
    return allows(1131) && assetWholeNumber(m_row.value(u"state"_s)) != 4 && m_row.value(u"data"_s).isObject() && !isBusy()
        && !isUncertain();
}

void CorporateAssetEditor::setCustodianMode(AssetCustodianMode mode)
{
    if (!allows(1131) || assetWholeNumber(m_row.value(u"state"_s)) == 4 || isBusy() || isUncertain())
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

    if (m_existed) {
        m_photoSection = new QWidget;
        auto *photos = new QVBoxLayout(m_photoSection);
        photos->setContentsMargins(0, 0, 0, 0);
        photos->setSpacing(12);
        photos->addWidget(new SectionHeading(u"تصاویر خصوصی اموال"_s));
        auto *add = new TonalButton(u"افزودن تصویر"_s);
        add->setIconName(u"round/add_photo_alternate"_s);
        m_addPhoto = add;
        connect(add, &QAbstractButton::clicked, this, [this] { addPhoto(); });
        photos->addWidget(add);
        m_photoList = new QWidget;
        m_photoColumn = new QVBoxLayout(m_photoList);
        m_photoColumn->setContentsMargins(0, 0, 0, 0);
        m_photoColumn->setSpacing(0);
        photos->addWidget(m_photoList);
        m_column->addWidget(m_photoSection);
    }

    auto *followUp = new TonalButton(u"پیگیری درخواست تصویر"_s);
    m_photoFollowUp = followUp;
    connect(followUp, &QAbstractButton::clicked, this, [this] { followUpPhoto(); });
    m_column->addWidget(followUp);

    m_back = makeBackButton(EditorFooter::backText());
    m_column->addWidget(m_back);
    buildForm();
    return body;
}

void CorporateAssetEditor::buildForm()
{
    if (!m_column)
        return;
    int place = 0;
    if (m_form) {
        place = m_column->indexOf(m_form);
        m_form->hide();
        m_form->deleteLater();
    }
    m_form = new ContentFields(api(), assetFields(m_mode, allows(1133)), m_data, isEditable(), editsChanged());
    m_column->insertWidget(place, m_form);
    // The mark keeps comparing with the values the page opened with, across mode changes.
    trackEdits(m_form, m_tracking);
    m_tracking = true;
}

void CorporateAssetEditor::refreshBody()
{
    const bool editable = isEditable();
    if (m_form && m_form->isFormEnabled() != editable)
        m_form->setFormEnabled(editable);
    const bool canChoose = allows(1131) && assetWholeNumber(m_row.value(u"state"_s)) != 4 && !isBusy() && !isUncertain();
    for (int index = 0; index < m_chips.size(); ++index) {
        m_chips.at(index)->setChecked(index == int(m_mode));
        m_chips.at(index)->setEnabled(canChoose);
    }
    showMainButton(editable, allows(1131));
    if (m_addPhoto) {
        m_addPhoto->setVisible(allows(1131));
        m_addPhoto->setEnabled(editable);
    }
    m_photoFollowUp->setVisible(isUncertain() && hasPending());
    m_photoFollowUp->setEnabled(!isBusy());
    fillPhotos();
}

void CorporateAssetEditor::showEvent(QShowEvent *event)
{
    CorporateMutation::showEvent(event);
    if (m_existed && !m_photosRequested) {
        m_photosRequested = true;
        reloadPhotos();
    }
}

QCoro::Task<> CorporateAssetEditor::reloadPhotos()
{
    if (!m_existed || !allows(permission()))
        co_return;
    // The newest load wins: an older reply that arrives later is dropped.
    const int mine = ++m_photoGeneration;
    QPointer<CorporateAssetEditor> self(this);
    QPointer<PortalClient> client = api();
    QList<QJsonObject> photos;
    try {
        QueryItems query;
        query.append({u"id"_s, replyValueText(m_row.value(u"id"_s))});
        const QJsonValue reply = co_await client->read(u"CorporateAssets/Photos"_s, true, std::nullopt, query);
        if (!self || mine != m_photoGeneration || !allows(permission()))
            co_return;
        photos = replyRows(reply);
    } catch (...) {
        if (self && mine == m_photoGeneration && allows(permission())) {
            // The photos shown so far stay; with none, the failure shows in their place.
            m_photosFailed = true;
            m_photosChanged = true;
            setError(photoFailureText());
            rebuild();
        }
        co_return;
    }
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
    // One photo after another off the UI thread, each to the box it is drawn in, the whole
    // reply within one budget; each shows as soon as it is decoded.
    const PhotoBox box = assetPhotoBox(devicePixelRatioF());
    const auto budget = std::make_shared<PhotoBudget>();
    for (qsizetype index = 0; index < photos.size(); ++index) {
        const QJsonValue dataUrl = photos.at(index).value(u"dataUrl"_s);
        QFuture<AssetPhotoDecoding> decoding = QtConcurrent::run([dataUrl, box, budget] {
            AssetPhotoDecoding photo;
            photo.image = decodeAssetPhoto(dataUrl, box, budget.get(), &photo.hasBytes);
            return photo;
        });
        const AssetPhotoDecoding result = co_await decoding;
        if (!self || generation != m_photoGeneration)
            co_return;
        m_images[index] = result.image;
        m_undecodable[index] = result.hasBytes && result.image.isNull();
        m_photosChanged = true;
        rebuild();
    }
    Q_EMIT photosDecoded();
}

void CorporateAssetEditor::fillPhotos()
{
    if (!m_photoColumn || (!m_photosChanged && m_photosBusy == isBusy()))
        return;
    m_photosChanged = false;
    m_photosBusy = isBusy();
    clearCorporateColumn(m_photoColumn);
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
        if (!m_images.at(index).isNull())
            card->column()->addWidget(new FittedPhoto(m_images.at(index), photoHeight));
        else if (m_undecodable.value(index))
            card->column()->addWidget(new TextBlock(undecodableText()));
        if (allows(1131)) {
            auto *main = new TonalButton(u"تصویر اصلی و انتقال به ابتدا"_s);
            main->setObjectName(u"mainPhoto"_s);
            main->setEnabled(!isBusy());
            connect(main, &QAbstractButton::clicked, this, [this, photo] { choosePhoto(photo); });
            card->column()->addWidget(main);
        }
        if (allows(1132)) {
            auto *remove = new TonalButton(u"حذف تصویر"_s);
            remove->setObjectName(u"deletePhoto"_s);
            remove->setEnabled(!isBusy());
            connect(remove, &QAbstractButton::clicked, this, [this, photo] { deletePhoto(photo); });
            card->column()->addWidget(remove);
        }
        m_photoColumn->addWidget(card);
    }
}

bool CorporateAssetEditor::maySubmit()
{
    return allows(1130) && allows(1131) && !isBusy();
}

QCoro::Task<std::optional<CorporateWrite>> CorporateAssetEditor::prepareWrite()
{
    if (!isEditable() || !m_form)
        co_return std::nullopt;
    if (!formPasses(m_form))
        co_return std::nullopt;
    OrderedJson data;
    try {
        data = governancePayload(assetFields(m_mode, allows(1133)), m_data);
    } catch (...) {
        setError(CorporateMutation::refusedText());
        refuseAt(nullptr);
        co_return std::nullopt;
    }
    for (const std::string &key : assetOptionalTexts()) {
        if (!data.contains(key) || data[key].is_null())
            data[key] = "";
    }
    if (!data.contains("disclosure") || data["disclosure"].is_null())
        data["disclosure"] = assetHiddenDisclosure();
    else if (data["disclosure"].is_object() && (!data["disclosure"].contains("publicSummary") || data["disclosure"]["publicSummary"].is_null()))
        data["disclosure"]["publicSummary"] = "";
    data["custodianId"] = m_mode == AssetCustodianMode::Registered ? toOrderedJson(m_data.value(u"custodianId"_s).toJson()) : OrderedJson();
    data["externalCustodian"] = m_mode == AssetCustodianMode::External ? m_data.value(u"externalCustodian"_s).toOrderedJson() : OrderedJson();
    if (!allows(1133)) {
        // Only a holder of 1133 decides what the shareholders see: the stored choice stays.
        const QJsonValue disclosure = m_received.value(u"disclosure"_s);
        data["disclosure"] = disclosure.isObject() ? toOrderedJson(disclosure) : assetHiddenDisclosure();
        const QJsonValue showImages = m_received.value(u"showImages"_s);
        data["showImages"] = showImages.isUndefined() || showImages.isNull() ? OrderedJson(false) : toOrderedJson(showImages);
    }
    // Asset changes go without an action token.
    co_return CorporateWrite{.permission = 1131,
                             .path = u"CorporateAssets/Save"_s,
                             .action = std::nullopt,
                             .body = [this, data = std::move(data)](const std::optional<QString> &) {
                                 OrderedJson body = OrderedJson::object();
                                 body["id"] = toOrderedJson(m_row.value(u"id"_s));
                                 body["version"] = toOrderedJson(m_row.value(u"version"_s));
                                 body["requestId"] = requestId().toStdString();
                                 body["data"] = data;
                                 return body;
                             },
                             .startFailure = CorporateMutation::refusedText()};
}

QCoro::Task<> CorporateAssetEditor::addPhoto()
{
    if (!m_existed || !isEditable())
        co_return;
    QPointer<CorporateAssetEditor> self(this);
    beginAction();
    bool failed = false;
    try {
        const std::optional<CorporatePickedFile> picked = co_await pickCorporateFile(true);
        if (self && picked && allows(1130) && allows(1131)) {
            setBusy(false);
            OrderedJson body = OrderedJson::object();
            body["assetId"] = toOrderedJson(m_row.value(u"id"_s));
            body["base64"] = QString::fromLatin1(picked->bytes.toBase64()).toStdString();
            body["requestId"] = corporateRequestId().toStdString();
            if (co_await sendCorporate(1131, u"CorporateAssets/UploadPhoto"_s, std::move(body)) && self)
                reloadPhotos();
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed && allows(1130))
        setError(uploadFailureText());
    setBusy(false);
    rebuild();
}

QCoro::Task<> CorporateAssetEditor::choosePhoto(QJsonObject photo)
{
    if (!allows(1131) || isBusy())
        co_return;
    QPointer<CorporateAssetEditor> self(this);
    CorporateScopedActionSpec spec = mainAssetPhotoAction(m_row.value(u"id"_s), photo, m_photos);
    co_await CorporateScopedAction::run(this, api(), std::move(spec));
    if (self && allows(permission()))
        self->reloadPhotos();
}

QCoro::Task<> CorporateAssetEditor::deletePhoto(QJsonObject photo)
{
    if (!allows(1132) || isBusy())
        co_return;
    QPointer<CorporateAssetEditor> self(this);
    CorporateScopedActionSpec spec = assetPhotoDeleteAction(photo);
    co_await CorporateScopedAction::run(this, api(), std::move(spec));
    if (self && allows(permission()))
        self->reloadPhotos();
}

QCoro::Task<> CorporateAssetEditor::followUpPhoto()
{
    if (!hasPending() || isBusy())
        co_return;
    QPointer<CorporateAssetEditor> self(this);
    if (co_await followUp(1131) && self)
        reloadPhotos();
}

} // namespace korvath
