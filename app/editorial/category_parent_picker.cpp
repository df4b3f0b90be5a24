/*
 * Looks up one page of possible parent categories and lets the user choose one. load() starts a
 * lookup in m_request; when it settles and is still the newest, it becomes m_shown, and render()
 * draws from m_shown. Searching and paging just change m_pageIndex and load again. render() throws
 * the whole column away and builds a new one, apart from the search row, which is put back so that
 * its text is kept. A click on a row ends in pick(), which lets one choice through and closes the
 * page.
 */
#include "editorial/category_parent_picker.h"

#include "admin_console/list_pager.h"
#include "admin_console/page_closing.h"
#include "core/kit/card_button.h"
#include "core/kit/focus_hints.h"
#include "core/kit/icon_view.h"
#include "core/kit/load_state_view.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/account_binding.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/json_values.h"
#include "editorial/admin_category_editor.h"
#include "editorial/editorial_endpoints.h"
#include "editorial/search_row.h"
#include "editorial/taxonomy_list_page.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// One row of the picker: a folder icon, the title and, when given, the parent's title under it.
CardButton *parentRow(const QString &icon, const QString &title, const QString &under)
{
    auto *row = new CardButton;
    row->setObjectName(u"parent-row"_s);
    row->setAccessibleName(title);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    auto *glyph = new IconView(icon, 22, [](const Theme &theme) { return theme.colors.primary; });
    // The icon and the texts let mouse events through, so that a click on them reaches the card
    // underneath.
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(glyph);
    auto *texts = new QVBoxLayout;
    auto *titleText = new TextBlock(title);
    titleText->setTextStyle(currentTheme().bodyLarge);
    titleText->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(titleText);
    if (!under.isEmpty()) {
        auto *underText = new TextBlock(under);
        underText->setTextStyle(currentTheme().bodySmall);
        underText->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
        underText->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(underText);
    }
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

// m_hints is built from m_host, and members are initialised in the order of their declaration, so
// m_host must stay declared before m_hints.
CategoryParentPicker::CategoryParentPicker(PortalClient *client, qint64 typeId, std::optional<qint64> categoryId,
                                           std::optional<QString> owner, QWidget *parent)
    : QWidget(parent), m_client(client), m_typeId(typeId), m_categoryId(categoryId),
      m_account(new AccountBinding(client, std::move(owner), this)),
      m_host(new QWidget), m_hints(new FocusHints(m_host)), m_search(new SearchRow(u"جستجوی دسته‌بندی"_s, u"جستجو"_s))
{
    setObjectName(u"category-parent-picker"_s);
    TaxonomyListPage::brandedFrame(this, u"انتخاب دستهٔ والد"_s, m_host);
    // A new search starts at the first page, because the old page number belonged to another
    // result.
    connect(m_search, &SearchRow::submitted, this, [this] {
        m_pageIndex = 0;
        load();
    });
    // allowed() depends on the client's account and permissions, so a change there has to redraw
    // the page.
    if (client)
        connect(client, &PortalClient::changed, this, &CategoryParentPicker::render);
    load();
}

CategoryParentPicker::~CategoryParentPicker()
{
    // The search row is kept out of the rebuilt column; it goes with the page.
    deleteDetached({m_search});
}

// Either permission is enough. render(), read() and pick() each ask anew, because the answer can
// change while the page is open.
bool CategoryParentPicker::allowed() const
{
    return m_account->holds()
        && (m_client->adminAllows(Permission::categoriesAdd) || m_client->adminAllows(Permission::categoriesEdit));
}

QCoro::Task<QJsonValue> CategoryParentPicker::read(QPointer<CategoryParentPicker> self)
{
    // The refusal is thrown so that the lookup ends as failed without a request being sent. self
    // is a QPointer because the page may be gone when this runs.
    if (!self || !self->allowed())
        throw PortalFailure(TaxonomyListPage::noAccessText());
    // pageIndex counts from 0. The literal 20 must stay equal to pageSize, with which render()
    // works out whether a further page may exist.
    const QueryItems query{{u"title"_s, self->m_search->text().trimmed()},
                           {u"categoryTypeId"_s, QString::number(self->m_typeId)},
                           {u"pageIndex"_s, QString::number(self->m_pageIndex)},
                           {u"pageCount"_s, u"20"_s}};
    co_return co_await self->m_client->read(editorial::endpoints::parentCategoryChoices, query);
}

void CategoryParentPicker::load()
{
    m_request = Pending<QJsonValue>::start([this] { return read(this); });
    PendingNotifier *notifier = m_request.notifier();
    // Only the newest lookup reaches the screen; until it answers the last one stays.
    connect(notifier, &PendingNotifier::settled, this, [this, notifier] {
        // After two quick searches m_request holds the second one, so an answer to the first finds
        // another notifier here and is dropped.
        if (m_request.notifier() != notifier)
            return;
        // The order matters: the column is rebuilt from the new answer before the waiting focus is
        // settled, and settled() goes out once the screen is up to date.
        m_shown = m_request;
        render();
        m_hints->settle();
        Q_EMIT settled();
    });
    // A focus the rebuilt column takes with it waits for the lookup.
    m_hints->awaitContent();
    // Draws the previous answer again, or the loading state when there has been none yet.
    render();
}

void CategoryParentPicker::setPageIndex(int index)
{
    // Negative pages become the first one. There is no upper limit, as the answer carries no
    // total.
    m_pageIndex = qMax(0, index);
    load();
}

QList<QJsonObject> CategoryParentPicker::offered() const
{
    QList<QJsonObject> rows;
    if (!m_shown.hasValue() || !m_shown.value().isArray())
        return rows;
    for (const QJsonValue &value : m_shown.value().toArray()) {
        if (!value.isObject())
            continue;
        const QJsonObject row = value.toObject();
        // The category being edited cannot be its own parent (a new one: rows without an id).
        if (m_categoryId ? jsonWholeNumber(row.value(u"id"_s)) == m_categoryId : !row.contains(u"id"_s))
            continue;
        // With m_categoryId 7, a row whose id reads as 7 has been skipped by now. Without
        // m_categoryId, the rows that reach this point have an id.
        rows.append(row);
    }
    return rows;
}

void CategoryParentPicker::pick(const QJsonObject &parent)
{
    // A refusal for lack of permission leaves m_done unset, so a later pick can still succeed.
    if (m_done || !allowed())
        return;
    // Set before the signal, so that a second click or a slot calling back into pick() cannot emit
    // another choice.
    m_done = true;
    Q_EMIT picked(parent);
    closePage(this);
}

QAbstractButton *CategoryParentPicker::previousButton() const
{
    return m_pager ? m_pager->previousButton() : nullptr;
}

QAbstractButton *CategoryParentPicker::nextButton() const
{
    return m_pager ? m_pager->nextButton() : nullptr;
}

void CategoryParentPicker::render()
{
    dropColumn(m_hints, m_content, {m_search});
    // Cleared before the early return below, so that previousButton() and nextButton() give null
    // while no list is shown.
    m_pager = nullptr;
    auto *content = new QWidget;
    m_content = content;
    m_host->layout()->addWidget(content);
    // Without a column nothing below is added, not even the search row.
    QVBoxLayout *column = TaxonomyListPage::bodyColumn(this, content, allowed(), 8);
    if (!column)
        return;
    column->addWidget(m_search);
    QPointer<CategoryParentPicker> self(this);
    CardButton *none = parentRow(u"round/folder_open"_s, AdminCategoryEditor::noParentTitle(), QString());
    // The explicit null id marks the choice of no parent. This row is added before the state of
    // the lookup is looked at, so it can be picked while loading or after a failure.
    connect(none, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->pick(QJsonObject{{u"id"_s, QJsonValue::Null}, {u"title"_s, AdminCategoryEditor::noParentTitle()}});
    });
    column->addWidget(none);
    // This asks about m_shown, not m_request: during a later lookup the earlier rows stay on
    // screen and can be clicked.
    const bool waiting = !m_shown.isValid() || !m_shown.isDone();
    if (waiting || m_shown.hasError()) {
        // A failed read offers the retry alone.
        auto *state = new LoadStateView({.loading = LoadStateLook::Loading::Line,
                                         .loadingLabel = u"در حال دریافت دسته‌بندی‌ها…"_s,
                                         .failure = LoadStateLook::Failure::ErrorCard,
                                         .retryVariant = ButtonVariant::Filled,
                                         .retryAlignment = Qt::AlignHCenter});
        if (waiting)
            state->showLoading();
        else
            state->showFailure(std::nullopt);
        connect(state, &LoadStateView::retryRequested, this, [self] {
            if (self)
                self->load();
        });
        column->addWidget(state);
    } else if (!m_shown.value().isArray()) {
        auto *text = new TextBlock(u"پاسخ فهرست معتبر نیست."_s);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
    } else {
        for (const QJsonObject &row : offered()) {
            // A missing or null parent title becomes an empty string, for which parentRow() leaves
            // out the second line.
            const QJsonValue under = row.value(u"parentTitle"_s);
            CardButton *card = parentRow(u"round/folder"_s, jsonTextForm(row.value(u"title"_s)),
                                         under.isUndefined() || under.isNull() ? QString() : jsonTextForm(under));
            // row is captured by value, because the loop variable is gone by the time of the
            // click.
            connect(card, &QAbstractButton::clicked, this, [self, row] {
                if (self)
                    self->pick(row);
            });
            column->addWidget(card);
        }
        // Counts the objects of the answer, not the offered rows. If the edited category is one of
        // 20, 19 cards are shown, yet the page was full and another may follow.
        int objects = 0;
        for (const QJsonValue &value : m_shown.value().toArray())
            objects += value.isObject();
        // The answer has no count: the rows before and on this page, and one more after a full
        // page, which may have more after it even when the next turns out empty.
        const qint64 counted = qint64(m_pageIndex) * pageSize + objects + (objects >= pageSize ? 1 : 0);
        // On page index 2, 20 objects give 2 * 20 + 20 + 1 = 61, so a fourth page is offered; 7
        // objects give 47 and the third is the last. The pager counts pages from 1, hence the + 1
        // here and the - 1 in the handler.
        auto *pager = new ListPager(PagerLook::ends());
        pager->showPage(m_pageIndex + 1, pageSize, counted);
        connect(pager, &ListPager::pageRequested, this, [self](int page) {
            if (self)
                self->setPageIndex(page - 1);
        });
        column->addWidget(pager);
        m_pager = pager;
    }
    column->addStretch(1);
}

} // namespace korvath
