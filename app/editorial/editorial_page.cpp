/*
 * Shows the desk's posts as a searchable, paged list and runs the actions on them: create, edit,
 * send, share and delete. Everything on show is derived in render from the permissions, the busy
 * flag and a key made of search, page and reload count; a changed key is what makes the list load
 * again. Each action is a coroutine that waits for a page, a dialog or a reply, during which this
 * widget may be destroyed, so a weak pointer is tested before its state is touched again. Deleting
 * also holds the busy flag, which blocks the other actions until it ends.
 */
#include "editorial/editorial_page.h"

#include "admin_console/admin_fact.h"
#include "admin_console/list_pager.h"
#include "admin_console/list_reply.h"
#include "admin_console/page_closing.h"
#include "core/kit/data_section.h"
#include "core/kit/dialog_service.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/kit_dialog.h"
#include "core/kit/portal_notice.h"
#include "core/kit/public_link.h"
#include "core/kit/request_state.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/vesk_masthead.h"
#include "core/kit/window_room.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/net/portal_links.h"
#include "core/state/app_config.h"
#include "core/text/json_values.h"
#include "editorial/editorial_endpoints.h"
#include "editorial/editorial_rows.h"
#include "editorial/post_editor.h"
#include "editorial/post_publish_panel.h"
#include "editorial/search_row.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Takes its arguments by value, since they must survive the wait for the reply. The page index is
// counted from zero, with 20 posts asked for per page.
QCoro::Task<QJsonValue> loadPosts(QPointer<PortalClient> client, QString search, int pageIndex)
{
    if (!client)
        throw PortalFailure(RequestState::generalFailureText());
    const QueryItems query{{u"title"_s, search}, {u"pageIndex"_s, QString::number(pageIndex)}, {u"pageCount"_s, u"20"_s}};
    co_return co_await client->read(editorial::endpoints::posts, query);
}

QCoro::Task<QJsonValue> loadPost(QPointer<PortalClient> client, qint64 id)
{
    if (!client)
        throw PortalFailure(RequestState::generalFailureText());
    const QueryItems query{{u"id"_s, QString::number(id)}};
    const QJsonValue post = co_await client->read(editorial::endpoints::post, query);
    // A post the editor cannot take fails the load like any other bad reply.
    if (!post.isObject())
        throw PortalFailure(RequestState::generalFailureText());
    co_return post;
}

} // namespace

// The widgets are all in place before the first render, which sets their visibility straight away.
// Without a client allows() answers false, so only the masthead and the no-permission notice are
// left to show.
EditorialPage::EditorialPage(PortalClient *client, QWidget *parent)
    : StaffScreen(client, u"مدیریت سایت"_s, nullptr, std::nullopt, parent), m_content(new QWidget),
      m_newPost(new FilledButton(u"مطلب تازه"_s)),
      m_searchRow(new SearchRow(u"جستجو در عنوان مطالب"_s, u"جستجو"_s, 400)),
      m_noPermission(new PortalNotice(u"round/lock"_s, u"مجوز مدیریت مطالب یا فایل‌ها برای این حساب فعال نیست"_s))
{
    setObjectName(u"editorial-page"_s);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new VeskMasthead(u"تحریریهٔ کوروات"_s, std::nullopt, u"مدیریت مطالب و تصاویر سایت"_s));
    m_newPost->setIconName(u"round/add"_s);
    column->addWidget(m_newPost);
    column->addWidget(m_searchRow);
    column->addWidget(m_noPermission);
    setBody(m_content);

    QPointer<EditorialPage> self(this);
    connect(m_newPost, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->openEditor(std::nullopt);
    });
    connect(m_searchRow, &SearchRow::submitted, this, &EditorialPage::submitSearch);
    // Permissions are read from the client, so a change there has to update the buttons and the
    // list.
    if (client)
        connect(client, &PortalClient::changed, this, &EditorialPage::render);
    render();
}

EditorialPage::~EditorialPage() = default;

DataSection *EditorialPage::list() const
{
    return m_list;
}

// The order of the tests matters: the client is checked for null before it is asked. Without a
// client every permission is refused.
bool EditorialPage::allows(qint64 permission) const
{
    return allowed() && client() && client()->adminAllows(permission);
}

// Brings the whole page in line with the current state and can be called at any time. It loads
// nothing by itself unless the key has changed or the list has yet to be made.
void EditorialPage::render()
{
    m_newPost->setVisible(allows(Permission::postsAdd));
    m_newPost->setEnabled(!m_busy);
    const bool listing = allows(Permission::postsView);
    m_searchRow->setVisible(listing);
    // The notice needs all four permissions to be absent. An account that may only view media gets
    // neither the list nor the notice.
    m_noPermission->setVisible(!listing && !allows(Permission::postsAdd) && !allows(Permission::mediaView)
                               && !allows(Permission::mediaUpload));
    // Without the view permission the list is removed, not hidden, so no loaded rows stay behind.
    if (!listing) {
        delete m_list;
        return;
    }
    QPointer<EditorialPage> self(this);
    DataSection::Builder<QJsonValue> builder = [self](const QJsonValue &reply) -> QWidget * {
        return self ? self->buildRows(reply) : new QWidget;
    };
    // The reload count lets the same search and page be fetched again: after an edit, {"x", 2, 0}
    // becomes {"x", 2, 1}, a different key for the same view.
    const QVariant key = QVariantList{m_search, m_pageIndex, m_reloads};
    if (!m_list) {
        const QPointer<PortalClient> client(this->client());
        // The loader reads the search and the page when it runs, so one section serves every later
        // key.
        m_list = new DataSection(DataSection::Options<QJsonValue>{
            .loader = [client, self] { return loadPosts(client, self ? self->m_search : QString(), self ? self->m_pageIndex : 0); },
            .builder = builder,
            .key = key,
        });
        m_content->layout()->addWidget(m_list);
        return;
    }
    // When render runs for a busy change the key is the same as before, and no new request is
    // made.
    m_list->setBuilder(builder);
    m_list->setKey(key);
}

// A load follows only if the caller has changed the search, the page or the reload count
// beforehand.
void EditorialPage::reload()
{
    render();
}

// Goes back to the first page, because the old index may not exist in the new result.
void EditorialPage::submitSearch(const QString &text)
{
    m_search = text.trimmed();
    m_pageIndex = 0;
    reload();
}

void EditorialPage::setPageIndex(int index)
{
    m_pageIndex = qMax(0, index);
    reload();
}

// Returns the action codes in menu order. Status 2 is what counts as published here; a missing
// status compares unequal and so counts as unpublished. With the edit and delete permissions, a
// row of status 1 gives edit and delete, and a row of status 2 adds share between them. Share
// depends on the status alone, not on a permission.
QStringList EditorialPage::rowActions(const QJsonObject &row) const
{
    const bool published = jsonWholeNumber(row.value(u"status"_s)) == 2;
    QStringList actions;
    if (allows(Permission::postsEdit))
        actions.append(u"edit"_s);
    if (published && allows(Permission::postsSend))
        actions.append(u"send"_s);
    if (published)
        actions.append(u"share"_s);
    if (allows(Permission::postsDelete))
        actions.append(u"delete"_s);
    return actions;
}

// Builds one card per post and the pager below them. Each card's handlers carry their own copy of
// the row, so they do not depend on the reply staying alive.
QWidget *EditorialPage::buildRows(const QJsonValue &reply)
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const QList<QJsonObject> rows = editorialRows(reply);
    if (rows.isEmpty())
        column->addWidget(new PortalNotice(u"round/article"_s, u"مطلبی پیدا نشد"_s));
    QPointer<EditorialPage> self(this);
    for (const QJsonObject &row : rows) {
        auto *card = new QWidget;
        card->setObjectName(u"post-row"_s);
        auto *cardLayout = new QHBoxLayout(card);
        cardLayout->setContentsMargins(14, 10, 8, 10);
        auto *texts = new QVBoxLayout;
        auto *title = new TextBlock(jsonTextForm(row.value(u"title"_s)));
        TextStyle titleStyle = currentTheme().titleSmall;
        titleStyle.weight = QFont::Bold;
        title->setTextStyle(titleStyle);
        title->setMaxLines(3);
        texts->addWidget(title);
        texts->addWidget(new AdminFact(u"وضعیت مطلب"_s, postStatusLabel(row.value(u"status"_s))));
        cardLayout->addLayout(texts, 1);
        auto *menu = new IconButton(u"round/more_horiz"_s, u"عملیات مطلب"_s);
        menu->setEnabled(!m_busy);
        connect(menu, &QAbstractButton::clicked, this, [self, menu, row] {
            if (!self || self->m_busy)
                return;
            // The entries are made when the menu opens, from the permissions of that moment.
            static const QHash<QString, QString> labels{{u"edit"_s, u"ویرایش"_s},
                                                        {u"send"_s, u"ارسال به پیام‌رسان‌ها"_s},
                                                        {u"share"_s, u"اشتراک پیوند در تلگرام"_s},
                                                        {u"delete"_s, u"حذف"_s}};
            auto *popup = new QMenu(menu);
            // Each click makes a new menu as a child of the button, so without this the closed
            // ones would pile up until the row goes.
            popup->setAttribute(Qt::WA_DeleteOnClose);
            for (const QString &action : self->rowActions(row)) {
                QAction *entry = popup->addAction(labels.value(action));
                connect(entry, &QAction::triggered, self, [self, action, row] {
                    if (self)
                        self->apply(action, row);
                });
            }
            popUpInWindow(popup, menu);
        });
        cardLayout->addWidget(menu, 0, Qt::AlignTop);
        column->addWidget(card);
    }
    // The reply counts pages, not rows: a list of one-row pages. No count reads as none.
    const qint64 pages = listCount(reply.toObject().value(u"totalPages"_s)).value_or(0);
    auto *pager = new ListPager(PagerLook::ends());
    // The page count is passed as a row count with one row per page: index 0 and totalPages 4 show
    // page 1 of 4. A reply that is not an object gives 0 pages.
    pager->showPage(m_pageIndex + 1, 1, pages);
    connect(pager, &ListPager::pageRequested, this, [self](int page) {
        if (self)
            self->setPageIndex(page - 1);
    });
    column->addWidget(pager);
    // Emitted before the list is returned, so a directly connected slot runs while the section
    // does not have the new rows yet.
    Q_EMIT listed();
    return list;
}

// Carries out one of the codes from rowActions; an unknown code does nothing. Both arguments are
// copies, because the menu entry that supplied them is deleted once the menu closes.
QCoro::Task<> EditorialPage::apply(QString action, QJsonObject row)
{
    if (m_busy)
        co_return;
    if (action == u"edit"_s) {
        // A row without a whole-number id opens no editor; passing on an empty id would start a
        // new post instead.
        if (const std::optional<qint64> id = jsonWholeNumber(row.value(u"id"_s)))
            co_await openEditor(*id);
    } else if (action == u"share"_s) {
        const qint64 id = jsonWholeNumber(row.value(u"id"_s)).value_or(0);
        const QJsonValue title = row.value(u"title"_s);
        // Worked out before the co_await: GCC 12 destroys a conditional's temporaries in an
        // awaited call twice.
        QString text;
        if (!title.isUndefined() && !title.isNull())
            text = jsonTextForm(title);
        const QString address = telegramShareAddress(id, text);
        co_await openPublicLink(this, address);
    } else if (action == u"send"_s) {
        co_await sendToMessengers(row);
    } else if (action == u"delete"_s) {
        co_await remove(row);
    }
}

// Opens the editor on a page of its own and waits until that page is left. No id means a new post,
// with its own title, permission and route.
QCoro::Task<> EditorialPage::openEditor(std::optional<qint64> id)
{
    if (m_busy || !client())
        co_return;
    PortalClient *portal = client();
    auto *page = new StaffScreen(portal, id ? u"ویرایش مطلب"_s : u"مطلب تازه"_s, nullptr,
                                 id ? Permission::postsEdit : Permission::postsAdd);
    // The flag is shared, since it is written by the editor's page and read here after that page
    // has closed. A local variable captured by reference would tie the handler to this coroutine's
    // frame.
    auto saved = std::make_shared<bool>(false);
    QPointer<StaffScreen> screen(page);
    auto attach = [saved, screen](PostEditor *editor) {
        // The editor is also the connection's context, so the handler goes away with it. The flag
        // is set before the page closes, because closing is what lets the waiting coroutine
        // continue and read it.
        QObject::connect(editor, &PostEditor::saved, editor, [saved, screen] {
            *saved = true;
            if (screen)
                closePage(screen);
        });
        return editor;
    };
    if (!id) {
        page->setBody(attach(new PostEditor(portal, QJsonObject{})));
    } else {
        const QPointer<PortalClient> guard(portal);
        const qint64 postId = *id;
        // An existing post is fetched first and the editor is made from the reply. Each editor the
        // builder makes passes through attach, so its save is noticed too.
        page->setBody(new DataSection(DataSection::Options<QJsonValue>{
            .loader = [guard, postId] { return loadPost(guard, postId); },
            .builder = [guard, attach](const QJsonValue &post) -> QWidget * {
                return attach(new PostEditor(guard, post.toObject()));
            },
        }));
    }
    QPointer<EditorialPage> self(this);
    const QString route = id ? u"/panel/content/post/edit"_s : u"/panel/content/post/new"_s;
    const PageLeft left = co_await pushAndWait(this, page, route);
    // A save whose outcome is unknown may have changed what the list shows.
    if (self && (*saved || left.outcomeUnknown)) {
        // The search and the page index are left alone, so the reader returns to the same place in
        // the list with fresh rows.
        ++m_reloads;
        reload();
    }
}

// Nothing is reloaded when the panel's page closes, unlike after an edit.
QCoro::Task<> EditorialPage::sendToMessengers(QJsonObject row)
{
    if (!client())
        co_return;
    auto *page = new StaffScreen(client(), u"ارسال به پیام‌رسان‌ها"_s, new PostPublishPanel(false, client(), row),
                                 Permission::postsSend);
    co_await pushAndWait(this, page, u"/panel/content/post/send"_s);
}

// The message is remembered even when no snack bar host is found to show it.
void EditorialPage::notify(const QString &message)
{
    m_lastNotice = message;
    if (SnackBarHost *snacks = SnackBarHost::find(this))
        snacks->showMessage(message);
}

// Sets the busy flag before the first wait, so a second action cannot start while the question or
// the request is open. Failures of the request are caught below, which lets the flag be cleared at
// the end as long as the page still exists.
QCoro::Task<> EditorialPage::remove(QJsonObject row)
{
    m_busy = true;
    render();
    QPointer<EditorialPage> self(this);
    const bool confirmed = co_await DialogService::current().confirm(
        this, u"حذف مطلب"_s, u"«"_s + jsonTextForm(row.value(u"title"_s)) + u"» حذف شود؟"_s, u"حذف مطلب"_s, true);
    if (!self)
        co_return;
    // The permission is asked again because it may have changed while the dialog was open. The
    // same call also makes sure there is a client to submit to.
    if (confirmed && allows(Permission::postsDelete)) {
        try {
            const QJsonObject body{{u"id"_s, row.value(u"id"_s)}};
            const QJsonValue answer = co_await client()->submit(editorial::endpoints::deletePost, body);
            if (!self)
                co_return;
            // A reply of false is the server refusing: nothing was deleted.
            if (answer == QJsonValue(false))
                throw PortalFailure(u"حذف مطلب انجام نشد؛ دوباره تلاش کنید."_s);
            // Going back to the first page avoids landing on one that no longer exists: with 21
            // posts, index 1 holds a single row, and deleting it leaves only index 0. The load
            // itself starts with the render at the end, which picks up the new key.
            m_pageIndex = 0;
            ++m_reloads;
        } catch (const PortalFailure &failure) {
            // The request can fail after the page has gone, so the page is tested before the
            // message is shown. The search, page and reload count are unchanged, and the final
            // render keeps the rows as they were.
            if (self)
                notify(failure.userMessage());
        } catch (...) {
            if (self)
                notify(RequestState::generalFailureText());
        }
    }
    if (!self)
        co_return;
    // Reached after a refusal, a failure and a success alike; the render that follows enables the
    // buttons again and, after a success, fetches the list.
    m_busy = false;
    render();
}

} // namespace korvath
