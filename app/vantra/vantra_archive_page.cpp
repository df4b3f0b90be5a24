/*
 * Shows the published short news as a paged archive. move() starts a load for one page, and
 * present() turns its outcome into the loading view, the failure view or a new list of cards with
 * a pagination bar, whose requests lead back to move(). Page indexes count from zero inside and
 * from one in the bar. Loads may overlap, and the generation taken at the start of each lets the
 * latest one win.
 */
#include "vantra/vantra_archive_page.h"

#include "core/kit/load_state_view.h"
#include "core/kit/news_pagination.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_chrome.h"
#include "core/net/portal_client.h"
#include "core/text/json_values.h"
#include "vantra/vantra_endpoints.h"
#include "vantra/vantra_news_card.h"

#include <QScrollArea>
#include <QVBoxLayout>


using namespace Qt::StringLiterals;

namespace korvath {

namespace {

// pageCount() divides by this, while the request below sends its own "20" as text; the two have to
// be changed together.
constexpr int vantraArchivePageSize = 20;

QCoro::Task<QJsonValue> vantraArchive(QPointer<PortalClient> client, int index)
{
    if (!client)
        throw std::runtime_error("no client");
    const QueryItems query{{u"pageIndex"_s, QString::number(index)}, {u"pageCount"_s, u"20"_s}};
    co_return co_await client->read(vantra::endpoints::archive, query);
}

} // namespace

VantraArchivePage::VantraArchivePage(PortalClient *client, QWidget *parent) : QWidget(parent), m_client(client)
{
    setLayoutDirection(Qt::RightToLeft);
    auto *holder = new QWidget;
    auto *body = new QVBoxLayout(holder);
    body->setContentsMargins(0, 0, 0, 0);
    m_view = new LoadStateView({.loadingLabel = u"ونترا وسک"_s,
                                .failureMark = u"round/info"_s,
                                .loadingMargin = 20,
                                .failureMargin = 20});
    connect(m_view, &LoadStateView::retryRequested, this, [this] { move(m_index); });
    body->addWidget(m_view);
    PortalPageChrome::pageFrame(this, u"ونترا وسک"_s, holder, {.patternedBar = false});
    move(0);
}

// With a numeric totalCount the pages are rounded up: 41 items give (41 + 19) / 20 = 3. Without
// one, the count reaches as far as is known: index 2 gives 3 pages, or 4 when hasMore is true.
int VantraArchivePage::pageCount(const QJsonObject &reply, int index)
{
    const QJsonValue total = reply.value(u"totalCount"_s);
    if (total.isDouble()) {
        constexpr qint64 mostPages = 1000000;
        // The bound of 20,000,000 items keeps the result within 1,000,000 pages, so the cast to
        // int below cannot overflow.
        const qint64 whole = jsonClampedInteger(total, 0, mostPages * vantraArchivePageSize).value_or(0);
        if (whole <= 0)
            return 1;
        return int((whole + vantraArchivePageSize - 1) / vantraArchivePageSize);
    }
    return index + 1 + (reply.value(u"hasMore"_s) == QJsonValue(true) ? 1 : 0);
}

QCoro::Task<> VantraArchivePage::move(int index)
{
    QPointer<VantraArchivePage> self(this);
    // Stored before the request, so that a retry after a failure asks for this same page. A
    // negative index becomes the first page.
    m_index = qMax(0, index);
    const int noted = m_loads.start();
    present(State::Loading);
    // Each page comes in a list of its own, at its top.
    showPageFromTop(m_view, nullptr, [this] { return m_firstCard.data(); });
    try {
        const QJsonValue reply = co_await m_loads.within(noted, [this] { return vantraArchive(m_client, m_index); });
        // The page may have been deleted, or another move() begun, during the wait. Without this
        // test a slow answer for page 2 could replace page 3, already on screen.
        if (!self || !m_loads.isCurrent(noted))
            co_return;
        const QList<VantraNews> items = vantraItems(reply);
        m_pages = pageCount(reply.toObject(), m_index);
        present(State::Loaded, items);
    } catch (...) {
        if (!self || !m_loads.isCurrent(noted))
            co_return;
        present(State::Failed);
    }
}

void VantraArchivePage::present(State state, const QList<VantraNews> &items)
{
    m_state = state;
    // Reset for each state, so that the lookup given to showPageFromTop() finds no card of an
    // earlier page while loading.
    m_pagination = nullptr;
    m_firstCard = nullptr;
    m_shown = 0;
    if (state == State::Loading) {
        m_view->showLoading();
    } else if (state == State::Failed) {
        m_view->showFailure(u"دریافت آرشیو ممکن نشد"_s);
    } else {
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(18, 18, 18, PortalPageChrome::bottomPadding(this));
        column->setSpacing(14);
        for (const VantraNews &item : items) {
            auto *card = new VantraNewsCard(m_client, item, false);
            if (!m_firstCard)
                m_firstCard = card;
            column->addWidget(card);
        }
        m_shown = int(items.size());
        if (items.isEmpty())
            column->addWidget(new PortalNotice(u"round/monitor_heart"_s, u"هنوز خبری منتشر نشده است"_s));
        m_pagination = new NewsPagination(m_index + 1, m_pages);
        // The bar reports pages from one: a request for page 3 becomes move(2).
        connect(m_pagination, &NewsPagination::pageRequested, this, [this](int page) { move(page - 1); });
        column->addWidget(m_pagination);
        column->addStretch(1);
        auto *scroll = PortalPageChrome::pageScroll();
        scroll->setWidget(list);
        m_view->showContent(scroll);
    }
}

} // namespace korvath
