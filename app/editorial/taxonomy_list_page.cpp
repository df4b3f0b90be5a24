/*
 * Draws a staff list by rebuilding its whole body from the page's state, so a change is made by
 * setting members and calling render(). load() starts a new generation, renders the waiting page,
 * awaits the reply and renders the outcome. edit() and remove() first wait for an editor or a
 * confirmation, then call load() again when the server's list may have changed. These coroutines
 * hold a QPointer to the page and test it before they use members after a wait, because the page
 * can be deleted meanwhile. The static helpers build the frame and the column that editor pages
 * share.
 */
#include "editorial/taxonomy_list_page.h"

#include "admin_console/admin_fact.h"
#include "admin_console/console_frame.h"
#include "admin_console/list_pager.h"
#include "admin_console/page_closing.h"
#include "admin_console/scroll_gutter.h"
#include "core/kit/dialog_service.h"
#include "core/kit/focus_hints.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/page_loading_gate.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/account_binding.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"
#include "editorial/search_row.h"
#include "editorial/taxonomy_editor_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

TextBlock *centredText(const QString &text)
{
    auto *block = new TextBlock(text);
    block->setTextStyle(currentTheme().bodyLarge);
    block->setAlignment(Qt::AlignCenter);
    return block;
}

} // namespace

// Skips a null entry and a widget that still has a parent: that parent deletes it, so each widget
// is freed once, by one side or the other.
void deleteDetached(const QList<QWidget *> &widgets)
{
    for (QWidget *widget : widgets) {
        if (widget && !widget->parent())
            delete widget;
    }
}

void dropColumn(FocusHints *hints, QWidget *column, const QList<QWidget *> &kept)
{
    if (column)
        hints->letGo(column);
    // Kept widgets are detached even when there is no column yet, and before the column is
    // scheduled for deletion, since a widget still inside would be destroyed with it.
    for (QWidget *widget : kept)
        widget->setParent(nullptr);
    if (!column)
        return;
    // Hidden at once, because deleteLater() leaves the old column in the host's layout until the
    // event loop runs, and the new column joins the same layout before that.
    column->hide();
    column->deleteLater();
}

const QString &TaxonomyListPage::noAccessText()
{
    static const QString text = u"دسترسی به این بخش فعال نیست."_s;
    return text;
}

PageFrame TaxonomyListPage::brandedFrame(QWidget *page, const QString &title, QWidget *host,
                                        std::optional<PageFrameGate> gate)
{
    // This layout must exist before the first render(), which adds each new column through the
    // host's layout().
    auto *hostLayout = new QVBoxLayout(host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    return PortalPageChrome::pageFrame(page, title, host, {.gate = std::move(gate)});
}

QVBoxLayout *TaxonomyListPage::bodyColumn(QWidget *page, QWidget *content, bool allowed, int spacing)
{
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    if (!allowed) {
        outer->addStretch(1);
        outer->addWidget(centredText(noAccessText()));
        outer->addStretch(1);
        return nullptr;
    }
    auto *scroll = PortalPageChrome::pageScroll();
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(18, 18, 18, PortalPageChrome::bottomPadding(page));
    column->setSpacing(spacing);
    scroll->setWidget(holder);
    outer->addWidget(scroll);
    return column;
}

QVBoxLayout *TaxonomyListPage::editorColumn(QWidget *page, QWidget *content)
{
    QVBoxLayout *column = bodyColumn(page, content, true, 12);
    // The console editors' sides, with the bar's room kept at its side: a form that grows past
    // its view (a refused save's messages) does not move sideways under the pointer.
    const QMargins margins = column->contentsMargins();
    column->setContentsMargins(ConsoleFrame::sideMargin, margins.top(), ConsoleFrame::sideMargin, margins.bottom());
    new ScrollGutter(content->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly), column);
    return column;
}

LoadStateLook TaxonomyListPage::loadLook(const QString &loadingLabel)
{
    return {.loading = LoadStateLook::Loading::Line,
            .loadingLabel = loadingLabel,
            .failure = LoadStateLook::Failure::ErrorLine,
            .retryLabel = u"دریافت دوباره"_s,
            .retryVariant = ButtonVariant::Text,
            .retryIcon = u"round/refresh"_s,
            .retryAlignment = Qt::AlignRight,
            .spacing = 12};
}

// The initialisers run in the order the members are declared in the class: m_shape comes before
// m_search and m_new, which read its labels, and m_surfaceHost before m_hints. They read m_shape
// and not the parameter, which has been moved from by then.
TaxonomyListPage::TaxonomyListPage(PortalClient *client, TaxonomyListShape shape, QWidget *parent)
    : QWidget(parent), m_client(client), m_shape(std::move(shape)), m_account(new AccountBinding(client, this)),
      m_surfaceHost(new QWidget), m_hints(new FocusHints(m_surfaceHost)), m_search(new SearchRow(m_shape.searchLabel, u"جست‌وجو"_s, 50)),
      m_new(new FilledButton(m_shape.newLabel))
{
    setObjectName(u"taxonomy-list"_s);
    m_gate = brandedFrame(this, m_shape.title, m_surfaceHost, PageFrameGate()).gate;
    m_new->setIconName(u"round/add"_s);

    QPointer<TaxonomyListPage> self(this);
    connect(m_search, &SearchRow::submitted, this, &TaxonomyListPage::searchNow);
    connect(m_new, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->edit(std::nullopt);
    });
    if (client)
        connect(client, &PortalClient::changed, this, &TaxonomyListPage::render);
    // Drawn first, because load() returns without rendering when the account lacks the list
    // permission.
    render();
    load();
}

TaxonomyListPage::~TaxonomyListPage()
{
    // The search row and the new button are kept out of the rebuilt column; they go with the page.
    deleteDetached({m_search, m_new});
}

// True just while the binding still holds and the client grants the permission. Callers ask again
// after a wait, since the answer may have changed while a dialog, an editor or a request was open.
bool TaxonomyListPage::allows(qint64 permission) const
{
    return m_account->holds() && m_client->adminAllows(permission);
}

void TaxonomyListPage::searchNow()
{
    m_pageIndex = 0;
    load();
}

void TaxonomyListPage::setPageIndex(int index)
{
    m_pageIndex = qMax(0, index);
    load();
}

QCoro::Task<> TaxonomyListPage::load()
{
    if (!allows(m_shape.listPermission))
        co_return;
    // A new generation makes an earlier read still under way stale, so after two quick page
    // changes just the later one may write its rows.
    const int generation = m_loads.start();
    m_loading = true;
    m_error.reset();
    // A focus the rebuilt column takes with it waits for the page read.
    m_hints->awaitContent();
    render();
    QPointer<TaxonomyListPage> self(this);
    // The literal page size has to equal pageSize, which the pager and showsPager() count with.
    // The index starts at 0, so the third page is asked for as 2.
    const QueryItems query{{u"title"_s, m_search->text().trimmed()},
                           {u"pageIndex"_s, QString::number(m_pageIndex)},
                           {u"pageCount"_s, u"20"_s}};
    std::optional<QString> failure;
    try {
        const QJsonValue reply = co_await m_loads.within(generation, [&] { return m_client->read(*m_shape.list, query); });
        // An overtaken read leaves without touching m_loading or m_error, because by now those
        // describe the newer read.
        if (!self || !m_loads.isCurrent(generation))
            co_return;
        if (allows(m_shape.listPermission)) {
            auto [rows, total] = m_shape.readReply(reply, m_pageIndex);
            // Assigned after readReply has returned: when it throws on a wrong shape, the earlier
            // rows and total stay together as they were.
            m_rows = rows;
            m_total = total;
        }
    } catch (...) {
        if (!self || !m_loads.isCurrent(generation))
            co_return;
        // The failure's own text is not shown: the list says it could not be read.
        failure = m_shape.loadFailedText;
    }
    m_error = failure;
    m_loading = false;
    render();
    m_hints->settle();
    Q_EMIT settled();
}

void TaxonomyListPage::setDeleting(bool deleting)
{
    m_deleting = deleting;
    // The navigator is told as well, so a call with true must be followed by one with false while
    // the page lives. Without a navigator just the page's own buttons and progress line change.
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->setBusy(this, deleting);
    render();
}

QWidget *TaxonomyListPage::rowCard(const QJsonObject &row)
{
    auto *card = new RoundedSurface(outlinedLook(14));
    card->setObjectName(u"taxonomy-row"_s);
    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(14, 10, 6, 10);
    layout->setSpacing(10);
    layout->addWidget(new IconView(m_shape.rowIcon, 24, [](const Theme &theme) { return theme.colors.primary; }), 0,
                      Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    auto *title = new TextBlock(jsonTextForm(row.value(u"title"_s)));
    TextStyle style = currentTheme().titleSmall;
    style.weight = QFont::DemiBold;
    title->setTextStyle(style);
    title->setMaxLines(2);
    texts->addWidget(title);
    if (m_shape.rowFacts) {
        for (const auto &[label, value] : m_shape.rowFacts(row))
            texts->addWidget(new AdminFact(label, value));
    }
    layout->addLayout(texts, 1);
    QPointer<TaxonomyListPage> self(this);
    if (allows(m_shape.editPermission)) {
        auto *edit = new IconButton(u"round/edit"_s, m_shape.editTooltip);
        edit->setEnabled(!m_deleting);
        // The handler holds its own copy of the row, since the reference points into m_rows, which
        // a later read replaces.
        connect(edit, &QAbstractButton::clicked, this, [self, row] {
            if (self)
                self->edit(row);
        });
        layout->addWidget(edit, 0, Qt::AlignTop);
    }
    if (allows(m_shape.deletePermission)) {
        auto *remove = new IconButton(u"round/delete"_s, m_shape.deleteTooltip);
        if (m_shape.deleteInErrorColour)
            remove->setIconColor([](const Theme &theme) { return theme.colors.error; });
        remove->setEnabled(!m_deleting);
        connect(remove, &QAbstractButton::clicked, this, [self, row] {
            if (self)
                self->remove(row);
        });
        layout->addWidget(remove, 0, Qt::AlignTop);
    }
    return card;
}

QAbstractButton *TaxonomyListPage::previousButton() const
{
    return m_pager ? m_pager->previousButton() : nullptr;
}

QAbstractButton *TaxonomyListPage::nextButton() const
{
    return m_pager ? m_pager->nextButton() : nullptr;
}

void TaxonomyListPage::render()
{
    const bool listing = allows(m_shape.listPermission);
    // Without the list permission load() returns early and m_loading can keep its initial true, so
    // testing it alone would leave the gate loading over the no-access text.
    m_gate->setLoading(m_loading && listing);
    // The search row (with what was typed) and the new button outlive each rebuilt column.
    dropColumn(m_hints, m_content, {m_search, m_new});
    // Cleared by hand: the old pager lives until its deferred deletion, so the QPointer would
    // still return it when this render builds no new one.
    m_pager = nullptr;
    auto *content = new QWidget;
    m_content = content;
    m_surfaceHost->layout()->addWidget(content);
    QVBoxLayout *column = bodyColumn(this, content, listing, 12);
    if (!column)
        return;

    const bool idle = !m_loading && !m_deleting;
    m_search->setActive(idle);
    column->addWidget(m_search);
    // Placed before it is shown: shown without a parent, it would be a window of its own that
    // takes the activation from the page's.
    column->addWidget(m_new);
    m_new->setVisible(allows(m_shape.createPermission));
    m_new->setEnabled(!m_deleting);
    QPointer<TaxonomyListPage> self(this);
    // The list's read, and any failure with the way to read the same page again.
    if (m_loading || m_error) {
        auto *state = new LoadStateView(loadLook(m_shape.loadingText));
        if (m_loading)
            state->showLoading();
        else
            state->showFailure(*m_error);
        if (QAbstractButton *again = state->retryButton())
            again->setEnabled(idle);
        connect(state, &LoadStateView::retryRequested, this, [self] {
            if (self)
                self->load();
        });
        column->addWidget(state);
    }
    if (m_deleting)
        column->addWidget(new LoadingFeedback(m_shape.deletingText));
    if (!m_loading && !m_error) {
        if (m_rows.isEmpty()) {
            auto *empty = new TextBlock(m_shape.emptyText);
            empty->setObjectName(u"taxonomy-empty"_s);
            column->addWidget(empty);
        }
        for (const QJsonObject &row : std::as_const(m_rows))
            column->addWidget(rowCard(row));
    }
    // Judged by the last total read, so the pager stays in view while another page loads or after
    // its read failed. A total of 20 shows none, 21 shows one for two pages.
    if (showsPager()) {
        auto *pager = new ListPager(PagerLook::endsWithPage());
        pager->pageNumber()->setObjectName(u"taxonomy-page"_s);
        // The pager counts from 1 and the page index from 0: index 2 is shown as 3, and a request
        // for page 3 comes back as index 2.
        pager->showPage(m_pageIndex + 1, pageSize, m_total, idle);
        connect(pager, &ListPager::pageRequested, this, [self](int page) {
            if (self)
                self->setPageIndex(page - 1);
        });
        column->addWidget(pager);
        m_pager = pager;
    }
    column->addStretch(1);
}

QCoro::Task<> TaxonomyListPage::edit(std::optional<QJsonObject> row)
{
    if (m_deleting || !m_shape.editor)
        co_return;
    if (!allows(row ? m_shape.editPermission : m_shape.createPermission))
        co_return;
    std::optional<qint64> id;
    if (row)
        id = jsonWholeNumber(row->value(u"id"_s));
    // A row whose id is not a whole number is not opened, because the editor takes a missing id to
    // mean a new record.
    if (row && !id)
        co_return;
    TaxonomyEditorPage *editor = m_shape.editor(m_client, id, m_account->account());
    auto positive = std::make_shared<bool>(false);
    connect(editor, &TaxonomyEditorPage::closedWith, editor, [positive](bool result) { *positive = result; });
    QPointer<TaxonomyListPage> self(this);
    const PageLeft left = co_await pushAndWait(this, editor, m_shape.route);
    // After a save whose outcome is unknown the user comes back to check the list: it shows
    // what the server holds now.
    if (self && (*positive || left.outcomeUnknown) && allows(m_shape.listPermission))
        co_await load();
}

QCoro::Task<> TaxonomyListPage::remove(QJsonObject row)
{
    if (m_deleting || !allows(m_shape.deletePermission))
        co_return;
    QPointer<TaxonomyListPage> self(this);
    const bool confirmed = co_await DialogService::current().confirm(
        this, m_shape.deleteTitle, m_shape.deleteQuestion + u"«"_s + jsonTextForm(row.value(u"title"_s)) + u"» حذف شود؟"_s,
        m_shape.deleteButton, true);
    if (!self || !confirmed || !allows(m_shape.deletePermission))
        co_return;
    m_error.reset();
    setDeleting(true);
    try {
        const QJsonObject body{{u"id"_s, row.value(u"id"_s)}};
        const QJsonValue answer = co_await m_client->submit(*m_shape.remove, body);
        if (!self)
            co_return;
        // A plain false is a refusal. Thrown here, it ends in the same catch as a failed request;
        // an answer of another value counts as deleted.
        if (answer == QJsonValue(false))
            throw PortalFailure(m_shape.deleteFailedText);
        if (allows(m_shape.listPermission)) {
            // The only row of a later page gone: that page is empty now, show the one before.
            if (m_rows.size() == 1 && m_pageIndex > 0)
                --m_pageIndex;
            // Runs while m_deleting is still set, so the fresh rows keep their buttons disabled
            // until setDeleting(false). A failed read does not reach the catch below: load()
            // handles it and leaves its own message in m_error.
            co_await load();
        }
    } catch (...) {
        if (self)
            m_error = m_shape.deleteFailedText;
    }
    if (self)
        setDeleting(false);
}

} // namespace korvath
