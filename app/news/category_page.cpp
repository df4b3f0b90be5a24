/*
 * Shows the site's categories as a tree that unfolds in place, and shows the posts of one category
 * on a page of its own. retry loads the tree; render then builds the whole scroll content anew
 * from the load, the settled flag and the set of expanded ids. A press on a row goes to toggle,
 * which changes that set for a branch and calls open for a leaf. Since a press makes render
 * discard the very row that was pressed, old content is deleted later and the row callbacks hold
 * copies of their category.
 */
#include "news/category_page.h"

#include "core/kit/home_section_heading.h"
#include "core/kit/icon_view.h"
#include "core/kit/page_navigator.h"
#include "core/kit/rounded_surface.h"
#include "core/net/portal_client.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/request_state.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "news/news_page.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/card_button.h"
#include "core/kit/round_corners.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// A line across a branch: 1 high in the primary colour at an opacity, optionally inset.
class BranchDivider : public QWidget
{
public:
    BranchDivider(qreal opacity, int inset) : m_opacity(opacity), m_inset(inset)
    {
        setFixedHeight(1);
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor color = currentTheme().colors.primary;
        color.setAlphaF(float(m_opacity));
        // The inset is taken from both ends, so the line needs no mirroring.
        painter.fillRect(rect().adjusted(m_inset, 0, -m_inset, 0), color);
    }

private:
    qreal m_opacity;
    int m_inset;
};

// One row of the tree: football badge, title and, for a branch, its open or closed sign.
CardButton *categoryRow(const QString &title, int depth, bool expandable, bool selected, qreal band)
{
    auto *row = new CardButton;
    row->setRadius(0);
    row->setBorder({});
    // The band is the share of the primary colour laid over the surface. It is captured by value,
    // because the function outlives this call.
    row->setBackground([band](const Theme &t) { return blendOver(t.colors.surface, t.colors.primary, band); });
    // The title is drawn by a child widget, so the button has no text of its own to be read out.
    row->setAccessibleName(title);
    row->setProperty("depth", depth);
    auto *layout = new QHBoxLayout(row);
    // The indent is on the start side; layout margins are not mirrored by themselves.
    const int indent = depth * 12 + 16;
    if (QGuiApplication::isRightToLeft())
        layout->setContentsMargins(16, 16, indent, 16);
    else
        layout->setContentsMargins(indent, 16, 16, 16);
    layout->setSpacing(14);
    auto *badge = new IconView(u"round/sports_soccer"_s, 22, [](const Theme &t) { return t.colors.onPrimaryContainer; });
    auto *badgeBox = new QWidget;
    badgeBox->setFixedSize(40, 40);
    // Lets a press on the badge through to the row; this covers the children of the box as well.
    // The title below needs the same.
    badgeBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *badgeLayout = new QHBoxLayout(badgeBox);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(badge, 0, Qt::AlignCenter);
    // The rounded primary-container box behind the badge.
    class BadgeGround : public QWidget
    {
    public:
        explicit BadgeGround(QWidget *parent) : QWidget(parent)
        {
            setAttribute(Qt::WA_TransparentForMouseEvents);
            // It stands outside the box's layout, so it is given the box's fixed 40 by 40 itself.
            setGeometry(0, 0, 40, 40);
            // Created after the icon, it would otherwise be stacked on top and cover it.
            lower();
        }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 10, 10);
            painter.fillPath(path, currentTheme().colors.primaryContainer);
        }
    };
    new BadgeGround(badgeBox);
    layout->addWidget(badgeBox);

    auto *text = new TextBlock(title);
    TextStyle style = currentTheme().bodyMedium;
    style.size = 14;
    style.weight = QFont::Bold;
    style.lineHeight = 1.5;
    text->setTextStyle(style);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The title takes all the spare width, which keeps the sign at the far end.
    layout->addWidget(text, 1, Qt::AlignVCenter);
    if (expandable) {
        auto *sign = new IconView(selected ? u"round/expand_more"_s : chevronToReadingEnd(), 24,
                                  [](const Theme &t) { return t.colors.onSurfaceVariant; });
        sign->setObjectName(selected ? u"branch-open"_s : u"branch-closed"_s);
        layout->addWidget(sign);
    }
    return row;
}

} // namespace

CategoryPage::CategoryPage(PortalClient *client, QWidget *parent)
    : QWidget(parent), m_client(client), m_scroll(PortalPageChrome::pageScroll(ScrollWay::Down, this))
{
    setObjectName(u"category-page"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    // The first load takes the same path as a retry after a failure.
    retry();
}

void CategoryPage::retry()
{
    m_categories = Pending<QList<SiteCategory>>::start([this] { return m_client->categories(); });
    PendingNotifier *notifier = m_categories.notifier();
    connect(notifier, &PendingNotifier::settled, this, [this, notifier] {
        // A load that a later retry replaced may still settle; its notifier is no longer the
        // current one, and its answer is ignored.
        if (m_categories.notifier() != notifier)
            return;
        m_settled = true;
        render();
    });
    // Shows the new load's waiting rows without delay, in place of a failure view if there was
    // one.
    render();
}

void CategoryPage::toggle(const SiteCategory &category)
{
    // A leaf has nothing to unfold, so a press on it leads straight to its archive.
    if (category.children.isEmpty()) {
        open(category);
        return;
    }
    if (m_expanded.contains(category.id))
        collapseBranch(category);
    else
        m_expanded.insert(category.id);
    render();
}

void CategoryPage::collapseBranch(const SiteCategory &category)
{
    // The ids below go too: a branch that is opened again shows its children closed, even if they
    // were open before.
    m_expanded.remove(category.id);
    for (const SiteCategory &child : category.children)
        collapseBranch(child);
}

void CategoryPage::open(const SiteCategory &category)
{
    // The category belongs to the pressed row's callback. render discards that row with
    // deleteLater, so the reference still holds for the push below.
    m_expanded.clear();
    render();
    PageNavigator *navigator = PageNavigator::of(this);
    if (!navigator)
        return;
    // Back on top after the archive, the tree is closed again. Not on the archive's end: a
    // window that goes ends the archive while the tree goes with it.
    if (!m_returnWatched) {
        m_returnWatched = true;
        connect(navigator, &PageNavigator::topChanged, this, [this](QWidget *page) {
            // The tree may be the navigator's page or lie inside one, hence the ancestor test. The
            // archive itself coming on top matches neither and is passed over.
            if (!m_archiveShown || !page || !(page == this || page->isAncestorOf(this)))
                return;
            m_archiveShown = false;
            m_expanded.clear();
            render();
        });
    }
    m_archiveShown = true;
    navigator->push(new CategoryArchivePage(m_client, category), u"/category/"_s + QString::number(category.id));
}

void CategoryPage::render()
{
    // Taken before the content is exchanged, so that folding a branch does not throw the reader
    // back to the top.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    QWidget *next = nullptr;
    if (!m_categories.hasValue()) {
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        if (m_categories.hasError()) {
            QPointer<CategoryPage> self(this);
            layout->addWidget(RequestState::failed(m_categories.error(), [self] {
                if (self)
                    self->retry();
            }));
        } else {
            // Three placeholder rows until the first answer, one after.
            layout->addWidget(RequestState::waiting(!m_settled));
        }
        layout->addStretch(1);
        next = holder;
    } else {
        const QList<SiteCategory> &tree = m_categories.value();
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(18, 18, 18, PortalPageChrome::bottomPadding(this));
        column->setSpacing(0);
        column->addWidget(new HomeSectionHeading(u"دسته‌بندی مطالب"_s, u"round/sports_soccer"_s));
        // An answer without categories is not a failure: the heading stays and a notice stands in
        // for the list.
        if (tree.isEmpty()) {
            column->addSpacing(16);
            column->addWidget(new PortalNotice(u"round/folder_open"_s, u"دسته‌بندی فعالی وجود ندارد"_s));
        }
        column->addSpacing(18);
        for (const SiteCategory &category : tree) {
            auto *block = new RoundedSurface(
                {.fill = [](const Theme &t) { return blendOver(t.colors.surface, t.colors.primary, 0.045); }, .radius = 14, .inset = 0});
            auto *blockLayout = new QVBoxLayout(block);
            blockLayout->setContentsMargins(0, 0, 0, 0);
            blockLayout->addWidget(branch(category, 0));
            // The rows themselves are square, so the block is rounded as a whole, whichever row is
            // first or last in it.
            roundCorners(block, 14);
            column->addWidget(block);
            column->addSpacing(12);
        }
        column->addStretch(1);
        next = list;
    }
    // Taken out first, because setWidget deletes the widget it replaces at once, and one of its
    // rows may still be in the middle of its clicked signal.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    next->setAutoFillBackground(false);
    m_scroll->setWidget(next);
    m_content = next;
    // The bar limits the value to its range, so a list that became shorter cannot be scrolled past
    // its end.
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

QWidget *CategoryPage::branch(const SiteCategory &category, int depth)
{
    // Children are built only for an expanded branch, so a closed one costs a single row however
    // much lies below it.
    const bool expanded = m_expanded.contains(category.id);
    const bool hasChildren = !category.children.isEmpty();
    auto *holder = new QWidget;
    holder->setObjectName(u"category-"_s + QString::number(category.id));
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *head = categoryRow(category.title, depth, hasChildren, hasChildren && expanded,
                             hasChildren && expanded ? 0.10 : 0.045);
    head->setObjectName(u"category-row-"_s + QString::number(category.id));
    QPointer<CategoryPage> self(this);
    // A copy, since the reference points into the loaded tree, which a retry replaces.
    const SiteCategory target = category;
    connect(head, &QAbstractButton::clicked, this, [self, target] {
        if (self)
            self->toggle(target);
    });
    column->addWidget(head);
    if (hasChildren && expanded) {
        column->addWidget(new BranchDivider(0.22, 0));
        // A press on the branch's own row folds it, so this extra row is the way to the archive of
        // the branch itself. It keeps the depth of the branch and has no sign.
        auto *all = categoryRow(u"همهٔ مطالب "_s + category.title, depth, false, false, 0.045);
        all->setObjectName(u"category-all-"_s + QString::number(category.id));
        connect(all, &QAbstractButton::clicked, this, [self, target] {
            if (self)
                self->open(target);
        });
        column->addWidget(all);
        for (const SiteCategory &child : category.children) {
            column->addWidget(new BranchDivider(0.13, 16));
            // Each level calls this again one deeper, which moves the row in by another 12.
            column->addWidget(branch(child, depth + 1));
        }
    }
    return holder;
}

CategoryArchivePage::CategoryArchivePage(PortalClient *client, SiteCategory category, QWidget *parent)
    : QWidget(parent), m_category(std::move(category))
{
    setObjectName(u"category-archive-page"_s);
    // The member is used here, as the parameter has already been moved from.
    m_news = new NewsPage(client, m_category);
    PortalPageChrome::pageFrame(this, u"دسته‌بندی مطالب"_s, m_news);
}

} // namespace korvath
