/*
 * Turns a JSON menu tree into searchable tiles and opens the page or action behind a pressed tile.
 * The constructor lays out a fixed frame, and rebuild() then refills the results column from the
 * menu, the search text, the busy flag and the notice; it runs again when the search or the client
 * changes. A group tile pushes a second page of the same class holding that one group, while a
 * destination tile goes through open(), which pushes a page, calls a callback or clears the server
 * cache. Permissions are read again at each rebuild and before a destination opens.
 */
#include "admin_console/admin_navigation_page.h"

#include "admin_console/admin_console_endpoints.h"
#include "admin_console/admin_routes.h"
#include "admin_console/page_closing.h"
#include "core/kit/dialog_service.h"
#include "core/kit/field_icon.h"
#include "core/kit/form_text_field.h"
#include "core/kit/icon_view.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/layout_emptying.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/themed_box.h"
#include "core/net/account_binding.h"
#include "core/net/portal_client.h"

#include <QAccessible>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Returned by reference so that setMenuDocument() writes the same object that menuDocument()
// reads.
std::optional<QByteArray> &menuDocumentOverride()
{
    static std::optional<QByteArray> document;
    return document;
}

// The packaged menu, read once per run.
const QByteArray &packagedMenuDocument()
{
    // The lambda runs on the first call and its result is kept. A file that cannot be opened is
    // therefore kept too, as an empty document, and is not tried again in this run.
    static const QByteArray document = [] {
        QFile file(u":/assets/admin-navigation.json"_s);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return document;
}

// Turns a parse failure into an empty optional, which rebuild() answers with unreadableText(). A
// tree that parses but has no roots gives an engaged optional with an empty list, so the two cases
// stay apart.
std::optional<QList<AdminDestination>> readAdminMenu()
{
    try {
        return AdminDestination::listFromJson(AdminNavigationPage::menuDocument());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// One tile of the menu: the label's icon in a rounded square, the title, the subtitle lines
// and, for groups, a chevron onward.
class AdminMenuTile : public QAbstractButton
{
public:
    AdminMenuTile(const AdminMenuLabel &label, const QStringList &lines, bool chevron)
    {
        setCursor(Qt::PointingHandCursor);
        makeKeyboardPressable(this);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setText(label.title);
        setAccessibleName(label.title);
        // The visible lines are separate child widgets, so they are joined here for a screen
        // reader that lands on the tile as one button.
        setAccessibleDescription(lines.join(u"، "_s));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        auto *icon = new IconView(label.icon, 24, [](const Theme &theme) { return theme.colors.onPrimaryContainer; });
        icon->setBadge(44, [](const Theme &theme) { return theme.colors.primaryContainer; });
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new TextBlock(label.title);
        TextStyle style = currentTheme().titleSmall;
        style.weight = QFont::Bold;
        title->setTextStyle(style);
        texts->addWidget(title);
        for (const QString &line : lines) {
            auto *subtitle = new TextBlock(line);
            subtitle->setTextStyle(currentTheme().bodySmall);
            subtitle->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
            texts->addWidget(subtitle);
        }
        row->addLayout(texts, 1);
        if (chevron)
            row->addWidget(new IconView(u"round/chevron_left"_s, 24, [](const Theme &theme) { return theme.colors.onSurfaceVariant; }),
                           0, Qt::AlignVCenter);
        // The icon and text widgets would otherwise take the hover and the press meant for the
        // tile. This has to come after addLayout(): the texts become children of the tile when
        // their layout joins the row, and findChildren() would miss them before that.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(300, 64); }

protected:
    // Paints no background of its own, so the card of the surrounding panel shows through. The
    // state layer is the text colour at 10 % while pressed and 5 % while hovered; a disabled tile
    // gets neither.
    void paintEvent(QPaintEvent *) override
    {
        if (!isEnabled() || !(underMouse() || isDown()))
            return;
        QPainter painter(this);
        QColor layer = currentTheme().colors.onSurface;
        layer.setAlphaF(isDown() ? 0.1f : 0.05f);
        painter.fillRect(rect(), layer);
    }

    // WA_Hover makes Qt deliver these two events; the repaint lets paintEvent() read underMouse()
    // again as the pointer comes and goes.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return QAbstractButton::event(event);
    }
};

// A rounded card of tiles with thin dividers between them.
class AdminMenuPanel : public QWidget
{
public:
    explicit AdminMenuPanel(const QList<QWidget *> &tiles)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(0);
        // The divider goes before a tile and is skipped for the first, so three tiles get two
        // dividers and a single tile gets none.
        for (qsizetype i = 0; i < tiles.size(); ++i) {
            if (i > 0) {
                auto *divider = new ThemedBox([](const Theme &theme) { return theme.divider; });
                divider->setFixedHeight(1);
                column->addWidget(divider);
            }
            column->addWidget(tiles.at(i));
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), 18, 18);
        painter.fillPath(card, currentTheme().colors.surface);
    }
};

} // namespace

QString AdminNavigationPage::deniedText()
{
    return u"دسترسی به این بخش فعال نیست."_s;
}

QString AdminNavigationPage::unreadableText()
{
    return u"منوی مدیریت دریافت نشد. صفحه را دوباره باز کنید."_s;
}

// The test is whether an override is set, not whether it has content: an empty byte array put in
// place still wins over the packaged file.
QByteArray AdminNavigationPage::menuDocument()
{
    return menuDocumentOverride() ? *menuDocumentOverride() : packagedMenuDocument();
}

// Affects pages made afterwards. A page reads its menu once, in its constructor, and keeps it.
void AdminNavigationPage::setMenuDocument(std::optional<QByteArray> document)
{
    menuDocumentOverride() = std::move(document);
}

AdminNavigationPage::AdminNavigationPage(PortalClient *client, std::function<void()> openPosts,
                                         std::optional<AdminDestination> group, QWidget *parent)
    : QWidget(parent), m_client(client), m_openPosts(std::move(openPosts)), m_group(std::move(group))
{
    // A group page wraps its group in a menu of one root, so shownGroups() and the search work on
    // both levels without a second code path, and the menu document is not read again.
    m_menu = m_group ? std::optional<QList<AdminDestination>>(QList<AdminDestination>{*m_group}) : readAdminMenu();

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);
    m_heading = new TextBlock(m_group ? adminMenuLabel(m_group->title).subtitle : u"کدام بخش را مدیریت می‌کنید؟"_s);
    TextStyle headingStyle = currentTheme().titleMedium;
    headingStyle.weight = m_group ? QFont::Normal : QFont::Bold;
    m_heading->setTextStyle(headingStyle);
    column->addWidget(m_heading);

    auto *searchRow = new QHBoxLayout;
    m_searchField = new FormTextField(QString());
    m_searchField->setPlaceholder(m_group ? u"جستجو در این بخش"_s : u"جستجو در همهٔ بخش‌ها"_s);
    m_searchField->lineEdit()->setAccessibleName(m_group ? u"جستجو در این بخش"_s : u"جستجو در همهٔ بخش‌ها"_s);
    new FieldIcon(m_searchField->lineEdit(), u"round/search"_s, m_searchField->lineEdit()->accessibleName());
    connect(m_searchField, &FormTextField::textChanged, this, [this](const QString &text) { setSearchText(text); });
    auto *clear = new IconButton(u"round/close"_s, u"پاک‌کردن جستجو"_s);
    m_clear = clear;
    clear->hide();
    // Empties the field rather than m_search, so that the textChanged connection above carries the
    // change to setSearchText() and the two stay in step.
    connect(clear, &QAbstractButton::clicked, this, [this] { m_searchField->setText(QString()); });
    searchRow->addWidget(m_searchField, 1);
    searchRow->addWidget(clear, 0, Qt::AlignBottom);
    column->addLayout(searchRow);

    m_results = new QWidget;
    m_resultColumn = new QVBoxLayout(m_results);
    m_resultColumn->setContentsMargins(0, 0, 0, 0);
    m_resultColumn->setSpacing(12);
    column->addWidget(m_results);
    // The stretch takes the spare height, which keeps a short result list at the top of the page.
    column->addStretch(1);

    auto *scroll = PortalPageChrome::pageScroll();
    scroll->setWidget(body);
    PortalPageChrome::pageFrame(this, m_group ? adminMenuLabel(m_group->title).title : u"مدیریت سایت"_s, scroll,
                                {.patternedBar = false});

    // The client may be null; rebuild() then shows the denied text. With a client, each change it
    // reports redraws the menu, so tiles appear and vanish with the permissions.
    if (m_client)
        connect(m_client, &PortalGateway::changed, this, &AdminNavigationPage::rebuild);
    rebuild();
}

// Compares trimmed texts, so typing a space after "cache" leaves the search as it was and spares a
// rebuild that would replace the tiles. The clear button is updated before that early return and
// is hidden for a text of blanks alone.
void AdminNavigationPage::setSearchText(const QString &text)
{
    const QString trimmed = text.trimmed();
    m_clear->setVisible(!trimmed.isEmpty());
    if (trimmed == m_search)
        return;
    m_search = trimmed;
    rebuild();
}

QList<AdminDestination> AdminNavigationPage::shownGroups() const
{
    QList<AdminDestination> groups;
    if (!m_menu)
        return groups;
    for (const AdminDestination &root : *m_menu) {
        // A root that is itself visible is still left out when none of its children is, since its
        // tile would lead to a page with nothing to choose.
        const bool anyChild = std::any_of(root.children.cbegin(), root.children.cend(),
                                          [this](const AdminDestination &child) { return child.visible(m_client); });
        if (root.visible(m_client) && anyChild)
            groups.append(root);
    }
    return groups;
}

QString AdminNavigationPage::groupSubtitle(const AdminDestination &group) const
{
    QStringList titles;
    for (const AdminDestination &child : group.children) {
        // Hidden children do not count towards the three: with A hidden and B, C, D and E visible,
        // the subtitle names B, C and D.
        if (titles.size() == 3)
            break;
        if (child.visible(m_client))
            titles.append(adminMenuLabel(child.title).title);
    }
    return titles.join(u"، "_s);
}

QString AdminNavigationPage::statusText() const
{
    return m_status;
}

QWidget *AdminNavigationPage::groupTile(const AdminDestination &group)
{
    auto *tile = new AdminMenuTile(adminMenuLabel(group.title), {groupSubtitle(group)}, true);
    tile->setObjectName(u"admin-group-"_s + group.title);
    tile->setEnabled(!m_busy);
    // The group is captured by value because the list it came from is a local of rebuild() and is
    // gone by the time of the click.
    connect(tile, &QAbstractButton::clicked, this, [this, group] {
        if (!m_busy)
            openGroup(group);
    });
    m_tiles.append(tile);
    return tile;
}

// A node that is not native keeps its tile but gets a second line saying it is not ready in the
// app, and no click handler. The object name is taken from the route, then the action, then left
// as the bare prefix.
QWidget *AdminNavigationPage::destinationTile(const AdminDestination &node)
{
    const AdminMenuLabel label = adminMenuLabel(node.title);
    QStringList lines{label.subtitle};
    if (!node.native())
        lines.append(u"هنوز داخل اپ آماده نیست"_s);
    auto *tile = new AdminMenuTile(label, lines, false);
    tile->setObjectName(u"admin-destination-"_s + node.route.value_or(node.action.value_or(QString())));
    tile->setEnabled(!m_busy);
    // The returned task is dropped on purpose of the signature: a QCoro task starts at once and
    // runs on without its handle.
    if (node.native())
        connect(tile, &QAbstractButton::clicked, this, [this, node] { open(node); });
    m_tiles.append(tile);
    return tile;
}

QWidget *AdminNavigationPage::panel(const QList<QWidget *> &tiles)
{
    return new AdminMenuPanel(tiles);
}

// Rebuilds the results from nothing, in a fixed order: access, readability, progress, notice, then
// the tiles. The lists of tiles and titles are cleared together with the layout because they
// describe the widgets being taken out of it.
void AdminNavigationPage::rebuild()
{
    emptyLayout(m_resultColumn);
    m_tiles.clear();
    m_sectionTitles.clear();
    m_status.clear();
    // Shows a message in place of the menu and records it in m_status, which is how statusText()
    // knows about it.
    auto centred = [this](const QString &text) {
        auto *block = new TextBlock(text);
        block->setAlignment(Qt::AlignCenter);
        m_resultColumn->addWidget(block);
        m_status = text;
    };
    // Worked out on each rebuild, so a group page that is already open turns into the denied text
    // when its group stops being visible to the account.
    const bool allowed = m_client && m_client->canAdmin() && (!m_group || m_group->visible(m_client));
    m_searchField->setVisible(allowed && m_menu.has_value());
    m_heading->setVisible(allowed && m_menu.has_value());
    if (!allowed) {
        centred(deniedText());
        return;
    }
    if (!m_menu) {
        centred(unreadableText());
        return;
    }
    if (m_busy)
        m_resultColumn->addWidget(new LoadingFeedback(u"در حال بازکردن بخش انتخاب‌شده…"_s));
    // The notice outlives this rebuild: it is shown again after a search, until clearCache()
    // resets it.
    if (m_notice) {
        auto *notice = new TextBlock(*m_notice);
        notice->setTextStyle(currentTheme().bodySmall);
        notice->setAccessibleName(*m_notice);
        m_resultColumn->addWidget(notice);
        // Asks assistive technology to read the notice out, since the keyboard focus does not move
        // to it.
        QAccessibleEvent announce(notice, QAccessible::Alert);
        QAccessible::updateAccessibility(&announce);
    }
    const QList<AdminDestination> groups = shownGroups();
    QList<QWidget *> sections;
    if (!m_search.isEmpty()) {
        for (const AdminDestination &group : groups) {
            if (m_group && group.title != m_group->title)
                continue;
            // A match on the group brings in all of its visible children; otherwise a child has to
            // match by itself. For a group with children X and Y, a search that fits the group
            // lists both, and one that fits X alone lists X under the group's heading.
            const bool groupMatches = menuNodeMatches(group, m_search);
            QList<QWidget *> found;
            for (const AdminDestination &child : group.children) {
                if (child.visible(m_client) && (groupMatches || menuNodeMatches(child, m_search)))
                    found.append(destinationTile(child));
            }
            if (found.isEmpty())
                continue;
            auto *heading = new TextBlock(adminMenuLabel(group.title).title);
            TextStyle style = currentTheme().labelLarge;
            style.weight = QFont::Bold;
            heading->setTextStyle(style);
            sections.append(heading);
            sections.append(panel(found));
            m_sectionTitles.append(heading->text());
        }
    } else if (!m_group) {
        QList<QWidget *> tiles;
        for (const AdminDestination &group : groups)
            tiles.append(groupTile(group));
        sections.append(panel(tiles));
    } else {
        QList<QWidget *> tiles;
        for (const AdminDestination &child : m_group->children) {
            if (child.visible(m_client))
                tiles.append(destinationTile(child));
        }
        // An empty panel is not added, so that a group with no visible child reaches the message
        // below instead of showing a blank card.
        if (!tiles.isEmpty())
            sections.append(panel(tiles));
    }
    if (sections.isEmpty()) {
        centred(u"بخشی با این نام پیدا نشد. عبارت دیگری را جستجو کنید."_s);
        return;
    }
    for (QWidget *section : std::as_const(sections))
        m_resultColumn->addWidget(section);
}

// The new page gets the same client and posts callback and its own copy of the group. Without a
// navigator around this widget nothing happens.
void AdminNavigationPage::openGroup(const AdminDestination &group)
{
    if (m_busy)
        return;
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->push(new AdminNavigationPage(m_client, m_openPosts, group), u"/panel/group"_s);
}

// The node is taken by value because the coroutine can outlast the tile that started it: rebuild()
// replaces the tiles while the cache is being cleared. Visibility is checked again here, as the
// permission may have gone since the tile was drawn.
QCoro::Task<> AdminNavigationPage::open(AdminDestination node)
{
    if (m_busy || !node.visible(m_client))
        co_return;
    // The route table decides what the node is. A node without a row, or with a row that does not
    // open, ends here without a message.
    const AdminRouteMatch match = matchAdminRoute(node.route, node.action);
    if (match.row == AdminRouteRow::None || !match.opens)
        co_return;
    const QString title = adminMenuLabel(node.title).title;
    switch (match.row) {
    case AdminRouteRow::ClearCache:
        co_await clearCache(node);
        co_return;
    case AdminRouteRow::Posts:
        // The callback given to the constructor takes precedence; the page saying the section is
        // unavailable is the fallback when none was given.
        if (m_openPosts)
            m_openPosts();
        else if (PageNavigator *navigator = PageNavigator::of(this))
            navigator->push(unavailableAdminPage(title), *node.route);
        co_return;
    case AdminRouteRow::MediaLibrary:
        if (const auto &library = adminMediaLibrary())
            library(this, m_client);
        else if (PageNavigator *navigator = PageNavigator::of(this))
            navigator->push(unavailableAdminPage(title), *node.route);
        co_return;
    default:
        break;
    }
    // From here the route is dereferenced, so matchAdminRoute() must give a row that reaches this
    // point only to a node that has a route. A route without a maker still opens a page, the
    // unavailable one.
    const AdminPageMaker maker = adminPageMaker(*node.route);
    QWidget *page = maker ? maker(m_client, *node.route) : unavailableAdminPage(title);
    const QString route = *node.route;
    co_await pushAndWait(this, page, route);
}

// Asks for confirmation, sends the request and leaves the outcome in m_notice. It waits twice, at
// the dialog and at the request, and other events run meanwhile.
QCoro::Task<> AdminNavigationPage::clearCache(AdminDestination node)
{
    // The clearing is asked for the account signed in now, and goes only for it.
    const AccountBinding account(m_client, nullptr);
    // The page can be destroyed during either wait, so this pointer is tested after both before a
    // member is touched.
    QPointer<AdminNavigationPage> self(this);
    const QString title = u"پاک‌سازی کش سامانه"_s;
    const QString question = u"کش مشترک سامانه پاک شود؟"_s;
    const QString confirmLabel = u"پاک‌سازی"_s;
    const bool confirmed = co_await DialogService::current().confirm(this, title, question, confirmLabel);
    // The page is tested first because the visibility check reads m_client from it. Permission and
    // account are tested again since either may have changed while the question was open.
    if (!self || !confirmed || !node.visible(m_client) || !account.holds())
        co_return;
    // Set before rebuild(), which draws the tiles disabled and shows the progress line. The old
    // notice is dropped so that an earlier outcome does not stand beside the running request.
    m_busy = true;
    m_notice.reset();
    rebuild();
    // Starts as false, so an exception from the request ends in the failure notice without further
    // handling.
    bool cleared = false;
    try {
        const QJsonValue data = co_await m_client->submit(admin_console::endpoints::clearCache, QJsonObject());
        // A refusal is no clearing.
        cleared = data != QJsonValue(false);
    } catch (...) {
    }
    if (!self)
        co_return;
    m_notice = cleared ? u"کش سامانه پاک شد."_s : u"پاک‌سازی انجام نشد؛ دوباره تلاش کنید."_s;
    // Lowered before the last rebuild(), or the new tiles would be drawn disabled and stay so.
    m_busy = false;
    rebuild();
}

} // namespace korvath
