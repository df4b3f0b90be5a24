/*
 * Shows the company's equipment as a paged list and opens the sheets and pages that filter, edit
 * and delete its rows. All filter values sit in one map, m_filters: the search form is built over
 * it, the filter sheet works on a copy that is put back when accepted, and pageRead turns it into
 * the query of the next load. The search form's value therefore takes effect only when a load
 * follows. Actions that wait for a sheet or another page hold a guarded pointer to this page and
 * check it and the view permission again before they reload.
 */
#include "corporate/admin_corporate_assets.h"

#include "admin_console/admin_fact.h"
#include "admin_console/admin_sheet.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/editor_footer.h"
#include "admin_console/lookup_sheet.h"
#include "admin_console/page_closing.h"
#include "admin_console/reply_values.h"
#include "admin_console/section_heading.h"
#include "core/kit/card_surface.h"
#include "core/kit/chip.h"
#include "core/kit/fitted_photo.h"
#include "core/kit/flow_layout.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/text/persian_format.h"
#include "corporate/corporate_asset_editor.h"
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

// A code that is no whole number and a whole number missing from assetConditions() both end in the
// fallback label, so a row with unexpected data still gets its line.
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

// Undefined, null and empty text become a dash. A zero or false is a real value and goes on to
// replyValueText.
QString assetPresentText(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull() || (value.isString() && value.toString().isEmpty()))
        return u"—"_s;
    return replyValueText(value);
}

// The filter sheet's three choices, each "همه" (0) at first.
QList<ContentField> assetFilterFields()
{
    ContentField category{.key = u"category"_s, .label = u"دسته تجهیزات"_s, .kind = u"choice"_s};
    // The 0 entry put in front is never sent: pageRead adds a code to the query only when it is
    // above 0.
    category.choices = QList<QPair<qint64, QString>>{{0, u"همه"_s}} + assetCategories();
    category.defaultValue = 0;
    ContentField condition{.key = u"condition"_s, .label = u"وضعیت اموال"_s, .kind = u"choice"_s};
    condition.choices = QList<QPair<qint64, QString>>{{0, u"همه"_s}} + assetConditions();
    condition.defaultValue = 0;
    ContentField publication{.key = u"publication"_s, .label = u"نمایش در سایت"_s, .kind = u"choice"_s};
    // These codes exist only on this page: pageRead sends 1 as published=false and 2 as
    // published=true.
    publication.choices = {{0, u"همه"_s}, {1, u"داخلی"_s}, {2, u"قابل نمایش"_s}};
    publication.defaultValue = 0;

    return {category, condition, publication};
}

} // namespace

// ---- the list page ----

QString AdminCorporateAssetsPage::failureText()
{
    return u"فهرست اموال دریافت نشد."_s;
}

QString AdminCorporateAssetsPage::emptyText()
{
    return u"اموالی با این مشخصات پیدا نشد."_s;
}

// Both texts are static because they are evaluated as arguments of the base constructor, before
// this object exists.
AdminCorporateAssetsPage::AdminCorporateAssetsPage(PortalClient *client, QWidget *parent)
    : CorporateListPage(client, u"اموال شرکت"_s,
                         CorporateListShape::forRegister(failureText(), emptyText()), parent)
{
    // Called from this constructor and not from the base one, where virtual calls would not yet
    // reach the overrides below.
    start();
}

std::function<QCoro::Task<QJsonValue>()> AdminCorporateAssetsPage::pageRead()
{
    QueryItems query{{u"page"_s, QString::number(page())}, {u"pageSize"_s, QString::number(pageSize)}};
    // The key the search form writes under. An empty number is left out of the query altogether,
    // so it does not narrow the list.
    const QJsonValue number = m_filters.value(u"assetNumber"_s).scalar();
    if (!number.isNull() && !replyValueText(number).isEmpty())
        query.append({u"assetNumber"_s, replyValueText(number)});
    const QStringList codes{u"category"_s, u"condition"_s};
    for (const QString &key : codes) {
        // A filter nobody has touched and one set back to 0 act alike: neither adds its key.
        const std::optional<qint64> code = assetWholeNumber(m_filters.value(key).scalar());
        if (code && *code > 0)
            query.append({key, QString::number(*code)});
    }
    const std::optional<qint64> publication = assetWholeNumber(m_filters.value(u"publication"_s).scalar());
    if (publication && *publication > 0)
        query.append({u"published"_s, *publication == 2 ? u"true"_s : u"false"_s});
    // The returned function may run after the client is gone, so it holds a guarded pointer and
    // its own copy of the query.
    QPointer<PortalClient> client = api();
    return [client, query]() -> QCoro::Task<QJsonValue> {
        // Thrown inside the coroutine, this reaches whoever awaits the task, like a failed read.
        if (!client)
            throw std::runtime_error("no client");
        co_return co_await client->read(corporate::endpoints::assets, query);
    };
}

ListPage AdminCorporateAssetsPage::readPage(const QJsonValue &data)
{
    return readListReply(data);
}

void AdminCorporateAssetsPage::search()
{
    // A new search may have fewer pages than the one now shown, so it starts again from the first.
    setPage(1);
    reload();
}

QCoro::Task<> AdminCorporateAssetsPage::openFilters()
{
    if (!allows(permission()) || isBusy())
        co_return;
    // The sheet's fields edit this copy. Dismissing the sheet drops it and leaves the filters in
    // use as they were.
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
    QPointer<AdminCorporateAssetsPage> self(this);
    const int answer = co_await showAdminSheet(this, sheet);
    // The page may have been destroyed, or the permission withdrawn, while the sheet was open;
    // self must be tested before any member is touched.
    if (!self || answer != QDialog::Accepted || !allows(permission()))
        co_return;
    // The values are put into the existing map one by one, because the search form was built over
    // that same map.
    for (const QString &key : copy.keys())
        m_filters.insert(key, copy.value(key));
    setPage(1);
    reload();
}

QCoro::Task<> AdminCorporateAssetsPage::openAsset(std::optional<QJsonObject> row)
{
    // No row means a new asset, which also needs the edit permission; an existing row opens with
    // the view permission alone.
    if (!allows(permission()) || isBusy() || (!row && !allows(Permission::assetsEdit)))
        co_return;
    QPointer<AdminCorporateAssetsPage> self(this);
    QWidget *editor = new CorporateAssetEditor(api(), std::move(row));
    co_await pushAndWait(this, editor, QStringLiteral("/panel/corporate/assets/file"));
    // Reloads however the editor was left, since the page is not told whether something was saved.
    if (self && allows(permission()))
        self->reload();
}

QCoro::Task<> AdminCorporateAssetsPage::deleteAsset(QJsonObject row)
{
    // Deleting has its own permission, asked for here; the reload afterwards depends on the view
    // permission instead.
    if (!allows(Permission::assetsDelete) || isBusy())
        co_return;
    QPointer<AdminCorporateAssetsPage> self(this);
    CorporateScopedActionShape shape = assetDeleteAction(row);
    co_await CorporateScopedAction::run(this, api(), std::move(shape));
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
    // Built straight over m_filters under the key pageRead looks up, so search() has nothing to
    // copy.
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
    // Uses the widgets createBody made, so it must not run before it. A missing permission hides
    // the button, while a running load or action only disables it.
    m_new->setVisible(allows(Permission::assetsEdit));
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
    // A missing title gives an empty heading, not the dash used for the facts below.
    card->column()->addWidget(new SectionHeading(title.isUndefined() || title.isNull() ? QString() : replyValueText(title)));
    card->column()->addWidget(new AdminFact(u"شماره اموال"_s, assetPresentText(data.value(u"assetNumber"_s)), true));
    card->column()->addWidget(new AdminFact(u"وضعیت"_s, assetConditionLabel(data.value(u"condition"_s))));
    const QJsonValue price = data.value(u"purchasePrice"_s);
    // The missing case is settled first so that a dash carries no currency unit. A price text of
    // 1500000 shows as ۱,۵۰۰,۰۰۰ followed by the unit.
    card->column()->addWidget(new AdminFact(u"قیمت خرید"_s, price.isUndefined() || price.isNull()
                                                              ? u"—"_s
                                                              : persianNumber(replyValueText(price)) + u" ریال"_s));
    card->column()->addWidget(new AdminFact(u"تحویل‌گیرنده"_s, assetPresentText(data.value(u"custodianName"_s))));
    auto *details = new TonalButton(u"جزئیات و تصاویر"_s);
    details->setIconName(u"round/inventory"_s);
    details->setObjectName(u"assetDetails"_s);
    // The row is captured by value: the reference passed in need not outlive this call, but the
    // button does.
    connect(details, &QAbstractButton::clicked, this, [this, row] { openAsset(row); });
    card->column()->addWidget(rowButton(details));
    // Without the permission the button is not made at all. deleteAsset checks it again, as it can
    // change after the card is drawn.
    if (allows(Permission::assetsDelete)) {
        auto *remove = new TonalButton(u"حذف اموال"_s);
        remove->setIconName(u"round/delete"_s);
        remove->setObjectName(u"assetDelete"_s);
        connect(remove, &QAbstractButton::clicked, this, [this, row] { deleteAsset(row); });
        card->column()->addWidget(rowButton(remove, {.permission = Permission::assetsDelete}));
    }
    return card;
}

} // namespace korvath
