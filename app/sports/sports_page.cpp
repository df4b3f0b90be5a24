/*
 * Builds the sports tab: a strip of sport chips, a statistics button and one data section with the
 * chosen sport's competition tables. A new choice or a permitted refresh goes through
 * rebuildSection, which puts a freshly keyed section in place; its loader reads the tables and its
 * builder turns the answer into widgets. Those tables get a callback to refreshTables, which
 * closes the circle. The time of each sport's last completed read decides whether a refresh is
 * permitted. Loads and callbacks hold the page through QPointer, since they may finish after it is
 * gone.
 */
#include "sports/sports_page.h"

#include "core/kit/data_section.h"
#include "core/kit/hidden_from_screen_readers.h"
#include "core/kit/home_section_heading.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/leading_text.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/sideways_strip.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "sports/competition_tables.h"
#include "sports/sports_endpoints.h"
#include "sports/sports_requests.h"
#include "sports/squad_stats_page.h"

#include <QJsonArray>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// One sport of the selector: its picture and title; filled when selected.
class SportChip : public QAbstractButton
{
public:
    SportChip(const SportsPage::Sport &sport, bool selected) : m_image(sport.image), m_selected(selected)
    {
        setText(sport.title);
        setAccessibleName(sport.title);
        setCheckable(true);
        setChecked(selected);
        setCursor(Qt::PointingHandCursor);
        makeKeyboardPressable(this);
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

    QSize sizeHint() const override
    {
        // Margin, picture, gap, title and end margin: a title 50 wide makes a chip of 114.
        // paintEvent uses the same numbers, so change them together.
        return QSize(14 + 26 + 8 + lineWidth(font13(), text()) + 16, 44);
    }

    QString image() const { return m_image; }
    void setSelected(bool selected)
    {
        m_selected = selected;
        setChecked(selected);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        paintRoundedBox(painter, QRectF(rect()), height() / 2.0, m_selected ? theme.colors.primary : theme.colors.surface,
                        m_selected ? theme.colors.primary : theme.colors.outlineVariant, 1.5, 0.75);
        const bool rtl = isRightToLeft();
        // Right to left, the picture sits 14 from the right edge: in a chip 114 wide it starts at
        // 74, and the title fills 16 to 66, which leaves the gap of 8.
        const qreal imageX = rtl ? width() - 14 - 26 : 14;
        static QHash<QString, QPixmap> pictures;
        // Loaded once per path and shared by the chips; football and futsal name the same file.
        if (!pictures.contains(m_image))
            pictures.insert(m_image, QPixmap(m_image));
        painter.drawPixmap(QRectF(imageX, (height() - 26) / 2.0, 26, 26), pictures.value(m_image), QRectF());
        painter.setFont(font13());
        painter.setPen(m_selected ? theme.colors.onPrimary : theme.colors.onSurface);
        const QRectF textBox(rtl ? 16 : 14 + 26 + 8, 0, width() - 14 - 26 - 8 - 16, height());
        paintLeadingText(painter, this, textBox, text());
    }

private:
    static QFont font13()
    {
        TextStyle style;
        style.size = 13;
        style.weight = QFont::Bold;
        return style.font();
    }

    QString m_image;
    bool m_selected;
};

} // namespace

const QList<SportsPage::Sport> &SportsPage::sports()
{
    // The key is more than a label: it goes to the server as the sport, names the chip object that
    // selectSport compares, and decides whether the statistics button shows.
    static const QList<Sport> list{
        {u"football"_s, u"فوتبال"_s, u":/assets/sports/football.png"_s},
        {u"basketball"_s, u"بسکتبال"_s, u":/assets/sports/basketball.png"_s},
        {u"volleyball"_s, u"والیبال"_s, u":/assets/sports/volleyball.png"_s},
        {u"handball"_s, u"هندبال"_s, u":/assets/sports/handball.png"_s},
        {u"futsal"_s, u"فوتسال"_s, u":/assets/sports/football.png"_s},
    };
    return list;
}

SportsPage::SportsPage(PortalClient *client, QWidget *parent) : QWidget(parent), m_client(client)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = PortalPageChrome::pageScroll();
    outer->addWidget(scroll);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(18, 18, 18, PortalPageChrome::bottomPadding(this));
    m_column->setSpacing(0);
    scroll->setWidget(content);

    m_column->addWidget(new HomeSectionHeading(u"مسابقات باشگاه"_s, u"round/sports_soccer"_s));
    auto *selector = PortalPageChrome::pageScroll(ScrollWay::Sideways);
    selector->setObjectName(u"sport-selector"_s);
    auto *row = new QWidget;
    row->setAutoFillBackground(false);
    auto *chips = new QHBoxLayout(row);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    // Holds the row at its natural size, so that a narrow window scrolls the chips instead of
    // squeezing them.
    chips->setSizeConstraint(QLayout::SetFixedSize);
    for (const Sport &sport : sports()) {
        auto *chip = new SportChip(sport, sport.key == m_sport);
        chip->setObjectName(sport.key);
        const QString key = sport.key;
        connect(chip, &QAbstractButton::clicked, this, [this, key] { selectSport(key); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    selector->setWidget(row);
    selector->setFixedHeight(row->sizeHint().height());
    dragSideways(selector);
    m_column->addSpacing(12);
    m_column->addWidget(selector);

    auto *statistics = new TonalButton(u"گلزنان، پاسورها و کارت‌ها"_s);
    statistics->setIconName(u"round/bar_chart"_s);
    statistics->setObjectName(u"season-statistics"_s);
    connect(statistics, &QAbstractButton::clicked, this, &SportsPage::openSeasonStatistics);
    m_statistics = statistics;
    m_column->addSpacing(12);
    m_column->addWidget(statistics);
    m_column->addSpacing(20);
    // The first section goes in before the stretch, which then keeps the content at the top of the
    // page.
    rebuildSection();
    m_column->addStretch(1);
}

std::optional<QDateTime> SportsPage::lastFetch(const QString &sport) const
{
    const auto found = m_lastFetch.constFind(sport);
    if (found == m_lastFetch.constEnd())
        return std::nullopt;
    return *found;
}

void SportsPage::selectSport(const QString &key)
{
    // Pressing the selected sport again loads nothing, but the chips are still set below, because
    // the press has already toggled that checkable button.
    if (key != m_sport) {
        // Must come before rebuildSection, which reads m_sport for the key, the loader and the
        // builder.
        m_sport = key;
        m_statistics->setVisible(m_sport == u"football"_s);
        rebuildSection();
    }
    // A press never toggles a chip by itself: the page's choice decides.
    for (QAbstractButton *chip : std::as_const(m_chips))
        static_cast<SportChip *>(chip)->setSelected(chip->objectName() == m_sport);
}

void SportsPage::refreshTables()
{
    const std::optional<QDateTime> last = lastFetch(m_sport);
    // The client's clock is preferred because load() records its times with the same one.
    const QDateTime now = m_client ? m_client->now() : QDateTime::currentDateTime();
    // An ordinary load starts the gap as well, not just a refresh. At 299 seconds the reader gets
    // the message; at 300 the refresh goes ahead.
    if (last && last->msecsTo(now) < qint64(refreshGapSeconds) * 1000) {
        if (SnackBarHost *host = SnackBarHost::find(this))
            host->showMessage(u"جدول تازه دریافت شده است؛ به‌روزرسانی دوباره پس از پنج دقیقه ممکن است."_s);
        return;
    }
    // Set before the rebuild, because the new section's loader is what picks it up.
    m_refreshPending = true;
    // The sport stays the same on a refresh, so without a new generation the section's key would
    // not change.
    m_loads.advance();
    rebuildSection();
}

void SportsPage::openSeasonStatistics()
{
    PageNavigator *navigator = PageNavigator::of(this);
    if (!navigator)
        return;
    navigator->push(SquadStatsPage::framed(m_client, 0), u"/season-statistics"_s);
}

// Static and given guarded pointers, because the page or the client may go while the read is
// suspended; the answer is returned either way.
QCoro::Task<QJsonValue> SportsPage::load(QPointer<SportsPage> page, QPointer<PortalClient> client, QString sport, bool refresh)
{
    const QJsonObject body{{u"sport"_s, sport}, {u"refresh"_s, refresh}};
    // If the read throws, the lines below are skipped: no time is recorded, and the failed attempt
    // does not hold back the next refresh.
    const QJsonValue data = co_await sportsRead(client, sports::endpoints::leagueTables, body);
    // Recorded for the sport that was asked, whatever is selected now.
    if (page && client)
        page->m_lastFetch.insert(sport, client->now());
    co_return data;
}

void SportsPage::rebuildSection()
{
    DataSection::Options<QJsonValue> options;
    const QPointer<SportsPage> self(this);
    const QPointer<PortalClient> client = m_client;
    options.loader = [self, client] {
        // The refresh is asked for once: a retry or a later load asks for the usual tables.
        const bool refresh = self && self->m_refreshPending;
        // Cleared before the request goes out, so a refresh that fails is not repeated as one.
        if (self)
            self->m_refreshPending = false;
        return load(self, client, self ? self->m_sport : QString(), refresh);
    };
    // Copied now, so the builder labels the data with the sport this section was made for.
    const QString sport = m_sport;
    // Without the page there is nothing to build from, but the section still gets a widget, an
    // empty one.
    options.builder = [self, sport](const QJsonValue &data) { return self ? self->build(sport, data) : new QWidget; };
    // Either part alone makes a new key: the sport when another is chosen, the generation when the
    // same one is refreshed.
    options.key = QVariantList{m_sport, m_loads.value()};
    auto *section = new DataSection(std::move(options));
    section->setObjectName(u"sports-section"_s);
    DataSection::place(m_column, m_section, section);
    m_section = section;
}

QWidget *SportsPage::build(const QString &sport, const QJsonValue &data)
{
    QList<QJsonObject> tables;
    // A missing or mistyped "tables" reads as an empty array in Qt, so a malformed answer ends in
    // the notice below rather than an error. Entries that are not objects are left out.
    for (const QJsonValue &table : data.toObject().value(u"tables"_s).toArray()) {
        if (table.isObject())
            tables.append(table.toObject());
    }
    if (tables.isEmpty()) {
        auto *notice = new PortalNotice(u"round/sports"_s, u"اطلاعاتی برای این رشته در دسترس نیست"_s,
                                        u"رشتهٔ دیگری را از بالای صفحه انتخاب کنید."_s);
        notice->setObjectName(u"sport-empty"_s);
        return notice;
    }
    const QPointer<SportsPage> self(this);
    return new CompetitionTables(m_client, sport, tables, [self] {
        if (self)
            self->refreshTables();
    });
}

} // namespace korvath
