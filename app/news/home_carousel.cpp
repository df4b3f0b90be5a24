/*
 * Loads the slides, shows one at a time and moves on by timer. A load sets the loading form, waits
 * in a coroutine and ends in finishLoad(), which stores the slides and has rebuild() make the
 * pager and controls. From then on select() changes the slide, for the buttons and for tick()
 * alike, while schedule() decides whether the timer runs. The generation number ties a result to
 * its load, so a late answer to an older one is dropped.
 */
#include "news/home_carousel.h"

#include "core/kit/accessibility.h"
#include "core/kit/attention_hold.h"
#include "core/kit/focus_hints.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/load_state_view.h"
#include "core/kit/page_navigator.h"
#include "core/kit/public_link.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/screen_metrics.h"
#include "core/state/abandon_scope.h"
#include "core/state/app_lifecycle.h"
#include "core/state/clock.h"
#include "core/state/motion.h"
#include "core/text/persian_format.h"
#include "news/article_links.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The position text over a short progress bar.
class PositionIndicator : public QWidget
{
public:
    // Colours and font are read from the theme at paint time, so a theme change needs no more than
    // a repaint.
    PositionIndicator()
    {
        setFixedWidth(64);
        setFixedHeight(34);
        setAccessibleRole(this, QAccessible::StaticText);
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

    void setPosition(int index, int count)
    {
        m_index = index;
        m_count = count;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        TextStyle style = theme.labelMedium;
        style.weight = QFont::Bold;
        painter.setFont(style.font());
        painter.setPen(theme.colors.onSurface);
        const QString text = persianDigits(QString::number(m_index + 1)) + u" از "_s + persianDigits(QString::number(m_count));
        painter.drawText(QRectF(0, 0, width(), 22), Qt::AlignCenter, text);
        const QRectF track((width() - 52) / 2.0, 26, 52, 3);
        QColor trackColor = theme.colors.primary;
        trackColor.setAlphaF(0.18f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(trackColor);
        painter.drawRoundedRect(track, 1.5, 1.5);
        // With the second of five slides shown the share is 0.4 and the fill 20.8 of the track's
        // 52 pixels. A count of 0 gives an empty bar instead of a division by zero.
        const qreal share = m_count > 0 ? qreal(m_index + 1) / m_count : 0;
        QRectF filled = track;
        filled.setWidth(track.width() * share);
        // The bar fills from the reading start.
        if (isRightToLeft())
            filled.moveRight(track.right());
        painter.setBrush(theme.colors.primary);
        painter.drawRoundedRect(filled, 1.5, 1.5);
    }

private:
    int m_index = 0;
    int m_count = 0;
};

} // namespace

// ---- the slider

HomeCarousel::HomeCarousel(PortalClient *client, Pending<SlideSources> prepared, QString key, QWidget *parent)
    : QWidget(parent), m_client(client), m_prepared(std::move(prepared)), m_timer(Clock::current().createTimer(this)),
      m_view(new LoadStateView({.loading = LoadStateLook::Loading::Line,
                                .loadingLabel = u"در حال آماده‌سازی اسلایدر"_s,
                                .failure = LoadStateLook::Failure::ErrorCard,
                                .retryLabel = u"دریافت دوبارهٔ خبرهای برگزیده"_s,
                                .retryVariant = ButtonVariant::Text,
                                .retryIcon = u"round/refresh"_s,
                                .retryAlignment = Qt::AlignHCenter})),
      m_hold(new AttentionHold(this)), m_hints(new FocusHints(this))
{
    setObjectName(key);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    connect(m_view, &LoadStateView::retryRequested, this, &HomeCarousel::load);
    // The connections come before load() at the end of the constructor. The handlers below skip
    // their work while loading, because finishLoad() rebuilds and schedules by itself.
    connect(m_timer, &ClockTimer::timeout, this, &HomeCarousel::tick);
    // Let go, it waits a whole interval before it moves on.
    connect(m_hold, &AttentionHold::heldChanged, this, [this] {
        if (!m_loading)
            schedule();
    });
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, [this] {
        if (!m_loading)
            schedule();
    });
    // The autoplay button exists only without reduced motion, so the controls have to be made
    // anew; schedule() then stops or starts the timer to match.
    connect(&Motion::instance(), &Motion::reducedChanged, this, [this] {
        if (m_loading)
            return;
        rebuild();
        schedule();
    });
    load();
}

HomeCarousel::~HomeCarousel() = default;

bool HomeCarousel::isTimerActive() const
{
    return m_timer->isActive();
}

bool HomeCarousel::isHeld() const
{
    return m_hold->held();
}

QString HomeCarousel::positionText() const
{
    return persianDigits(QString::number(m_index + 1)) + u" از "_s + persianDigits(QString::number(m_slides.size()));
}

// Keeps Latin digits, unlike positionText(). refreshControls() also compares it with the
// indicator's accessible name to tell whether the position has changed.
QString HomeCarousel::positionLabel() const
{
    return u"اسلاید "_s + QString::number(m_index + 1) + u" از "_s + QString::number(m_slides.size());
}

QWidget *HomeCarousel::card(int index) const
{
    return m_pager ? m_pager->card(index) : nullptr;
}

void HomeCarousel::load()
{
    // Set before rebuild(), which reads it to choose the loading form. The old slides stay in
    // m_slides until the load ends, but m_pager is null meanwhile, so a tick that still comes has
    // no effect in select().
    m_loading = true;
    rebuild();
    const int generation = m_loads.start();
    Pending<SlideSources> sources;
    // The prepared sources serve one load at most. A retry comes here with m_usedPrepared set and
    // fetches again, since reusing them would only repeat the earlier result.
    if (!m_usedPrepared && m_prepared.isValid()) {
        sources = m_prepared;
    } else {
        // Its own sources, unlike the page's prepared ones: this load's to end.
        sources = m_loads.within(generation, [this] {
            return Pending<SlideSources>::startUnder(AbandonScope::nested(), [this] { return fetchSlideSources(m_client); });
        });
    }
    m_usedPrepared = true;
    m_prepared = {};
    runLoad(QPointer<HomeCarousel>(this), generation, sources);
}

// Static, with its arguments held by value, because the widget may be destroyed during the wait.
// The QPointer is checked before anything touches the widget. An exception from the wait leaves
// the result empty, and finishLoad() still runs, so the loading form cannot stay up for good.
QCoro::Task<> HomeCarousel::runLoad(QPointer<HomeCarousel> self, int generation, Pending<SlideSources> sources)
{
    std::optional<SlideSources> result;
    try {
        result = co_await withinLimit(sources.wait(), loadLimit);
    } catch (...) {
        result.reset();
    }
    if (!self)
        co_return;
    self->finishLoad(generation, std::move(result));
}

void HomeCarousel::finishLoad(int generation, std::optional<SlideSources> sources)
{
    if (!m_loads.isCurrent(generation))
        return;
    // A load without a result is built from empty sources; SlideSet::build() decides whether that
    // counts as failed. All the state below is set before rebuild() and schedule(), which both
    // read it.
    const SlideSet set = SlideSet::build(sources.value_or(SlideSources{}));
    m_loading = false;
    m_failed = set.failed;
    m_slides = set.slides;
    m_index = 0;
    rebuild();
    schedule();
}

QAbstractButton *HomeCarousel::retryButton() const
{
    return m_view->retryButton();
}

void HomeCarousel::rebuild()
{
    // Cleared first, so the accessors give null and select() does nothing unless the branch below
    // makes new widgets. A single slide gets a pager but no controls.
    m_pager = nullptr;
    m_previous = nullptr;
    m_next = nullptr;
    m_autoplayButton = nullptr;
    m_indicator = nullptr;
    if (m_loading)
        m_hints->awaitContent();
    // Room under the retry before the next section.
    m_view->setContentsMargins(0, 0, 0, !m_loading && m_slides.isEmpty() && m_failed ? 12 : 0);
    if (m_loading) {
        m_view->showLoading();
    } else if (!m_slides.isEmpty()) {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 22);
        column->setSpacing(0);
        m_pager = new SlidePager(this, m_client, m_slides);
        m_pager->setParent(body);
        column->addWidget(m_pager);
        if (m_slides.size() > 1) {
            column->addSpacing(12);
            column->addWidget(buildControls(), 0, Qt::AlignHCenter);
        }
        m_view->showContent(body);
        // The index outlives a rebuild: a change of reduced motion shows the same slide again,
        // while after a load finishLoad() has already set it to 0.
        m_pager->showPage(m_index);
    } else if (m_failed) {
        m_view->showFailure(std::nullopt);
    } else {
        // Nothing failed and there are no slides, so no retry is offered.
        m_view->clear();
    }
    // A focus the last form took with it (the retry) comes to what shows now.
    if (!m_loading)
        m_hints->settle();
}

QWidget *HomeCarousel::buildControls()
{
    auto *bar = new RoundedSurface(outlinedLook(18));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);
    auto *previous = new IconButton(chevronToReadingStart(), u"اسلاید قبلی"_s);
    connect(previous, &QAbstractButton::clicked, this, [this] { select(m_index - 1); });
    row->addWidget(previous);
    auto *indicator = new PositionIndicator;
    row->addWidget(indicator);
    auto *next = new IconButton(chevronToReadingEnd(), u"اسلاید بعدی"_s);
    connect(next, &QAbstractButton::clicked, this, [this] { select(m_index + 1); });
    row->addWidget(next);
    // The members have to be set before refreshControls(), which finds the indicator and the
    // autoplay button through them.
    m_previous = previous;
    m_next = next;
    m_indicator = indicator;
    // Under reduced motion schedule() never starts the timer, so there would be nothing to pause.
    if (!Motion::reduced()) {
        auto *autoplay = new IconButton(u"round/pause"_s, u"توقف پخش خودکار"_s);
        connect(autoplay, &QAbstractButton::clicked, this, &HomeCarousel::toggleAutoplay);
        row->addWidget(autoplay);
        m_autoplayButton = autoplay;
    }
    refreshControls();
    return bar;
}

void HomeCarousel::refreshControls()
{
    // The static_casts hold because buildControls() stores a PositionIndicator and an IconButton
    // in these members. Both may be null, as with one slide or under reduced motion.
    if (auto *indicator = static_cast<PositionIndicator *>(m_indicator.data())) {
        indicator->setPosition(m_index, int(m_slides.size()));
        const QString label = positionLabel();
        // Toggling the autoplay comes through here too; comparing the label first keeps an
        // unchanged position from being announced again.
        if (indicator->accessibleName() != label) {
            indicator->setAccessibleName(label);
            // Announced only while the slides do not move by themselves.
            if (!m_autoplay)
                announceLiveRegion(indicator);
        }
    }
    if (auto *button = static_cast<IconButton *>(m_autoplayButton.data())) {
        button->setIconName(m_autoplay ? u"round/pause"_s : u"round/play_arrow"_s);
        const QString tip = m_autoplay ? u"توقف پخش خودکار"_s : u"ادامهٔ پخش خودکار"_s;
        button->setToolTip(tip);
        button->setAccessibleName(tip);
    }
}

// The one place that starts the timer. It stops it first, so each call either begins a full
// interval or, with a condition unmet, leaves the slider still. Callers only change the state and
// call this.
void HomeCarousel::schedule()
{
    m_timer->stop();
    if (m_autoplay && m_slides.size() > 1 && !Motion::reduced() && !m_hold->held())
        m_timer->start(advanceInterval);
}

void HomeCarousel::pause()
{
    m_timer->stop();
    if (m_autoplay) {
        m_autoplay = false;
        refreshControls();
    }
}

void HomeCarousel::toggleAutoplay()
{
    m_autoplay = !m_autoplay;
    refreshControls();
    schedule();
}

bool HomeCarousel::isOnScreen() const
{
    // isVisible() stays true for a widget scrolled out of view; the visible region is what tells
    // whether part of it can be painted.
    if (!isVisible() || width() <= 0 || height() <= 0)
        return false;
    return !visibleRegion().isEmpty();
}

// A tick that finds the slider on a covered page, out of sight or in an app that is not resumed is
// skipped without touching the timer or the autoplay.
void HomeCarousel::tick()
{
    if (m_slides.isEmpty())
        return;
    if (PageNavigator *navigator = PageNavigator::of(this); navigator && !navigator->isCurrent(this))
        return;
    if (!isOnScreen() || !AppLifecycle::instance().resumed())
        return;
    select((m_index + 1) % int(m_slides.size()), false);
}

void HomeCarousel::select(int position, bool manual)
{
    if (m_slides.isEmpty() || !m_pager)
        return;
    const int count = int(m_slides.size());
    // The remainder keeps the sign of its left side in C++, hence the second step. With five
    // slides, -1 gives -1, then 4, so stepping back from the first shows the last; 5 gives 0.
    const int page = ((position % count) + count) % count;
    // Pausing before the index changes matters: with the autoplay off, refreshControls() below
    // announces the new position.
    if (manual)
        pause();
    m_index = page;
    m_pager->showPage(page);
    refreshControls();
}

// SlideTarget::resolve() alone decides where a link leads; an ignored one leaves the slider as it
// is.
void HomeCarousel::open(const QString &link)
{
    const SlideTarget target = SlideTarget::resolve(link);
    switch (target.kind) {
    case SlideTarget::Ignored:
        return;
    case SlideTarget::Article:
        openArticle(this, m_client, target.articleId);
        return;
    case SlideTarget::Outside:
        openPublicLink(this, target.address);
        return;
    }
}

} // namespace korvath
