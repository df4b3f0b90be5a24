/*
 * Lists the short news items for staff and changes them through the client. load() fetches a page
 * of items into the members, and rebuild() replaces the shown widgets with new ones made from
 * those members, so handlers change state first and rebuild after. publish() holds m_busy while
 * its request runs, keeps the answer in m_notice and starts a reload; editor() and send() reload
 * once their page or sheet is done. Scroll position, search text and focus are carried over each
 * rebuild by hand. The page may be gone after a co_await, so it is checked before its members are
 * touched.
 */
#include "vantra/admin_vantra_page.h"

#include "admin_console/action_answer.h"
#include "admin_console/admin_sheet.h"
#include "admin_console/answer_places.h"
#include "admin_console/list_pager.h"
#include "admin_console/lookup_sheet.h"
#include "admin_console/page_closing.h"
#include "admin_console/scroll_hold.h"
#include "core/kit/dialog_service.h"
#include "core/kit/flow_layout.h"
#include "core/kit/focus_in_view.h"
#include "core/kit/focus_hints.h"
#include "core/kit/field_icon.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/load_state_view.h"
#include "core/kit/page_navigator.h"
#include "core/kit/pending_layouts.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/request_state.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/account_binding.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/persian_format.h"
#include "core/text/whole_characters.h"
#include "editorial/post_publish_panel.h"
#include "vantra/vantra_editor_page.h"
#include "vantra/vantra_box.h"
#include "vantra/vantra_endpoints.h"
#include "vantra/vantra_immediate_dispatch.h"
#include "vantra/vantra_settings_page.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

// An item's box is named by its record, so that its controls made anew are known for the same
// item's wherever the list now puts it.
QString itemBoxName(const QString &id)
{
    return u"vantra-item-"_s + id;
}

// The client pointer and the search text come by value: a coroutine keeps its own copies while
// suspended, where a reference could outlive what it names.
QCoro::Task<QJsonValue> vantraAdminList(QPointer<PortalClient> client, int index, QString search)
{
    if (!client)
        throw std::runtime_error("no client");
    const QueryItems query{{u"pageIndex"_s, QString::number(index)}, {u"pageCount"_s, u"20"_s}, {u"search"_s, search}};
    co_return co_await client->read(vantra::endpoints::items, query);
}

QCoro::Task<QJsonValue> vantraAdminPost(QPointer<PortalClient> client, Endpoint endpoint, QJsonObject body)
{
    if (!client)
        throw std::runtime_error("no client");
    co_return co_await client->submit(endpoint, body);
}

// A draft just published may go to Telegram at once: the settings, then the client's
// dispatcher, which tells its own progress. Failures here are the dispatcher's to show, or
// nobody's: the publish change itself has succeeded.
QCoro::Task<> vantraDispatchPublished(QPointer<PortalClient> client, std::optional<QString> publishedFor, QJsonObject changed)
{
    // Bound to the account that published, not to the page: the dispatch goes on when it goes.
    const AccountBinding account(client, std::move(publishedFor), nullptr);
    try {
        // The client and the account are tested before the read and again after it, since either
        // can change while the coroutine is suspended. Settings that are not an object end the
        // dispatch without a message.
        if (!client || !account.holds())
            co_return;
        const QJsonValue settings = co_await client->read(vantra::endpoints::settings);
        if (!client || !account.holds() || !settings.isObject())
            co_return;
        co_await VantraImmediateDispatch::of(client)->start(VantraNews(changed), settings.toObject());
    } catch (...) {
    }
}

TextBlock *vantraLine(const QString &text, const TextStyle &style, ThemeColor color = {})
{
    auto *block = new TextBlock(text);
    block->setTextStyle(style);
    if (color)
        block->setColor(std::move(color));
    return block;
}

} // namespace

QList<qint64> AdminVantraPage::openingPermissions()
{
    return {Permission::shortNewsView, Permission::shortNewsAdd, Permission::shortNewsSettings};
}

// load() comes last because it rebuilds at once, and rebuild() uses the settings button, the body
// layout, the focus hints and the search field made above it.
AdminVantraPage::AdminVantraPage(PortalClient *client, QWidget *parent)
    : QWidget(parent), m_client(client), m_account(new AccountBinding(client, this)), m_places(new AnswerPlaces(nullptr, this))
{
    setLayoutDirection(Qt::RightToLeft);
    auto *settings = new IconButton(u"round/settings"_s, u"تنظیمات ونترا وسک"_s);
    m_settingsAction = settings;
    connect(settings, &QAbstractButton::clicked, this, &AdminVantraPage::openSettings);
    auto *holder = new QWidget;
    m_body = new QVBoxLayout(holder);
    m_body->setContentsMargins(0, 0, 0, 0);
    // The list is made anew on every load: the pressed control's counterpart takes the focus.
    m_hints = new FocusHints(holder);
    PortalPageChrome::pageFrame(this, u"مدیریت ونترا وسک"_s, holder, {.bar = {.actions = {settings}}, .patternedBar = false});

    // The field belongs to the page and is lent to the loaded list on each rebuild, so the text
    // typed in it outlives the lists. It stays hidden while no list shows it.
    m_search = new FormTextField(u"جستجو در متن و عنوان"_s, 1, this);
    m_search->hide();
    m_search->setMaxLength(150);
    new FieldIcon(m_search->lineEdit(), u"round/search"_s, m_search->label());
    connect(m_search->lineEdit(), &QLineEdit::returnPressed, this, &AdminVantraPage::search);

    // A change in the client, such as other permissions or another account, redraws the page from
    // the items it already has; it does not read the list again.
    if (client)
        connect(client, &PortalGateway::changed, this, &AdminVantraPage::rebuild);
    m_dispatch = VantraImmediateDispatch::of(client);
    if (m_dispatch)
        connect(m_dispatch, &VantraImmediateDispatch::statusTextChanged, this, &AdminVantraPage::rebuild);
    load();
}

bool AdminVantraPage::owns() const
{
    return m_account->holds();
}

// Shows the loading state, reads the page at m_index and shows the result or the failure. Loads
// may overlap: with load 1 still waiting when load 2 starts, the late answer of load 1 is no
// longer current and is dropped, leaving the state to load 2.
QCoro::Task<> AdminVantraPage::load()
{
    QPointer<AdminVantraPage> self(this);
    const int noted = m_loads.start();
    m_state = State::Loading;
    m_hints->awaitContent();
    rebuild();
    try {
        // Without the permission to view, no request is sent and this empty reply stands in.
        // Someone who may only add items thus gets a loaded page with the create button and no
        // items, not a failure.
        QJsonValue reply = QJsonObject{{u"items"_s, QJsonArray()}, {u"hasMore"_s, false}};
        if (owns() && m_client->adminAllows(Permission::shortNewsView))
            reply = co_await m_loads.within(noted, [this] { return vantraAdminList(m_client, m_index, m_search->text().trimmed()); });
        // Tested before any member is written: the page may be deleted, a newer load may have
        // begun or the account may have changed during the wait. The self test has to come first,
        // as the others read members.
        if (!self || !m_loads.isCurrent(noted) || !owns())
            co_return;
        m_items = vantraItems(reply);
        // A missing value, or one that is not a JSON boolean, counts as no further page.
        m_hasMore = reply.toObject().value(u"hasMore"_s) == QJsonValue(true);
        m_state = State::Loaded;
    } catch (...) {
        // A failure is held to the same test, so an outdated load cannot replace a newer list with
        // the failure view.
        if (!self || !m_loads.isCurrent(noted) || !owns())
            co_return;
        m_state = State::Failed;
    }
    rebuild();
    m_hints->settle();
}

QCoro::Task<> AdminVantraPage::reload()
{
    if (!owns())
        co_return;
    co_await load();
}

// Serves both the return key in the field and the refresh button. Either goes back to the first
// page, because an index from the earlier search may lie past the end of the new results.
void AdminVantraPage::search()
{
    m_index = 0;
    readAnew();
}

void AdminVantraPage::readAnew()
{
    // The last change's notice stays, above the list.
    m_places->takenAt(nullptr);
    // Clearing the members is not enough: rebuild() reads the position from the list still on
    // screen, so its scroll bar is set to zero too, before reload() gets there.
    m_scrolled = 0;
    m_rowTop.reset();
    if (auto *shown = m_content ? m_content->findChild<QScrollArea *>() : nullptr)
        shown->verticalScrollBar()->setValue(0);
    reload();
}

ListPager *AdminVantraPage::pager() const
{
    return m_pager;
}

void AdminVantraPage::nextPage()
{
    // Paging waits while a publishing change runs, as that change ends with a reload of the
    // current page.
    if (!m_hasMore || m_busy)
        return;
    ++m_index;
    readAnew();
}

void AdminVantraPage::previousPage()
{
    if (m_index < 1 || m_busy)
        return;
    --m_index;
    readAnew();
}

// Permissions decide which buttons exist, while sendEnabled decides whether the send button can be
// pressed. With the send permission, a draft gets a visible but disabled button, and so does a
// published item while the page is busy.
AdminVantraPage::ItemActions AdminVantraPage::actionsFor(const VantraNews &item) const
{
    ItemActions actions;
    if (!m_client)
        return actions;
    actions.edit = m_client->adminAllows(Permission::shortNewsEdit);
    actions.toggle = m_client->adminAllows(Permission::shortNewsPublish);
    actions.send = m_client->adminAllows(Permission::shortNewsSend);
    actions.sendEnabled = actions.send && item.published() && !m_busy;
    return actions;
}

// Asks for confirmation, posts the change, then notes the answer and reloads. The item is a copy,
// so the reload can replace m_items while this coroutine still uses it.
QCoro::Task<> AdminVantraPage::publish(VantraNews item)
{
    if (!owns() || m_busy || !m_client->adminAllows(Permission::shortNewsPublish))
        co_return;
    QPointer<AdminVantraPage> self(this);
    // The direction is settled once, from the item as it was listed. A published item gives
    // withdraw = true, the withdrawal wording and "published": false in the request.
    const bool withdraw = item.published();
    const bool confirmed = co_await DialogService::current().confirm(
        this, withdraw ? u"توقف انتشار ونترا وسک"_s : u"انتشار ونترا وسک"_s,
        withdraw ? u"خبر از سایت و اپ مخفی شود؟ پیام قبلی در پیام‌رسان حذف نمی‌شود."_s : u"این خبر در سایت و اپ منتشر شود؟"_s,
        withdraw ? u"توقف انتشار"_s : u"انتشار"_s);
    if (!self || !confirmed || !owns())
        co_return;
    // The row's buttons are disabled and made anew while the change runs: the page holds the
    // focus for them meanwhile.
    m_hints->setWorking(true);
    // Set before the rebuild, so that the buttons are made disabled, and the previous answer is
    // cleared so that it does not stand there during the new change.
    m_busy = true;
    m_notice.reset();
    rebuild();
    try {
        // The version goes along as it was listed, so the request names the state of the item that
        // the staff member was looking at.
        const QJsonObject body{{u"id"_s, item.id()}, {u"rowVersion"_s, item.version()}, {u"published"_s, !withdraw}};
        const QJsonValue changed = co_await vantraAdminPost(m_client, vantra::endpoints::publishItem, body);
        if (self && owns()) {
            m_notice = u"وضعیت انتشار تأیید شد."_s;
            m_noticeFails = false;
            // Kept until a rebuild has an answer widget to bring into view and the page is no
            // longer busy, which can be several rebuilds later.
            m_answerNew = true;
            // Not awaited: a QCoro task runs from the call to its first suspension, so the page is
            // already in its loading state when control returns here. The dispatch below therefore
            // does not wait for the list.
            reload();
            // The item still holds its state from before the change, so this asks whether it was a
            // draft until now. Withdrawing a published item starts no dispatch. The reply has to
            // be an object because the dispatcher's item is made from it.
            if (item.draft() && changed.isObject())
                vantraDispatchPublished(m_client, m_account->account(), changed.toObject());
        }
    } catch (const PortalFailure &failure) {
        if (self && owns()) {
            m_notice = failure.userMessage();
            m_noticeFails = true;
            m_answerNew = true;
        }
    } catch (...) {
        if (self && owns()) {
            m_notice = RequestState::generalFailureText();
            m_noticeFails = true;
            m_answerNew = true;
        }
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, and also when the account has changed, so the page
    // does not stay locked. The rebuild comes after it to make the buttons enabled again, and the
    // focus hold ends last, once those buttons exist.
    m_busy = false;
    rebuild();
    m_hints->setWorking(false);
}

QCoro::Task<> AdminVantraPage::editor(std::optional<VantraNews> item)
{
    if (!owns())
        co_return;
    QPointer<AdminVantraPage> self(this);
    co_await pushAndWait(this, new VantraEditorPage(m_client, std::move(item)), u"/panel/content/vantra-vesk/editor"_s);
    // Whatever the editor did, the list is read again.
    if (self)
        co_await reload();
}

// Opens the sending panel for the item in a sheet and reads the list again when the sheet closes,
// whether or not anything was sent.
QCoro::Task<> AdminVantraPage::send(VantraNews item)
{
    if (!owns())
        co_return;
    QPointer<AdminVantraPage> self(this);
    auto *panel = new PostPublishPanel(true, m_client, item.map());
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(panel);
    column->addStretch(1);
    auto *scroll = PortalPageChrome::pageScroll();
    scroll->setWidget(holder);
    co_await showAdminSheet(this, new AdminSheet(QString(), scroll, 0.9));
    if (self)
        co_await reload();
}

void AdminVantraPage::openSettings()
{
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->push(new VantraSettingsPage(m_client), u"vantra/settings"_s);
}

// Replaces the whole content: notes where the old list stood, takes the search field out of it,
// retires it, then builds the lock notice, the load state or the list. It is cheap in requests, as
// it works from the members alone, but widget pointers into the old content must not be kept
// across it.
void AdminVantraPage::rebuild()
{
    m_settingsAction->setVisible(m_client && m_client->adminAllows(Permission::shortNewsSettings));
    // The list keeps its place across rebuilds (busy, a notice, the dispatcher's text) and the
    // reload after a change made from a row: the row acted on stays where it stood in view, as
    // long as it did, whatever comes or goes above it.
    if (m_content) {
        // A list made anew before it came back to its place still says nothing of where it stood.
        if (auto *previous = m_content->findChild<QScrollArea *>(); previous && previous != m_unplaced) {
            // Noted from the live scroll bar just before the list goes. The loading view has no
            // scroll area of its own here to overwrite these values, so they last until the
            // reloaded list is made.
            m_scrolled = previous->verticalScrollBar()->value();
            m_rowTop = actedRowTop(previous);
        }
        // The list going is hidden now, not at its deletion: until then the keeper would find
        // its rows beside the ones made anew, and a row of the same name twice places the focus
        // by where it stood alone, on another row once the list moved. Its focus is let go
        // first, or Qt would hand it down the page as the list hides.
        m_hints->letGo(m_content);
        m_body->removeWidget(m_content);
        m_content->hide();
        m_search->hide();
        // The field goes back to the page before the old content is deleted; as a child of that
        // content it would be destroyed with it, leaving m_search dangling and the typed text
        // lost.
        m_search->setParent(this);
        // Deferred because a rebuild can start from a signal of a widget inside this content, such
        // as the retry request or the pager, and deleting the sender at once would pull it away in
        // the middle of its own signal.
        m_content->deleteLater();
        m_content = nullptr;
        m_pager = nullptr;
    }
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    // Ownership is tested before the load state, so items read for one account are not drawn once
    // another has taken over.
    if (!owns()) {
        column->setContentsMargins(18, 18, 18, 18);
        column->addWidget(new PortalNotice(u"round/lock"_s, u"حساب تغییر کرده است؛ این صفحه را دوباره باز کنید"_s));
        column->addStretch(1);
    } else if (m_state == State::Loading || m_state == State::Failed) {
        auto *state = new LoadStateView({.loading = LoadStateLook::Loading::Cards,
                                         .loadingLabel = u"فهرست ونترا وسک"_s,
                                         .failureMark = u"round/error"_s,
                                         .loadingMargin = 18,
                                         .failureMargin = 18});
        if (m_state == State::Loading)
            state->showLoading();
        else
            state->showFailure(u"دریافت فهرست ممکن نشد"_s);
        // Goes through reload() and keeps m_index, so a retry asks for the page that failed.
        connect(state, &LoadStateView::retryRequested, this, [this] { reload(); });
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(state);
    } else {
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(loadedList());
    }
    m_content = box;
    m_body->addWidget(m_content);
    // Shown now, not a turn later as the layout would: the list comes back to its place laid out.
    m_content->show();
}

// Gives the top of the acted row in viewport coordinates, negative when its upper part is scrolled
// away. A box 200 high at -50 still shows 150 and gives -50; at -200 it has just left the view and
// gives nothing, as does one starting at the viewport's lower edge.
std::optional<int> AdminVantraPage::actedRowTop(const QScrollArea *list) const
{
    const QWidget *box = m_places->row() && list->widget() ? list->widget()->findChild<QWidget *>(itemBoxName(*m_places->row())) : nullptr;
    if (!box || !box->isVisible())
        return std::nullopt;
    const int top = box->mapTo(list->viewport(), QPoint(0, 0)).y();
    if (top + box->height() <= 0 || top >= list->viewport()->height())
        return std::nullopt;
    return top;
}

QScrollArea *AdminVantraPage::loadedList()
{
    auto *list = new QWidget;
    auto *items = new QVBoxLayout(list);
    items->setContentsMargins(18, 18, 18, 18);
    items->setSpacing(0);
    items->addWidget(m_search);
    m_search->show();
    items->addSpacing(12);
    auto *row = new QHBoxLayout;
    if (m_client->adminAllows(Permission::shortNewsAdd)) {
        auto *create = new FilledButton(u"خبر کوتاه تازه"_s);
        create->setIconName(u"round/add"_s);
        create->setEnabled(!m_busy);
        connect(create, &QAbstractButton::clicked, this, [this] { editor(std::nullopt); });
        row->addWidget(create, 1);
        row->addSpacing(8);
    }
    auto *refresh = new TonalButton;
    refresh->setIconName(u"round/refresh"_s);
    refresh->setToolTip(u"جستجو و تازه‌سازی"_s);
    refresh->setAccessibleName(u"جستجو و تازه‌سازی"_s);
    refresh->setEnabled(!m_busy);
    connect(refresh, &QAbstractButton::clicked, this, &AdminVantraPage::search);
    row->addWidget(refresh);
    items->addLayout(row);
    items->addSpacing(18);
    // A change made from a row is answered in it, as long as the list shows it.
    bool atRow = false;
    // Found out before the rows are made, because the notice above the list is placed first and
    // must be left out when a row will carry the answer.
    for (const VantraNews &item : std::as_const(m_items))
        atRow = atRow || m_places->row() == QString::number(item.id());
    QWidget *answer = nullptr;
    if (m_notice && !atRow) {
        answer = new PortalNotice(u"round/info"_s, *m_notice);
        items->addWidget(answer);
        items->addSpacing(12);
    }
    if (m_dispatch && !m_dispatch->statusText().isEmpty()) {
        items->addWidget(new PortalNotice(u"round/send"_s, m_dispatch->statusText()));
        items->addSpacing(12);
    }
    if (m_items.isEmpty())
        items->addWidget(new PortalNotice(u"round/monitor_heart"_s, u"خبری ثبت نشده است"_s));
    for (const VantraNews &item : std::as_const(m_items)) {
        items->addWidget(itemBox(item));
        items->addSpacing(14);
    }
    const std::optional<QString> none;
    // Called after the loop, once makeRow() has made the rows. The one notice is passed either as
    // the failure or as the success, by m_noticeFails. Its widget counts as the answer only when
    // the acted item is listed; otherwise the notice above the list stays the answer.
    if (ActionAnswer *shown = m_places->show(m_busy && atRow, m_noticeFails ? m_notice : none, false, m_noticeFails ? none : m_notice); atRow)
        answer = shown;
    items->addSpacing(10);
    m_pager = new ListPager(PagerLook::outlinedPageWords());
    m_pager->pageNumber()->setTextStyle(currentTheme().titleSmall);
    // m_index counts from zero and the pager from one, so index 0 shows as page 1.
    m_pager->showPageWithNext(m_index + 1, m_hasMore, !m_busy);
    connect(m_pager, &ListPager::previousRequested, this, &AdminVantraPage::previousPage);
    connect(m_pager, &ListPager::nextRequested, this, &AdminVantraPage::nextPage);
    items->addWidget(m_pager);
    items->addStretch(1);
    auto *scroll = PortalPageChrome::pageScroll();
    scroll->setWidget(list);
    // A new answer to a change comes into view once, where the list comes back to; the row acted
    // on is held where it stood while the rows around it reach their heights.
    QPointer<QWidget> bring = m_answerNew && m_notice && !m_busy ? answer : nullptr;
    // Cleared as soon as an answer is due to be shown, so later rebuilds, for example by the
    // dispatcher's text, do not scroll the reader back to it.
    if (bring)
        m_answerNew = false;
    // Without a noted top the row was out of view or there was none, and the list falls back to
    // the plain scroll value.
    const std::optional<QString> actedRow = atRow && m_rowTop ? m_places->row() : std::nullopt;
    QPointer<QWidget> rowAnswer = atRow ? answer : nullptr;
    QPointer<QScrollArea> placed(scroll);
    m_unplaced = scroll;
    // Queued, because the list has not been put into the page yet and its scroll range is not
    // known. The position is captured by value, since a further rebuild may change the members
    // first, and the guarded pointers cover widgets deleted in between.
    QMetaObject::invokeMethod(scroll, [self = QPointer(this), placed, bring, actedRow, rowAnswer, rowTop = m_rowTop, scrolled = m_scrolled] {
        if (!placed || !self)
            return;
        self->m_unplaced = nullptr;
        // Layout has to come before the scroll value: a scroll bar clamps to its range, so a value
        // of 600 set on a list not yet laid out would end up at the top.
        layOutPending();
        placed->verticalScrollBar()->setValue(scrolled);
        QWidget *box = actedRow ? placed->widget()->findChild<QWidget *>(itemBoxName(*actedRow)) : nullptr;
        // Holding the acted row takes precedence over bringing the answer into view; the answer in
        // that row is handed to the hold instead.
        if (ScrollHold *hold = box ? ScrollHold::around(box) : nullptr)
            hold->pin(box, rowAnswer, rowTop);
        else if (bring)
            bringAnswerIntoView(bring);
    }, Qt::QueuedConnection);
    return scroll;
}

QWidget *AdminVantraPage::itemBox(const VantraNews &item)
{
    const Theme &theme = currentTheme();
    auto *box = new RoundedSurface(vantraBoxLook(0.25));
    // actedRowTop() and the queued step in loadedList() find the box by this name, also in a list
    // made anew.
    box->setObjectName(itemBoxName(QString::number(item.id())));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    column->addWidget(vantraLine(item.stamp(), theme.bodySmall, [](const Theme &t) { return t.colors.onSurfaceVariant; }));
    column->addSpacing(8);
    if (!item.title().isEmpty())
        column->addWidget(vantraLine(item.title(), theme.titleMedium));
    auto *text = vantraLine(wholeCharactersLeft(item.text(), 1000), theme.bodyMedium);
    text->setMaxLines(3);
    text->setTextDirection(Qt::RightToLeft);
    column->addWidget(text);
    column->addSpacing(12);
    column->addWidget(vantraLine(item.published() ? u"منتشرشده"_s : u"پیش‌نویس"_s, theme.labelLarge,
                                 [](const Theme &t) { return t.colors.primary; }));
    const QJsonValue delivery = item.map().value(u"deliveryState"_s);
    // The delivery state is shown as the server gives it: a string unchanged, a number as digits,
    // so 2 becomes "2". A missing or null value, or an empty string, adds no line.
    if (!delivery.isUndefined() && !delivery.isNull()) {
        const QString deliveryText = delivery.isString() ? delivery.toString() : QString::number(delivery.toDouble());
        if (!deliveryText.isEmpty())
            column->addWidget(vantraLine(deliveryText, theme.bodySmall));
    }
    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    // A plain widget paints its palette's Window colour only with this on; without it the divider
    // would be an invisible gap.
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    QColor line = theme.colors.primary;
    line.setAlphaF(0.22);
    palette.setColor(QPalette::Window, line);
    divider->setPalette(palette);
    column->addSpacing(10);
    column->addWidget(divider);
    column->addSpacing(10);
    auto *actions = new QWidget;
    auto *flow = new FlowLayout(actions, 8, 8);
    const ItemActions allowed = actionsFor(item);
    if (allowed.edit) {
        auto *edit = new OutlinedButton(u"ویرایش"_s);
        edit->setIconName(u"round/edit"_s);
        // The button names repeat from box to box; the name of the enclosing box is what tells the
        // items apart.
        edit->setObjectName(u"vantra-edit"_s);
        edit->setEnabled(!m_busy);
        connect(edit, &QAbstractButton::clicked, this, [this, item] { editor(item); });
        flow->addWidget(edit);
    }
    if (allowed.toggle) {
        auto *toggle = new TonalButton(item.published() ? u"توقف انتشار"_s : u"انتشار"_s);
        toggle->setIconName(item.published() ? u"round/visibility_off"_s : u"round/done"_s);
        toggle->setObjectName(u"vantra-publish"_s);
        toggle->setEnabled(!m_busy);
        // Passes the item's id with the action, in the same text form as makeRow() below and the
        // comparison in loadedList(). The three must agree for the answer to appear in this row.
        m_places->actAtRow(toggle, QString::number(item.id()), [this, item] { publish(item); });
        flow->addWidget(toggle);
    }
    if (allowed.send) {
        auto *send = new TonalButton(u"ارسال"_s);
        send->setIconName(u"round/send"_s);
        send->setObjectName(u"vantra-send"_s);
        send->setEnabled(allowed.sendEnabled);
        connect(send, &QAbstractButton::clicked, this, [this, item] { this->send(item); });
        flow->addWidget(send);
    }
    column->addWidget(actions);
    // The answer to a change made here, below the buttons.
    column->addWidget(m_places->makeRow(QString::number(item.id())));
    return box;
}

} // namespace korvath
