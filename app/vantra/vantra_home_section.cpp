/*
 * Shows the recent short news on the home page as a strip of cards moved sideways. The section
 * loads when it is first shown, and present() swaps its view between loading, failure, an empty
 * notice and the strip. The strip measures the cards for its width, keeps one offset from the
 * reading start, and places the cards from it. Drag and wheel both go through setOffset(), which
 * keeps the offset in range.
 */
#include "vantra/vantra_home_section.h"

#include "core/kit/focus_hints.h"
#include "core/kit/home_section_heading.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/load_state_view.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_notice.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/sideways_strip.h"
#include "core/net/portal_client.h"
#include "vantra/vantra_archive_page.h"
#include "vantra/vantra_endpoints.h"
#include "vantra/vantra_news_card.h"

#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

const QString vantraIcon = u"round/monitor_heart"_s;

QCoro::Task<QJsonValue> vantraRecent(QPointer<PortalClient> client)
{
    if (!client)
        throw std::runtime_error("no client");
    co_return co_await client->read(vantra::endpoints::recentItems);
}

} // namespace

VantraStrip::VantraStrip(PortalClient *client, QList<VantraNews> items, QWidget *parent)
    : QWidget(parent), m_client(client), m_items(std::move(items))
{
    setLayoutDirection(Qt::RightToLeft);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::OpenHandCursor);
    setAttribute(Qt::WA_AcceptTouchEvents);
    markSidewaysArea(this);
}

// Works out the card width and gives the strip the height of its tallest card. The result is kept
// for the width last measured, because layouts ask for the height repeatedly and measuring goes
// through each item.
void VantraStrip::measure(int width) const
{
    if (width == m_measuredWidth)
        return;
    m_measuredWidth = width;
    m_cardWidth = vantraCardWidth(width);
    int tallest = 0;
    const qreal scale = textScaleOf(this);
    for (const VantraNews &item : m_items)
        tallest = qMax(tallest, vantraCardHeight(item, m_cardWidth, scale));
    m_height = tallest;
    ++m_measurements;
}

int VantraStrip::heightForWidth(int width) const
{
    measure(width);
    return m_height;
}

QSize VantraStrip::sizeHint() const
{
    // Before a layout has given the strip a width, 300 serves as the least to measure with.
    const int width = qMax(this->width(), 300);
    measure(width);
    return {width, m_height};
}

// The last card has no gap after it. Five cards of 188 with a gap of 12 make 988, so a strip 600
// wide can move by 388. With no items the sum is negative and the result is 0.
int VantraStrip::maximumOffset() const
{
    const int content = int(m_items.size()) * (m_cardWidth + gap) - gap;
    return qMax(0, content - width());
}

void VantraStrip::setOffset(int offset)
{
    const int clamped = qBound(0, offset, maximumOffset());
    if (clamped == m_offset)
        return;
    m_offset = clamped;
    placeCards();
}

// Setting the height can cause another resize. That one finds the same width already measured and
// the height unchanged, so it goes no further. The offset is clamped again because a wider strip
// has less to scroll.
void VantraStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int before = m_height;
    measure(width());
    if (m_height != before) {
        setFixedHeight(m_height);
        updateGeometry();
    }
    m_offset = qBound(0, m_offset, maximumOffset());
    placeCards();
}

// Creates cards as they come near the visible part and keeps them by index; those out of range are
// hidden, not deleted.
void VantraStrip::placeCards()
{
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const int step = m_cardWidth + gap;
    if (step <= 0)
        return;
    // The first card stands at the start of the reading direction.
    const int first = qMax(0, m_offset / step - 1);
    // One spare card is kept on either side. With a step of 200, an offset of 500 and a width of
    // 600, the range is 1 to 6, cut at the last item.
    const int last = qMin(int(m_items.size()) - 1, (m_offset + width()) / step + 1);
    for (auto it = m_cards.begin(); it != m_cards.end(); ++it)
        it.value()->setVisible(it.key() >= first && it.key() <= last);
    for (int index = first; index <= last; ++index) {
        VantraNewsCard *card = m_cards.value(index);
        if (!card) {
            card = new VantraNewsCard(m_client, m_items.at(index), true, this);
            m_cards.insert(index, card);
        }
        const int start = index * step - m_offset;
        // Right to left, positions are mirrored: in a strip 600 wide with cards of 188 and a step
        // of 200, card 0 stands at 412 and card 1 at 212.
        const int x = rightToLeft ? width() - start - m_cardWidth : start;
        card->setGeometry(x, 0, m_cardWidth, m_height);
        card->show();
    }
}

void VantraStrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The drag is measured from where it began, not from the previous move, so the cards stay with
    // the pointer after it has run past an end and come back.
    m_dragFrom = int(event->position().x());
    m_dragOffset = m_offset;
    setCursor(Qt::ClosedHandCursor);
}

void VantraStrip::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragFrom)
        return;
    // Pressed at 100 with an offset of 40 and moved to 160, a right-to-left strip goes to offset
    // 100.
    const int moved = int(event->position().x()) - *m_dragFrom;
    // Pulling the cards toward the reading end reveals the later ones.
    setOffset(layoutDirection() == Qt::RightToLeft ? m_dragOffset + moved : m_dragOffset - moved);
}

void VantraStrip::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragFrom.reset();
    setCursor(Qt::OpenHandCursor);
    QWidget::mouseReleaseEvent(event);
}

void VantraStrip::wheelEvent(QWheelEvent *event)
{
    const QPoint pixels = event->pixelDelta();
    // Exact pixels from a touchpad come first. A wheel reports 120 for a usual notch, which moves
    // the strip by 60.
    const int sideways = !pixels.isNull() ? pixels.x() : event->angleDelta().x() / 2;
    if (sideways == 0) {
        event->ignore(); // the page scrolls
        return;
    }
    setOffset(layoutDirection() == Qt::RightToLeft ? m_offset + sideways : m_offset - sideways);
    event->accept();
}

VantraHomeSection::VantraHomeSection(PortalClient *client, QWidget *parent)
    : QWidget(parent), m_client(client), m_hints(new FocusHints(this))
{
    setLayoutDirection(Qt::RightToLeft);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(8);
    auto *all = new TextButton(u"همهٔ ونتراها"_s);
    all->setIconName(u"round/arrow_back"_s);
    connect(all, &QAbstractButton::clicked, this, &VantraHomeSection::openArchive);
    column->addWidget(new HomeSectionHeading(u"ونترا وسک"_s, vantraIcon, all));
    m_view = new LoadStateView({.loadingLabel = u"ونترا وسک"_s, .failureMark = u"round/info"_s});
    connect(m_view, &LoadStateView::retryRequested, this, [this] { load(); });
    column->addWidget(m_view);
    present(State::Loading);
}

void VantraHomeSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first show starts the read; showing the section again later does not repeat it.
    if (!m_started) {
        m_started = true;
        load();
    }
}

QCoro::Task<> VantraHomeSection::load()
{
    // Set here too, so that a load called before the first show is not followed by a second one.
    m_started = true;
    QPointer<VantraHomeSection> self(this);
    // Numbers this load. If a retry starts another one meanwhile, the older reply or failure no
    // longer matches and is dropped.
    const int noted = m_loads.start();
    present(State::Loading);
    try {
        const QJsonValue reply = co_await m_loads.within(noted, [this] { return vantraRecent(m_client); });
        // `self` is asked first, because m_loads is a member and is gone with the section.
        if (!self || !m_loads.isCurrent(noted))
            co_return;
        const QList<VantraNews> items = vantraItems(reply);
        present(items.isEmpty() ? State::Empty : State::Loaded, items);
    } catch (...) {
        if (!self || !m_loads.isCurrent(noted))
            co_return;
        present(State::Failed);
    }
}

void VantraHomeSection::present(State state, QList<VantraNews> items)
{
    m_state = state;
    // Cleared before the view changes its content, so that the pointer is set just while a strip
    // is the content shown.
    m_strip = nullptr;
    if (state == State::Loading)
        m_hints->awaitContent();
    switch (state) {
    case State::Loading:
        m_view->showLoading();
        break;
    case State::Failed:
        m_view->showFailure(u"دریافت ونترا وسک ممکن نشد"_s);
        break;
    case State::Empty:
        m_view->showContent(new PortalNotice(vantraIcon, u"هنوز خبری در ونترا وسک منتشر نشده است"_s));
        break;
    case State::Loaded:
        m_strip = new VantraStrip(m_client, std::move(items));
        m_view->showContent(m_strip);
        break;
    }
    // Ends the wait begun with awaitContent(), once the new content is in place; failure and the
    // empty notice count as content as well.
    if (state != State::Loading)
        m_hints->settle();
}

void VantraHomeSection::openArchive()
{
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->push(new VantraArchivePage(m_client), u"vantra/archive"_s);
}

} // namespace korvath
