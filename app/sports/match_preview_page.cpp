/*
 * Loads the preview of the next match and turns the reply into a page. The constructor sets up a
 * DataSection with a loader, which makes the request under a time limit, and a builder, which
 * hands the reply to content(). There, an unusable reply becomes a single notice; otherwise the
 * sections are stacked from the fixture card down to the news, and those whose data is absent are
 * mostly left out. Both callbacks hold guarded pointers, as the page or the client may be gone
 * when they run.
 */
#include "sports/match_preview_page.h"

#include "core/kit/data_section.h"
#include "core/kit/home_article_tile.h"
#include "core/kit/home_section_heading.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/news_article.h"
#include "core/net/portal_client.h"
#include "core/state/clock.h"
#include "core/state/pending_result.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"
#include "sports/fixture_card.h"
#include "sports/fixture_record.h"
#include "sports/match_center_content.h"
#include "sports/prediction_panel.h"
#include "sports/sports_endpoints.h"
#include "sports/sports_requests.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The client is taken by value, so it lives in the coroutine's frame. The lambda can therefore
// refer to it until the awaited read has ended.
QCoro::Task<QJsonValue> loadMatchPreview(QPointer<PortalClient> client)
{
    co_return co_await withinLimit([&] { return sportsRead(client, sports::endpoints::nextMatchPreview); },
                                   std::chrono::milliseconds(MatchPreviewPage::loadLimitMs));
}

// One row of the comparison: home value, label, away value in three equal columns, over a
// line in the primary colour at 18 %.
class PreviewComparisonRow : public QWidget
{
public:
    PreviewComparisonRow(const QString &home, const QString &label, const QString &away)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 8, 0, 8);
        // One helper for both kinds of cell: the label in the middle is bold at 12, the values at
        // the sides are medium at 14.
        auto cell = [](const QString &text, bool bold) {
            auto *block = new TextBlock(text);
            TextStyle style = currentTheme().bodyMedium;
            style.size = bold ? 12 : 14;
            style.weight = bold ? QFont::Bold : QFont::Medium;
            block->setTextStyle(style);
            block->setAlignment(Qt::AlignCenter);
            return block;
        };
        // Home first: on the right in the right-to-left row.
        row->addWidget(cell(home, false), 1);
        row->addWidget(cell(label, true), 1);
        row->addWidget(cell(away, false), 1);
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor line = currentTheme().colors.primary;
        line.setAlphaF(0.18f);
        painter.fillRect(QRect(0, height() - 1, width(), 1), line);
    }
};

std::optional<QJsonObject> previewTeamRow(const QJsonArray &teams, const QJsonValue &id)
{
    // A missing id has to stop here: two undefined JSON values compare equal, so it would
    // otherwise match the first team that has no id either.
    if (id.isUndefined() || id.isNull())
        return std::nullopt;
    for (const QJsonValue &team : teams) {
        // The comparison includes the JSON type, so the number 5 does not match the string "5".
        // The first matching team wins.
        if (team.isObject() && team.toObject().value(u"id"_s) == id)
            return team.toObject();
    }
    return std::nullopt;
}

} // namespace

// Pairs of a key in a team's table row and the label shown for it. The order of the list is the
// order of the rows on the page.
const QList<QPair<QString, QString>> &MatchPreviewPage::comparisonRows()
{
    static const QList<QPair<QString, QString>> rows{
        {u"rank"_s, u"رتبه"_s},     {u"played"_s, u"بازی"_s},       {u"points"_s, u"امتیاز"_s},
        {u"wins"_s, u"برد"_s},      {u"draws"_s, u"مساوی"_s},       {u"losses"_s, u"باخت"_s},
        {u"goalsFor"_s, u"گل زده"_s}, {u"goalsAgainst"_s, u"گل خورده"_s}, {u"goalDifference"_s, u"تفاضل گل"_s},
    };
    return rows;
}

QString MatchPreviewPage::comparedValue(const QJsonValue &value)
{
    // A missing key arrives as undefined and gets the dash, as null does; a value of 0 is shown as
    // a digit.
    if (value.isUndefined() || value.isNull())
        return u"—"_s;
    return persianDigits(jsonTextForm(value));
}

MatchPreviewPage::MatchPreviewPage(PortalClient *client, QWidget *parent) : QWidget(parent), m_client(client)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, PortalPageChrome::bottomPadding(this));
    column->setSpacing(0);
    DataSection::Options<QJsonValue> options;
    const QPointer<PortalClient> guard(client);
    options.loader = [guard] { return loadMatchPreview(guard); };
    const QPointer<MatchPreviewPage> self(this);
    // The builder must return a widget in any case, so an empty one stands in when the page is
    // gone.
    options.builder = [self](const QJsonValue &reply) { return self ? self->content(reply) : new QWidget; };
    m_section = new DataSection(std::move(options));
    m_section->setObjectName(u"match-preview-section"_s);
    column->addWidget(m_section);
    column->addStretch(1);

    auto *scroll = PortalPageChrome::pageScroll();
    scroll->setWidget(body);
    // Has to follow setWidget(), because QScrollArea turns on background filling for the widget it
    // receives.
    body->setAutoFillBackground(false);
    PortalPageChrome::pageFrame(this, u"پیش‌بازی تاروان"_s, scroll);
}

// The tests run from the most general failure to the most specific, and the first that applies
// decides the notice. An outage is tested before availability, so a reply that reports both shows
// the outage.
QWidget *MatchPreviewPage::content(const QJsonValue &reply)
{
    if (!reply.isObject()) {
        auto *notice = new PortalNotice(u"round/sports_soccer"_s, u"پیش‌بازی اکنون در دسترس نیست"_s);
        notice->setObjectName(u"preview-missing"_s);
        return notice;
    }
    const QJsonObject preview = reply.toObject();
    if (sportsTrue(preview.value(u"providerUnavailable"_s))) {
        auto *notice = new PortalNotice(u"round/cloud_off"_s, u"منبع اطلاعات مسابقه در دسترس نیست"_s, u"کمی بعد دوباره صفحه را باز کنید."_s);
        notice->setObjectName(u"preview-provider-down"_s);
        return notice;
    }
    if (!sportsTrue(preview.value(u"available"_s)) || !preview.value(u"fixture"_s).isObject()) {
        auto *notice = new PortalNotice(u"round/event"_s, u"هنوز مسابقهٔ بعدی با زمان مشخص اعلام نشده است"_s);
        notice->setObjectName(u"preview-no-match"_s);
        return notice;
    }

    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QJsonObject fixture = preview.value(u"fixture"_s).toObject();
    // The card's clock function copies this guarded pointer, not the page. Once the client is
    // gone, the card falls back to the application clock.
    const QPointer<PortalClient> client = m_client;
    column->addWidget(new FixtureCard(fixture, [client] { return client ? client->now() : Clock::current().localNow(); }, false));
    column->addWidget(new HomeSectionHeading(u"پیش از سوت شروع"_s, u"round/insights"_s));
    // Missing statistics do not end the page: the notice is added and the remaining sections
    // follow as far as their data allows.
    if (sportsTrue(preview.value(u"statisticsUnavailable"_s))) {
        auto *notice = new PortalNotice(u"round/info"_s, u"بخشی از آمار پیش‌بازی هنوز منتشر نشده است"_s);
        notice->setObjectName(u"preview-statistics-missing"_s);
        column->addWidget(notice);
        column->addSpacing(12);
    }
    // A missing list or one of another type converts to an empty array, so no paragraph is added.
    for (const QJsonValue &note : preview.value(u"notes"_s).toArray()) {
        auto *paragraph = new TextBlock(jsonTextForm(note));
        TextStyle style = currentTheme().bodyMedium;
        style.lineHeight = 1.9;
        paragraph->setTextStyle(style);
        paragraph->setObjectName(u"preview-note"_s);
        column->addWidget(paragraph);
        column->addSpacing(12);
    }

    // These conversions give empty values for missing parts. The ids are then undefined,
    // previewTeamRow() finds nothing and the comparison is left out without further checks.
    const QJsonObject details = preview.value(u"details"_s).toObject();
    const QJsonObject match = details.value(u"match"_s).toObject();
    const QJsonArray teams = preview.value(u"table"_s).toObject().value(u"teams"_s).toArray();
    const std::optional<QJsonObject> home = previewTeamRow(teams, match.value(u"homeId"_s));
    const std::optional<QJsonObject> away = previewTeamRow(teams, match.value(u"awayId"_s));
    // Both teams must be in the table; with one found, there is nothing to set beside it.
    if (home && away) {
        auto *comparison = new QWidget;
        comparison->setObjectName(u"preview-comparison"_s);
        auto *rows = new QVBoxLayout(comparison);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        rows->addWidget(new HomeSectionHeading(u"مقایسهٔ دو تیم"_s, u"round/compare_arrows"_s));
        for (const auto &[key, label] : comparisonRows())
            rows->addWidget(new PreviewComparisonRow(comparedValue(home->value(key)), label, comparedValue(away->value(key))));
        column->addWidget(comparison);
    }

    // The raw value is tested because details is already an object by now, even when the reply had
    // none.
    if (preview.value(u"details"_s).isObject()) {
        const QJsonValue league = fixture.value(u"leagueId"_s);
        // A missing or null league id, and one that sportsTruncated() cannot turn into a number,
        // all end up as 6.
        const qint64 leagueId = league.isUndefined() || league.isNull() ? 6 : sportsTruncated(league).value_or(6);
        column->addSpacing(16);
        column->addWidget(new MatchCenterContent(m_client, leagueId, details, 0, false));
    }

    const std::optional<QDateTime> kickoff = fixtureKickoff(fixture);
    // Checked once, while the page is being built: the panel is added if a kickoff time is known
    // and still lies ahead. A kickoff at this very moment is already too late.
    if (kickoff && *kickoff > Clock::current().now()) {
        column->addSpacing(16);
        column->addWidget(new PredictionPanel(m_client, fixture));
    }

    column->addWidget(new HomeSectionHeading(u"آخرین اخبار وسک"_s, u"round/newspaper"_s));
    for (const QJsonValue &item : preview.value(u"latestNews"_s).toArray()) {
        // Entries that are not objects or have no whole-number id are skipped before a tile is
        // attempted.
        if (!item.isObject() || !jsonWholeNumber(item.toObject().value(u"id"_s)))
            continue;
        QJsonObject post = item.toObject();
        // The date is copied to the key publishDate before the post goes to NewsArticle. If
        // published is missing, inserting the undefined value removes any publishDate the post
        // already had.
        post.insert(u"publishDate"_s, post.value(u"published"_s));
        // The try block stands inside the loop, so a refused post costs its own tile and the
        // following ones are still added.
        try {
            column->addWidget(new HomeArticleTile(m_client, NewsArticle::fromJson(post), false));
        } catch (const std::exception &) {
            // A post the record reader refuses is left out.
        }
    }
    return view;
}

} // namespace korvath
