/*
 * Shows the entry announcements as cards built from m_rows and runs the actions on them. State
 * such as rows, error, notice and the busy, loading and opening flags is written to members first
 * and then drawn by rebuild(), which makes the cards anew; actions do not patch a card in place.
 * load() is the one way the rows are filled, reached by search, paging, retry and after a change
 * or an edit. The actions are coroutines that hold a QPointer to the page, since page and account
 * may both go while they wait, and they test them again before going on.
 */
#include "admin_console/admin_entry_announcements_page.h"

#include "admin_console/action_answer.h"
#include "admin_console/admin_console_endpoints.h"
#include "admin_console/answer_places.h"
#include "admin_console/entry_announcement_editor.h"
#include "admin_console/list_pager.h"
#include "admin_console/list_reply.h"
#include "admin_console/page_closing.h"
#include "admin_console/reply_values.h"
#include "core/kit/card_surface.h"
#include "core/kit/dialog_service.h"
#include "core/kit/flow_layout.h"
#include "core/kit/focus_hints.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/layout_emptying.h"
#include "core/kit/load_state_view.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/request_state.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/themed_box.h"
#include "core/net/account_binding.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/state/time_limit.h"
#include "core/text/persian_format.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QString announcementsTitle = u"پیام‌های هنگام ورود"_s;

// The parameters are taken by value because a coroutine keeps its own copies of them. The shared
// result therefore stays valid for the read even when the caller no longer waits for it.
QCoro::Task<> fetchAnnouncementsInto(QPointer<PortalClient> client, QueryItems query, std::shared_ptr<QJsonValue> out)
{
    // The pointer reads null once the client is destroyed, so the task ends in an exception
    // instead of a call through a dead object.
    if (!client)
        throw std::runtime_error("client gone");
    *out = co_await client->read(admin_console::endpoints::announcements, query);
}

// One text form of the id serves as the query value in stats() and edit() and as the key under
// which card() makes a row's answer place. The body that change() sends carries the raw JSON value
// instead.
QString announcementIdText(const QJsonObject &row)
{
    return replyValueText(row.value(u"id"_s));
}

// A statistic in Persian digits; "—" when the reply has none.
QString announcementStatistic(const QJsonObject &reply, const QString &key)
{
    // A count of 0 is neither undefined nor null, so it goes on to the digits and is not mistaken
    // for a missing one.
    const QJsonValue value = reply.value(key);
    if (value.isUndefined() || value.isNull())
        return u"—"_s;
    return persianDigits(replyValueText(value));
}

} // namespace

AdminEntryAnnouncementsPage::AdminEntryAnnouncementsPage(PortalClient *client, QWidget *parent)
    : QWidget(parent), m_client(client), m_account(new AccountBinding(client, this)),
      m_places(new AnswerPlaces(nullptr, this))
{
    // The order in which pages are added here is fixed: 0 is the loading placeholder, 1 the list,
    // 2 the refusal. showsList(), showsDenied() and rebuild() name them by these indexes, so a
    // page put in between would shift them.
    m_stack = new QStackedWidget;
    auto *skeleton = new LoadStateView(
        {.loading = LoadStateLook::Loading::Cards, .loadingLabel = announcementsTitle, .loadingMargin = 16});
    skeleton->showLoading();
    m_stack->addWidget(skeleton);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);
    auto *searchRow = new QHBoxLayout;
    m_search = new FormTextField(u"جستجوی عنوان"_s);
    auto *searchButton = new IconButton(u"round/search"_s, u"جستجو"_s);
    connect(searchButton, &QAbstractButton::clicked, this, &AdminEntryAnnouncementsPage::search);
    connect(m_search->lineEdit(), &QLineEdit::returnPressed, this, &AdminEntryAnnouncementsPage::search);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(searchButton, 0, Qt::AlignBottom);
    column->addLayout(searchRow);
    auto *add = new FilledButton(u"افزودن پیام"_s);
    add->setIconName(u"round/add"_s);
    m_add = add;
    connect(add, &QAbstractButton::clicked, this, [this] { edit(std::nullopt); });
    column->addWidget(add);
    // rebuild() empties this inner layout alone. The search field, the add button and the pager
    // sit beside it in the column, so they outlive a redraw and the typed text stays.
    m_dynamic = new QVBoxLayout;
    m_dynamic->setSpacing(12);
    column->addLayout(m_dynamic);
    m_pager = new ListPager(PagerLook::pageWordsUnmarked());
    connect(m_pager, &ListPager::previousRequested, this, &AdminEntryAnnouncementsPage::previousPage);
    connect(m_pager, &ListPager::nextRequested, this, &AdminEntryAnnouncementsPage::nextPage);
    column->addWidget(m_pager);
    column->addStretch(1);
    auto *scroll = PortalPageChrome::pageScroll();
    scroll->setWidget(body);
    m_stack->addWidget(scroll);
    // Without a right to the list the page asks nothing and says only that.
    auto *denied = new QWidget;
    auto *deniedColumn = new QVBoxLayout(denied);
    deniedColumn->setContentsMargins(24, 24, 24, 24);
    auto *deniedText = new TextBlock(deniedMessage());
    deniedText->setAlignment(Qt::AlignCenter);
    deniedColumn->addStretch(1);
    deniedColumn->addWidget(deniedText);
    deniedColumn->addStretch(1);
    m_stack->addWidget(denied);
    PortalPageChrome::pageFrame(this, announcementsTitle, m_stack, {.patternedBar = false});
    // The rows are made anew whenever the list is, and the list hides while it is read.
    m_hints = new FocusHints(m_stack);

    if (m_client)
        connect(m_client, &PortalGateway::changed, this, [this] {
            // Another account: the rows go with the session they were read for.
            if (!ownerHolds()) {
                m_rows.clear();
                m_total = 0;
            }
            // Also redraws when the account is still the same: the permissions are asked again,
            // and the buttons and the shown page follow them.
            rebuild();
        });
    // Has to come last: the coroutine runs up to its first wait right here and calls rebuild(),
    // which uses the stack, the pager, the add button and m_hints.
    load();
}

AdminEntryAnnouncementsPage::~AdminEntryAnnouncementsPage() = default;

bool AdminEntryAnnouncementsPage::ownerHolds() const
{
    return m_account->holds();
}

QString AdminEntryAnnouncementsPage::deniedMessage()
{
    return u"دسترسی به این بخش فعال نیست."_s;
}

QList<qint64> AdminEntryAnnouncementsPage::viewPermissions()
{
    return {Permission::announcementsAdd, Permission::announcementsEdit, Permission::announcementsDelete,
            Permission::announcementsPublish, Permission::announcementsStatistics};
}

// The account is tested before the permissions, because the client answers for whoever is signed
// in now, and another account's rights must not open this page. One of the five rights is enough.
bool AdminEntryAnnouncementsPage::mayView() const
{
    if (!ownerHolds())
        return false;
    for (qint64 permission : viewPermissions()) {
        if (m_client->adminAllows(permission))
            return true;
    }
    return false;
}

bool AdminEntryAnnouncementsPage::showsList() const
{
    return m_stack->currentIndex() == 1;
}

bool AdminEntryAnnouncementsPage::showsDenied() const
{
    return m_stack->currentIndex() == 2;
}

// Stores the message and draws nothing; a caller has to run rebuild() afterwards for it to appear.
void AdminEntryAnnouncementsPage::fail(std::exception_ptr error)
{
    m_error = RequestState::failureMessage(error);
}

// Reads the page at m_pageIndex with the text now in the search field. search() does not wait for
// a running read, so two runs can overlap; the number taken from m_loads tells a run whether a
// newer one has replaced it.
QCoro::Task<> AdminEntryAnnouncementsPage::load()
{
    // Taken before the permission test, so that a refused call also retires a run that is still
    // waiting for its reply.
    const int mine = m_loads.start();
    if (!mayView()) {
        m_loading = false;
        rebuild();
        co_return;
    }
    QPointer<AdminEntryAnnouncementsPage> self(this);
    m_loading = true;
    // Must precede rebuild(), which hides the list behind the placeholder; settle() at the end of
    // the run is its counterpart.
    m_hints->awaitContent();
    rebuild();
    // The page goes out counted from zero, while the pager counts from one: on the third page
    // m_pageIndex is 2 and rebuild() hands the pager 3. The pageCount entry carries the rows per
    // page, 20.
    const QueryItems query{{u"pageIndex"_s, QString::number(m_pageIndex)},
                           {u"pageCount"_s, QString::number(pageSize)},
                           {u"search"_s, m_search->text().trimmed()}};
    std::exception_ptr error;
    try {
        auto reply = std::make_shared<QJsonValue>();
        const bool inTime = co_await m_loads.within(mine, [&] {
            return finishesWithin([&] { return fetchAnnouncementsInto(m_client, query, reply); }, std::chrono::seconds(15));
        });
        // Running past the 15 seconds is turned into an exception so that it takes the same way
        // out as a failed read.
        if (!inTime)
            throw std::runtime_error("list timed out");
        const QJsonObject object = replyObject(*reply);
        const QJsonValue items = object.value(u"items"_s);
        // Unlike the other lists, elements that are not objects are passed over, and an
        // unreadable reply reads as the generic failure rather than the invalid-reply text.
        const std::optional<qint64> total = listCount(object.value(u"totalCount"_s));
        // Both parts are tested before m_rows is touched, so an unreadable reply leaves the former
        // rows standing with the error above them.
        if (!items.isArray() || !total)
            throw std::runtime_error("list reply unreadable");
        // The order of the tests matters: m_loads and ownerHolds() belong to the page, so self has
        // to be tested before either is used.
        if (self && m_loads.isCurrent(mine) && ownerHolds()) {
            m_rows.clear();
            for (const QJsonValue &item : items.toArray()) {
                if (item.isObject())
                    m_rows.append(item.toObject());
            }
            m_total = *total;
            m_error.reset();
        }
    } catch (...) {
        error = std::current_exception();
    }
    // An overtaken run leaves without clearing m_loading, for the newer run is still reading and
    // the list would otherwise show too early.
    if (!self || !m_loads.isCurrent(mine))
        co_return;
    if (error && ownerHolds())
        fail(error);
    m_loading = false;
    rebuild();
    m_hints->settle();
}

void AdminEntryAnnouncementsPage::search()
{
    // A new text gives a new list, and a page number kept from the old one could lie past its end.
    m_pageIndex = 0;
    loadAbove();
}

void AdminEntryAnnouncementsPage::previousPage()
{
    // While a page is being read a second press is dropped, so quick presses cannot move several
    // pages ahead of the rows shown.
    if (m_loading || m_pageIndex < 1)
        return;
    --m_pageIndex;
    loadAbove();
}

void AdminEntryAnnouncementsPage::nextPage()
{
    // The page is handed over counted from one, as it is to the pager in rebuild(), hence the + 1.
    if (m_loading || !listHasNext(m_pageIndex + 1, pageSize, m_total))
        return;
    // The index moves before the read and is not moved back when it fails, so the retry in
    // rebuild() asks for the same page again.
    ++m_pageIndex;
    loadAbove();
}

// Forgets the row that was last acted on and its notice before reading, so that an old answer does
// not stay beside fresh rows. change() calls load() directly instead, because its answer has to
// survive the read.
void AdminEntryAnnouncementsPage::loadAbove()
{
    m_places->takenAt(nullptr);
    m_notice.reset();
    load();
}

ActionAnswer *AdminEntryAnnouncementsPage::answer() const
{
    return m_places->current();
}

// Draws the page from the members and can be called after any change of them. Cards are replaced
// on the way, so a card pointer taken from cards() must not be kept across a call.
void AdminEntryAnnouncementsPage::rebuild()
{
    const bool owned = ownerHolds();
    const auto allowed = [this, owned](qint64 permission) { return owned && m_client->adminAllows(permission); };
    // The rows go, whether made anew or hidden with the list: where the focus stood in them is
    // taken while they still show.
    for (QWidget *going : std::as_const(m_cards))
        m_hints->letGo(going);
    // The refusal wins over the placeholder, and the placeholder over the list. m_busy alone does
    // not hide the list, so a row being changed stays in sight to show its answer.
    m_stack->setCurrentIndex(!mayView() ? 2 : (m_loading || m_opening ? 0 : 1));
    m_add->setVisible(allowed(Permission::announcementsAdd));
    m_add->setEnabled(!m_busy);
    emptyLayout(m_dynamic);
    m_cards.clear();
    // One notice at a time: a failed read is not an empty list.
    if (!m_loading && m_rows.isEmpty() && owned && !m_error)
        m_dynamic->addWidget(new PortalNotice(u"round/notifications"_s, u"پیامی مطابق جستجو ثبت نشده است"_s));
    for (const QJsonObject &row : std::as_const(m_rows)) {
        QWidget *rowCard = card(row);
        m_dynamic->addWidget(rowCard);
        m_cards.append(rowCard);
    }
    // A row's change is answered in its row (made anew with it just now); anything else above
    // the list.
    const bool changing = m_busy && !m_opening;
    // Comes after the loop because card() makes the answer places anew through makeRow(). When no
    // row takes the error, a failure view goes in at index 0, above the cards already laid out.
    if (!m_places->show(changing, m_error, false, m_notice) && m_error) {
        auto *failed = new LoadStateView({.failureMark = u"round/error_outline"_s, .retryVariant = ButtonVariant::Text});
        failed->showFailure(*m_error);
        connect(failed, &LoadStateView::retryRequested, this, [this] { loadAbove(); });
        m_dynamic->insertWidget(0, failed);
    }
    m_pager->showPage(m_pageIndex + 1, pageSize, m_total, !m_loading);
}

// The buttons copy the row's JSON into their handlers. A press therefore acts on the row as it was
// drawn, whatever m_rows holds by then.
QWidget *AdminEntryAnnouncementsPage::card(const QJsonObject &row)
{
    const auto allowed = [this](qint64 permission) { return ownerHolds() && m_client->adminAllows(permission); };
    auto *surface = new CardSurface;
    auto *title = new TextBlock(replyValueText(row.value(u"title"_s)));
    TextStyle style = currentTheme().titleSmall;
    style.weight = QFont::Bold;
    title->setTextStyle(style);
    surface->column()->addWidget(title);
    // Only a JSON true counts: a missing field, a null or the number 1 reads as a draft. change()
    // tests the field the same way, so the button's wording and the state it asks for agree.
    const bool published = row.value(u"published"_s) == QJsonValue(true);
    for (const QString &line : {published ? u"منتشرشده"_s : u"پیش‌نویس"_s,
                                row.value(u"showOnce"_s) == QJsonValue(true) ? u"فقط یک‌بار"_s : u"تا انتخاب عدم نمایش"_s}) {
        auto *block = new TextBlock(line);
        block->setTextStyle(currentTheme().bodySmall);
        block->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
        surface->column()->addWidget(block);
    }
    auto *divider = new ThemedBox([](const Theme &theme) { return theme.divider; });
    divider->setFixedHeight(1);
    surface->column()->addWidget(divider);
    // The actions wrap onto a second line rather than widen the card past the window.
    auto *actions = new QWidget;
    auto *buttons = new FlowLayout(actions, 8, 8);
    buttons->setContentsMargins(0, 0, 0, 0);
    if (allowed(Permission::announcementsEdit)) {
        auto *editButton = new TonalButton(u"ویرایش"_s);
        editButton->setIconName(u"round/edit"_s);
        editButton->setEnabled(!m_busy);
        connect(editButton, &QAbstractButton::clicked, this, [this, row] { edit(row); });
        buttons->addWidget(editButton);
    }
    // A change of the row is answered in the row, below its buttons.
    const QString key = announcementIdText(row);
    // Publishing and deleting go through actAtRow() with the row's key, which ties their answer to
    // the place made by makeRow() below. Editing and statistics are connected plainly and answer
    // above the list.
    if (allowed(Permission::announcementsPublish)) {
        auto *publish = new TonalButton(published ? u"توقف انتشار"_s : u"انتشار"_s);
        publish->setIconName(published ? u"round/visibility_off"_s : u"round/check"_s);
        publish->setEnabled(!m_busy);
        m_places->actAtRow(publish, key, [this, row] { change(row, false); });
        buttons->addWidget(publish);
    }
    if (allowed(Permission::announcementsStatistics)) {
        auto *statistics = new TonalButton(u"آمار"_s);
        statistics->setIconName(u"round/bar_chart"_s);
        connect(statistics, &QAbstractButton::clicked, this, [this, row] { stats(row); });
        buttons->addWidget(statistics);
    }
    if (allowed(Permission::announcementsDelete)) {
        auto *remove = new IconButton(u"round/delete"_s, u"حذف"_s);
        remove->setEnabled(!m_busy);
        m_places->actAtRow(remove, key, [this, row] { change(row, true); });
        buttons->addWidget(remove);
    }
    surface->column()->addWidget(actions);
    surface->column()->addWidget(m_places->makeRow(key));
    return surface;
}

// Deletes the row, or turns its publication round when remove is false. Until the question is
// confirmed no state of the page is changed here, so declining needs no undoing.
QCoro::Task<> AdminEntryAnnouncementsPage::change(QJsonObject row, bool remove)
{
    const qint64 permission = remove ? Permission::announcementsDelete : Permission::announcementsPublish;
    if (m_busy || !ownerHolds() || !m_client->adminAllows(permission))
        co_return;
    const bool published = row.value(u"published"_s) == QJsonValue(true);
    const QString title = remove ? u"حذف پیام"_s : u"تغییر انتشار"_s;
    const QString question = remove ? u"این پیام حذف شود؟"_s
                                    : (published ? u"نمایش پیام متوقف شود؟"_s : u"پیام طبق زمان‌بندی منتشر شود؟"_s);
    const QString confirmLabel = remove ? u"حذف"_s : u"تأیید"_s;
    QPointer<AdminEntryAnnouncementsPage> self(this);
    const bool confirmed = co_await DialogService::current().confirm(this, title, question, confirmLabel, remove);
    // The dialog can stand open for long, so the page and its account are tested again before
    // anything is sent.
    if (!self || !confirmed || !ownerHolds())
        co_return;
    m_busy = true;
    m_error.reset();
    m_notice.reset();
    rebuild();
    // "published" carries the wanted state and not the present one: a published row sends false, a
    // draft sends true. The version goes back as it was read with the row.
    const QJsonObject body{{u"id"_s, row.value(u"id"_s)}, {u"rowVersion"_s, row.value(u"rowVersion"_s)}, {u"published"_s, !published}};
    const Endpoint &change
        = remove ? admin_console::endpoints::deleteAnnouncement : admin_console::endpoints::publishAnnouncement;
    // The change's answer, and the list read after it, belong to the account that made it.
    const std::optional<QString> startedUnder = m_account->account();
    try {
        co_await m_client->submit(change, body);
        if (self && m_account->holds(startedUnder)) {
            // Said in the row, which the list read again still shows; a removed row is gone.
            if (!remove)
                m_notice = published ? u"نمایش پیام متوقف شد."_s : u"پیام منتشر شد."_s;
            // Awaited while m_busy is still set, so the buttons of the fresh cards stay off until
            // the change is finished. load() clears m_error on success but leaves m_notice alone,
            // which is how the notice outlives it.
            co_await load();
        }
    } catch (...) {
        if (self && m_account->holds(startedUnder))
            fail(std::current_exception());
    }
    if (!self)
        co_return;
    // The cards made during the read were drawn with m_busy set; without this second drawing their
    // buttons would stay disabled.
    m_busy = false;
    rebuild();
}

// Reads the counts behind the placeholder, then tells them in a dialog. It sets m_opening and not
// m_busy, which is why both are tested at the start.
QCoro::Task<> AdminEntryAnnouncementsPage::stats(QJsonObject row)
{
    if (m_busy || m_opening || !ownerHolds() || !m_client->adminAllows(Permission::announcementsStatistics))
        co_return;
    QPointer<AdminEntryAnnouncementsPage> self(this);
    m_places->takenAt(nullptr);
    m_notice.reset();
    m_opening = true;
    m_hints->awaitContent();
    rebuild();
    QString message;
    try {
        const QueryItems query{{u"id"_s, announcementIdText(row)}};
        const QJsonValue data = co_await m_client->read(admin_console::endpoints::announcementStatistics, query);
        const QJsonObject reply = replyObject(data);
        // Put together inside the try, so that an exception from the reply's shape ends as a
        // failed read and no dialog opens.
        message = u"نمایش: "_s + announcementStatistic(reply, u"views"_s) + u"\nمرورگر / نصب متمایز: "_s
            + announcementStatistic(reply, u"uniqueViewers"_s) + u"\nعدم نمایش: "_s + announcementStatistic(reply, u"suppressions"_s);
    } catch (...) {
        if (self) {
            if (ownerHolds())
                fail(std::current_exception());
            // Cleared before rebuild(), or the placeholder would cover the failure that was just
            // stored.
            m_opening = false;
            rebuild();
            m_hints->settle();
        }
        co_return;
    }
    if (!self || !ownerHolds())
        co_return;
    // Cleared and drawn before the dialog, which then stands over the list and not over the
    // placeholder.
    m_opening = false;
    rebuild();
    co_await DialogService::current().inform(this, u"آمار پیام"_s, message, u"بستن"_s);
    // The row's button, made anew while its statistics were read, takes the keyboard back once
    // their dialog closed.
    if (self)
        m_hints->settle();
}

// With a row, its record is read again by id, so the editor starts from the server's present
// values and not from the list's copy. Without one the editor opens at once with no record.
QCoro::Task<> AdminEntryAnnouncementsPage::edit(std::optional<QJsonObject> row)
{
    const qint64 permission = row ? Permission::announcementsEdit : Permission::announcementsAdd;
    if (m_busy || !ownerHolds() || !m_client->adminAllows(permission))
        co_return;
    QPointer<AdminEntryAnnouncementsPage> self(this);
    m_places->takenAt(nullptr);
    m_notice.reset();
    // m_busy lasts until the editor is left, m_opening only while the record is read. In between
    // the list is drawn again beneath the editor with its changing buttons off.
    m_busy = true;
    m_opening = true;
    rebuild();
    try {
        std::optional<QJsonObject> record;
        if (row) {
            const QueryItems query{{u"id"_s, announcementIdText(*row)}, {u"pageCount"_s, u"1"_s}};
            const QJsonValue reply = co_await m_client->read(admin_console::endpoints::announcements, query);
            // toObject() and toArray() turn a wrong shape into an empty one, so a reply without a
            // list and a record that no longer exists both end in the "no record" failure.
            const QJsonArray items = reply.toObject().value(u"items"_s).toArray();
            if (items.isEmpty() || !items.first().isObject())
                throw std::runtime_error("no record");
            record = items.first().toObject();
        }
        if (!self || !ownerHolds())
            co_return;
        m_opening = false;
        rebuild();
        auto *editor = new EntryAnnouncementEditor(m_client, record);
        // Fetched before the wait, so that afterwards this handle is read and not the editor,
        // which may be gone with its page.
        const auto saved = editor->saved();
        const PageLeft left = co_await pushAndWait(this, editor, u"/panel/content/entry-announcements/edit"_s);
        // A save whose outcome is unknown may have changed what the list shows.
        if (self && (*saved || left.outcomeUnknown))
            co_await load();
    } catch (...) {
        if (self && ownerHolds())
            fail(std::current_exception());
    }
    if (!self)
        co_return;
    m_busy = false;
    // Needed for the failed read, which reaches this point with the flag still set; the list would
    // otherwise stay behind the placeholder.
    m_opening = false;
    rebuild();
}

} // namespace korvath
