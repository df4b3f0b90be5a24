#include "sports/match_center_content.h"

#include "core/kit/home_section_heading.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/screen_metrics.h"
#include "core/net/portal_client.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/sideways_strip.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/text/iso_date_time.h"
#include "core/text/display_text.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"
#include "sports/club_schedule_row.h"
#include "sports/fixture_record.h"
#include "sports/match_detail_summary.h"
#include "sports/player_vote_panel.h"
#include "sports/sports_export.h"
#include "sports/sports_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

RoundedSurface *centrePane(QVBoxLayout *&inside)
{
    // The lightly tinted pane of the centre's sections.
    auto *pane = new RoundedSurface(
        {.fill = [](const Theme &t) { return blendOver(t.colors.surface, t.colors.primary, t.dark ? 0.08 : 0.04); }});
    inside = new QVBoxLayout(pane);
    inside->setContentsMargins(16, 16, 16, 16);
    inside->setSpacing(10);
    return pane;
}

QWidget *centreDivider()
{
    auto *line = dividerRule();
    return line;
}

QString centreValue(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return u"—"_s;
    return persianDigits(jsonTextForm(value));
}

// One side of a statistic row: the value and, when given, a small second line.
QWidget *centreStatSide(const QJsonObject &row, const QString &side)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *value = sportsText(centreValue(row.value(side)), 18, QFont::Bold, [](const Theme &t) { return t.colors.primary; }, 1.4);
    value->setAlignment(Qt::AlignCenter);
    value->setObjectName(side + u"-value"_s);
    column->addWidget(value);
    const QString second = sportsText(row, {side + u"Name"_s}).trimmed();
    if (!second.isEmpty()) {
        auto *name = sportsText(second, 11, QFont::Normal, [](const Theme &t) { return t.colors.onSurfaceVariant; });
        name->setAlignment(Qt::AlignCenter);
        column->addWidget(name);
    }
    return box;
}

} // namespace

QStringList MatchCenterContent::notesOf(const QJsonObject &details)
{
    QStringList notes;
    for (const QJsonValue &item : details.value(u"insights"_s).toArray()) {
        const QString text = jsonTextForm(item);
        if (!text.trimmed().isEmpty())
            notes.append(text);
    }
    return notes;
}

QList<QJsonObject> MatchCenterContent::objectsOf(const QJsonValue &list)
{
    QList<QJsonObject> objects;
    for (const QJsonValue &item : list.toArray()) {
        if (item.isObject())
            objects.append(item.toObject());
    }
    return objects;
}

MatchCenterContent::MatchCenterContent(PortalClient *client, qint64 leagueId, QJsonObject details, int initialTab,
                                       bool standalone, QWidget *parent)
    : QWidget(parent), m_client(client), m_leagueId(leagueId), m_details(std::move(details)), m_tab(qBound(0, initialTab, 2)),
      m_standalone(standalone)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setSpacing(16);
    m_column->addWidget(new MatchDetailSummary(match(), m_details));
    if (m_standalone) {
        m_column->setContentsMargins(16, 16, 16, PortalPageChrome::bottomPadding(this));
        m_scroll = PortalPageChrome::pageScroll();
        m_scroll->setObjectName(u"match-centre-scroll"_s);
        m_scroll->setWidget(content);
        content->setAutoFillBackground(false);
        outer->addWidget(m_scroll);
        connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &MatchCenterContent::placePinnedHeader);
        m_scroll->viewport()->installEventFilter(this);
        content->installEventFilter(this);
    } else {
        m_column->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(content);
    }
    showTab();
}

QJsonObject MatchCenterContent::match() const
{
    return m_details.value(u"match"_s).toObject();
}

StatsTeamsHeader *MatchCenterContent::pinnedHeader() const
{
    return m_pinned;
}

bool MatchCenterContent::isHeaderPinned() const
{
    return m_pinned && !m_pinned->isHidden();
}

void MatchCenterContent::selectTab(int tab)
{
    m_tab = qBound(0, tab, 2);
    showTab();
}

QWidget *MatchCenterContent::buildTabBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(u"match-centre-tabs"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const QStringList labels{u"آمار بازی"_s, u"فرم و نتایج"_s, u"بازیکن برتر"_s};
    for (int i = 0; i < labels.size(); ++i) {
        KitButton *button = i == m_tab ? static_cast<KitButton *>(new FilledButton(labels.at(i)))
                                       : static_cast<KitButton *>(new TonalButton(labels.at(i)));
        button->setObjectName(u"match-centre-tab-%1"_s.arg(i));
        button->setCheckable(true);
        button->setChecked(i == m_tab);
        button->setMinimumHeight(48);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(button, &QAbstractButton::clicked, this, [this, i] { selectTab(i); });
        row->addWidget(button, 1);
    }
    return bar;
}

void MatchCenterContent::showTab()
{
    // The old bar's button may be in the middle of its click.
    for (QWidget *old : {m_tabBar.data(), m_body.data()}) {
        if (old) {
            old->hide();
            m_column->removeWidget(old);
            old->deleteLater();
        }
    }
    if (m_pinned) {
        m_pinned->deleteLater();
        m_pinned = nullptr;
    }
    m_statsGroup = nullptr;
    m_inlineHeader = nullptr;
    m_tabBar = buildTabBar();
    m_column->addWidget(m_tabBar);
    switch (m_tab) {
    case 0:
    case 1: {
        // The two tabs that can be kept as a picture.
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        column->addWidget(m_tab == 0 ? buildStatistics(true) : buildResults());
        column->addWidget(exportButton(), 0, Qt::AlignHCenter);
        m_body = body;
        break;
    }
    default:
        m_body = buildVote();
        break;
    }
    m_body->setObjectName(u"match-centre-tab-body"_s);
    m_column->addWidget(m_body);
    if (m_standalone && m_tab == 0 && m_inlineHeader) {
        // The copy that stays at the top of the view: a child of the viewport does not scroll.
        m_pinned = new StatsTeamsHeader(match(), m_scroll->viewport());
        m_pinned->setObjectName(u"stats-teams-header-pinned"_s);
        m_pinned->hide();
    }
    placePinnedHeader();
}

QWidget *MatchCenterContent::buildStatistics(bool withHeader)
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HomeSectionHeading(u"آمار بازی"_s, u"round/bar_chart"_s));

    auto *group = new QWidget;
    m_statsGroup = group;
    auto *groupColumn = new QVBoxLayout(group);
    groupColumn->setContentsMargins(0, 0, 0, 0);
    groupColumn->setSpacing(0);
    if (withHeader) {
        m_inlineHeader = new StatsTeamsHeader(match());
        groupColumn->addWidget(m_inlineHeader);
    }
    QVBoxLayout *inside = nullptr;
    auto *pane = centrePane(inside);
    pane->setObjectName(u"stats-pane"_s);
    QList<QJsonObject> rows = objectsOf(m_details.value(u"stats"_s));
    rows += objectsOf(m_details.value(u"prematchStats"_s));
    if (rows.isEmpty()) {
        inside->addWidget(new IconView(u"round/query_stats"_s, 32, [](const Theme &t) { return t.colors.onSurfaceVariant; }), 0,
                          Qt::AlignHCenter);
        auto *none = sportsText(u"آمار این مسابقه هنوز منتشر نشده است."_s, 13, QFont::Normal,
                                [](const Theme &t) { return t.colors.onSurfaceVariant; });
        none->setAlignment(Qt::AlignCenter);
        none->setObjectName(u"stats-empty"_s);
        inside->addWidget(none);
    }
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0)
            inside->addWidget(centreDivider());
        const QJsonObject &row = rows.at(i);
        auto *line = new QWidget;
        line->setObjectName(u"stat-row"_s);
        auto *cells = new QHBoxLayout(line);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(6);
        // Home first: on the right in the right-to-left row.
        cells->addWidget(centreStatSide(row, u"home"_s), 2);
        const QJsonValue titleValue = row.value(u"title"_s);
        auto *title = sportsText(titleValue.isUndefined() || titleValue.isNull() ? QString() : jsonTextForm(titleValue), 13,
                                 QFont::Medium, [](const Theme &t) { return t.colors.onSurface; });
        title->setAlignment(Qt::AlignCenter);
        title->setObjectName(u"stat-title"_s);
        cells->addWidget(title, 3);
        cells->addWidget(centreStatSide(row, u"away"_s), 2);
        inside->addWidget(line);
    }
    groupColumn->addWidget(pane);
    column->addWidget(group);
    if (QWidget *notes = buildNotes()) {
        column->addSpacing(16);
        column->addWidget(notes);
    }
    return section;
}

QWidget *MatchCenterContent::buildNotes()
{
    const QStringList notes = notesOf(m_details);
    if (notes.isEmpty())
        return nullptr;
    auto *section = new QWidget;
    section->setObjectName(u"stats-notes"_s);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HomeSectionHeading(u"نکته‌های آماری"_s, u"round/insights"_s));
    QVBoxLayout *inside = nullptr;
    auto *pane = centrePane(inside);
    for (int i = 0; i < notes.size(); ++i) {
        if (i > 0)
            inside->addWidget(centreDivider());
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *bullet = new RoundedSurface({.fill = [](const Theme &t) { return t.colors.primary; }, .radius = 3});
        bullet->setFixedSize(6, 6);
        row->addWidget(bullet, 0, Qt::AlignTop);
        // A number among the notes is shown in Persian digits like any other.
        auto *note = sportsText(shownDigits(notes.at(i)), 13, QFont::Normal, [](const Theme &t) { return t.colors.onSurface; }, 1.8);
        note->setObjectName(u"stat-note"_s);
        row->addWidget(note, 1);
        inside->addLayout(row);
    }
    column->addWidget(pane);
    return section;
}

QWidget *MatchCenterContent::resultSection(const QString &title, const QList<QJsonObject> &matches)
{
    auto *section = new QWidget;
    section->setObjectName(u"result-section"_s);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new HomeSectionHeading(title, u"round/history"_s));
    if (matches.isEmpty()) {
        QVBoxLayout *inside = nullptr;
        auto *pane = centrePane(inside);
        auto *none = sportsText(u"اطلاعاتی منتشر نشده است."_s, 13, QFont::Normal, [](const Theme &t) { return t.colors.onSurfaceVariant; });
        none->setAlignment(Qt::AlignCenter);
        inside->addWidget(none);
        column->addWidget(pane);
    }
    for (const QJsonObject &match : matches.mid(0, mostResults))
        column->addWidget(new ClubScheduleRow(match));
    column->addStretch(1);
    return section;
}

QWidget *MatchCenterContent::buildResults()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // The two teams' recent results side by side, dragged sideways.
    const int available = qMax(240, width() > 0 ? width() - (m_standalone ? 32 : 0) : 428);
    const int sectionWidth = qBound(240, int(std::floor(available * 0.9)), 400);
    auto *rail = PortalPageChrome::pageScroll(ScrollWay::Sideways);
    rail->setObjectName(u"recent-results-rail"_s);
    auto *pair = new QWidget;
    pair->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (const auto &[title, key] : {std::pair{u"نتایج اخیر میزبان"_s, u"homeRecent"_s}, std::pair{u"نتایج اخیر میهمان"_s, u"awayRecent"_s}}) {
        QWidget *section = resultSection(title, objectsOf(m_details.value(key)));
        section->setFixedWidth(sectionWidth);
        row->addWidget(section, 0, Qt::AlignTop);
    }
    pair->adjustSize();
    rail->setWidget(pair);
    rail->setFixedHeight(pair->sizeHint().height());
    dragSideways(rail);
    column->addWidget(rail);
    column->addWidget(resultSection(u"دیدارهای رودررو"_s, objectsOf(m_details.value(u"meetings"_s))));
    return body;
}

QWidget *MatchCenterContent::buildVote()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HomeSectionHeading(u"بازیکن برتر تاروان"_s, u"round/star"_s));
    QVBoxLayout *inside = nullptr;
    auto *pane = centrePane(inside);
    const QJsonObject current = match();
    const std::optional<qint64> matchId = jsonWholeNumber(current.value(u"id"_s));
    // Without a match id there is nothing to vote on: the panel then says no list is published.
    inside->addWidget(new PlayerVotePanel(m_client, m_leagueId, matchId.value_or(0),
                                          matchId ? objectsOf(m_details.value(u"players"_s)) : QList<QJsonObject>(),
                                          utcInstant(m_details.value(u"voteClosesUtc"_s)), true));
    column->addWidget(pane);
    return body;
}

QWidget *MatchCenterContent::exportButton()
{
    auto *button = new OutlinedButton(u"دریافت تصویر جزئیات"_s);
    button->setIconName(u"round/image"_s);
    button->setObjectName(u"match-centre-export"_s);
    connect(button, &QAbstractButton::clicked, this, &MatchCenterContent::exportTab);
    return button;
}

QString MatchCenterContent::exportFileName() const
{
    return u"korvath-match-"_s + jsonTextForm(match().value(u"id"_s)) + u'-' + QString::number(m_tab) + u".png"_s;
}

void MatchCenterContent::exportTab()
{
    if (m_tab > 1)
        return;
    const QJsonObject current = match();
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new MatchDetailSummary(current, m_details));
    column->addSpacing(20);
    if (m_tab == 0) {
        // The export's own copy; the page's pinned bar stays with the page.
        const QPointer<QWidget> group = m_statsGroup;
        const QPointer<StatsTeamsHeader> header = m_inlineHeader;
        column->addWidget(buildStatistics(false));
        m_statsGroup = group;
        m_inlineHeader = header;
    } else {
        // The three result lists one under the other, without the rail.
        column->addWidget(resultSection(u"نتایج اخیر میزبان"_s, objectsOf(m_details.value(u"homeRecent"_s))));
        column->addSpacing(16);
        column->addWidget(resultSection(u"نتایج اخیر میهمان"_s, objectsOf(m_details.value(u"awayRecent"_s))));
        column->addSpacing(16);
        column->addWidget(resultSection(u"دیدارهای رودررو"_s, objectsOf(m_details.value(u"meetings"_s))));
    }
    openSportsImage(this, view, exportFileName(),
                    sportsText(current, {u"home"_s}) + u" · "_s + sportsText(current, {u"away"_s}));
}

bool MatchCenterContent::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
        placePinnedHeader();
    return QWidget::eventFilter(watched, event);
}

void MatchCenterContent::placePinnedHeader()
{
    if (!m_pinned || !m_inlineHeader || !m_statsGroup || !m_scroll)
        return;
    // The bar stays at the top while its group is in view and leaves with the group's end.
    QWidget *content = m_scroll->widget();
    const int scrolled = m_scroll->verticalScrollBar()->value();
    const int headerTop = m_inlineHeader->mapTo(content, QPoint()).y();
    const int groupBottom = m_statsGroup->mapTo(content, QPoint(0, m_statsGroup->height())).y();
    const int height = m_inlineHeader->height();
    const bool pinned = scrolled > headerTop && groupBottom - scrolled > 0;
    if (!pinned) {
        m_pinned->hide();
        return;
    }
    const int y = qMin(0, groupBottom - scrolled - height);
    const QPoint at = m_inlineHeader->mapTo(content, QPoint()) - QPoint(0, headerTop);
    m_pinned->setGeometry(at.x(), y, m_inlineHeader->width(), height);
    m_pinned->show();
    m_pinned->raise();
}

} // namespace korvath
