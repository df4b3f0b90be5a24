/*
 * Builds the match summary card from two JSON objects, the match and its details, and a slim bar
 * with both teams. The constructor does the work once: it reads the texts, skips the band, status
 * or facts that have none, and keeps the competition, round and facts for the accessors. Static
 * helpers turn the match into score and status texts, and compactTeam() also supplies both ends of
 * StatsTeamsHeader. The parts painted here look up their colours at paint time, so a theme change
 * needs no more than a repaint.
 */
#include "sports/match_detail_summary.h"

#include "core/kit/accessibility.h"
#include "core/kit/icon_view.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"
#include "sports/club_team_name.h"
#include "sports/fixture_record.h"
#include "sports/sports_text.h"
#include "sports/team_emblem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Emblem above name, with the stretch at the bottom holding both at the top, so two teams stay
// level when one name takes more lines. The widget is returned without a parent; the layout it is
// added to takes ownership.
QWidget *summaryTeam(const QString &name, const QJsonValue &logo)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new TeamEmblem(name, logo, 60, 160, 48), 0, Qt::AlignHCenter);
    TextStyle style = currentTheme().bodyMedium;
    style.size = 14;
    style.weight = QFont::Bold;
    layout->addWidget(new ClubTeamName(name, std::nullopt, style, Qt::AlignCenter));
    layout->addStretch(1);
    return column;
}

// A text drawn smaller when it does not fit its width.
class SummaryFittedText : public QWidget
{
public:
    SummaryFittedText(QString text, const TextStyle &style) : m_text(std::move(text)), m_style(style)
    {
        // The height is that of the unscaled font. Painting can only shrink the text, so it fits
        // this height at any width.
        setMinimumHeight(int(std::ceil(QFontMetricsF(m_style.font()).height())));
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont font = m_style.font();
        const qreal natural = QFontMetricsF(font).horizontalAdvance(m_text);
        // Shrinks but never enlarges: a text 120 wide in a widget of 86 is drawn at about 0.72,
        // one of 60 at 1.
        const qreal scale = natural > width() && natural > 0 ? width() / natural : 1.0;
        // The origin moves to the centre before scaling, so the text shrinks around the middle and
        // stays centred.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(scale, scale);
        painter.setFont(font);
        painter.setPen(currentTheme().colors.primary);
        const QRectF box(-natural / 2 - 1, -height() / 2.0, natural + 2, height());
        // Left-to-right order is forced so that the home score, written last by scoreText(), lands
        // on the right, the side where the home team stands.
        painter.drawText(box, Qt::AlignCenter | Qt::TextForceLeftToRight, m_text);
    }

private:
    QString m_text;
    TextStyle m_style;
};

// The icon is aligned to the top to stay beside the first line when the text takes several. The
// label is separate from the text because the spoken form can carry a prefix, such as the word for
// stadium, that the icon conveys on screen.
QWidget *summaryFact(const QString &icon, const QString &text, const QString &label)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new IconView(icon, 18, [](const Theme &t) { return t.colors.onSurfaceVariant; }), 0, Qt::AlignTop);
    layout->addWidget(sportsText(text, 13, QFont::Normal, [](const Theme &t) { return t.colors.onSurface; }), 1);
    labelForScreenReaders(row, label);
    return row;
}

} // namespace

QString MatchDetailSummary::scoreText(const QJsonObject &match)
{
    const QJsonValue home = match.value(u"homeScore"_s);
    const QJsonValue away = match.value(u"awayScore"_s);
    // Both scores must be JSON numbers. A missing, null or string score on either side gives the
    // dash, while 0 is a number and is shown.
    if (!home.isDouble() || !away.isDouble())
        return u"—"_s;
    // Away comes first: home 2 and away 1 give "۱ : ۲".
    return persianDigits(jsonTextForm(away)) + u" : "_s + persianDigits(jsonTextForm(home));
}

// Applies the same number test as scoreText(), so the spoken and the drawn score are missing
// together. The order differs: here the home team comes first, and each score follows its team's
// name.
QString MatchDetailSummary::scoreLabel(const QJsonObject &match)
{
    const QJsonValue home = match.value(u"homeScore"_s);
    const QJsonValue away = match.value(u"awayScore"_s);
    if (!home.isDouble() || !away.isDouble())
        return u"نتیجه اعلام نشده"_s;
    return sportsText(match, {u"home"_s}) + u' ' + jsonTextForm(home) + u"، "_s + sportsText(match, {u"away"_s}) + u' '
        + jsonTextForm(away);
}

QString MatchDetailSummary::statusText(const QJsonObject &match)
{
    // The live flag wins over any status title. Without either the result can be empty, and the
    // constructor then adds no status line.
    if (sportsTrue(match.value(u"isLive"_s)))
        return u"زنده"_s;
    return sportsText(match, {u"statusTitle"_s});
}

QWidget *MatchDetailSummary::compactTeam(const QString &name, const QJsonValue &logo)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new TeamEmblem(name, logo, 30, 100, 26), 0, Qt::AlignHCenter);
    auto *text = sportsText(name, 12, QFont::Bold, [](const Theme &t) { return t.colors.onSurface; });
    text->setMaxLines(2);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    return column;
}

MatchDetailSummary::MatchDetailSummary(QJsonObject match, QJsonObject details, QWidget *parent) : QWidget(parent)
{
    auto *card = new RoundedSurface(outlinedLook(18));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    // No margin at the top or sides lets the band reach the card's edges; the band uses the same
    // radius of 18 as the card. The other sections set their own side margins.
    column->setContentsMargins(0, 0, 0, 14);
    column->setSpacing(12);

    // sportsText() is used in two forms: given an object and keys it returns a string, given a
    // text, size, weight and colour it builds the widget. The competition comes from the details,
    // the round from the match.
    m_competition = sportsText(details, {u"competition"_s});
    m_round = persianDigits(sportsText(match, {u"round"_s}));
    // One of the two texts is enough for the band. The other is then added as an empty block that
    // still takes its half of the row.
    if (!m_competition.isEmpty() || !m_round.isEmpty()) {
        auto *band = new RoundedSurface({.fill = [](const Theme &t) { return t.colors.primaryContainer; }, .radius = 18});
        band->setObjectName(u"summary-band"_s);
        auto *row = new QHBoxLayout(band);
        row->setContentsMargins(16, 10, 16, 10);
        auto *competition = sportsText(m_competition, 13, QFont::Bold, [](const Theme &t) { return t.colors.onPrimaryContainer; });
        row->addWidget(competition, 1);
        auto *round = sportsText(m_round, 12, QFont::Normal, [](const Theme &t) { return t.colors.onPrimaryContainer; });
        round->setAlignment(Qt::AlignTrailing);
        row->addWidget(round, 1);
        column->addWidget(band);
    }

    // Home first: it stands on the right in the right-to-left row.
    auto *sides = new QHBoxLayout;
    sides->setContentsMargins(14, 4, 14, 0);
    sides->setSpacing(6);
    // Both teams have stretch 1 around a score block of fixed width, which keeps the score in the
    // middle whatever the length of the names.
    sides->addWidget(summaryTeam(sportsText(match, {u"home"_s}), match.value(u"homeLogo"_s)), 1);
    auto *scoreBlock = new QWidget;
    scoreBlock->setFixedWidth(86);
    auto *scoreColumn = new QVBoxLayout(scoreBlock);
    scoreColumn->setContentsMargins(0, 8, 0, 0);
    scoreColumn->setSpacing(4);
    TextStyle scoreStyle = currentTheme().headlineSmall;
    scoreStyle.size = 26;
    scoreStyle.weight = QFont::Bold;
    auto *score = new SummaryFittedText(scoreText(match), scoreStyle);
    score->setObjectName(u"summary-score"_s);
    // The score is painted by hand, so screen readers get its text from this label.
    labelForScreenReaders(score, scoreLabel(match));
    scoreColumn->addWidget(score);
    const QString status = statusText(match);
    if (!status.isEmpty()) {
        const bool live = sportsTrue(match.value(u"isLive"_s));
        auto *statusBlock = sportsText(status, 12, live ? QFont::Bold : QFont::Normal,
                                        live ? ThemeColor([](const Theme &t) { return t.colors.error; })
                                             : ThemeColor([](const Theme &t) { return t.colors.onSurfaceVariant; }));
        statusBlock->setObjectName(u"summary-status"_s);
        statusBlock->setAlignment(Qt::AlignCenter);
        scoreColumn->addWidget(statusBlock);
    }
    scoreColumn->addStretch(1);
    sides->addWidget(scoreBlock);
    sides->addWidget(summaryTeam(sportsText(match, {u"away"_s}), match.value(u"awayLogo"_s)), 1);
    column->addLayout(sides);

    auto *divider = dividerRule();
    column->addWidget(divider);

    auto *facts = new QVBoxLayout;
    facts->setContentsMargins(16, 0, 16, 0);
    facts->setSpacing(8);
    const QString date = sportsText(match, {u"date"_s});
    // The time is shown only as an addition to the date: a match with a time but no date gets no
    // line here.
    if (!date.isEmpty()) {
        QString text = persianDateValue(date);
        const QString time = sportsText(match, {u"time"_s}).trimmed();
        if (!time.isEmpty())
            text += u"  ·  "_s + persianDigits(time);
        facts->addWidget(summaryFact(u"outlined/calendar_month"_s, text, text));
        // m_facts receives the same string that was given to summaryFact() as its spoken label,
        // here and for the two facts below. Keep each pair equal, as facts() promises what screen
        // readers hear.
        m_facts.append(text);
    }
    // Trimming comes before the test, so a stadium of blanks alone counts as missing; the referee
    // is treated the same way.
    const QString stadium = sportsText(details, {u"stadium"_s}).trimmed();
    if (!stadium.isEmpty()) {
        facts->addWidget(summaryFact(u"round/stadium"_s, stadium, u"ورزشگاه: "_s + stadium));
        m_facts.append(u"ورزشگاه: "_s + stadium);
    }
    const QString referee = sportsText(details, {u"referee"_s}).trimmed();
    if (!referee.isEmpty()) {
        facts->addWidget(summaryFact(u"round/sports"_s, referee, u"داور: "_s + referee));
        m_facts.append(u"داور: "_s + referee);
    }
    column->addLayout(facts);
}

int StatsTeamsHeader::heightFor(qreal textScale)
{
    // Rounded up to whole pixels: a scale of 1 gives 67.4, so 68, and a scale of 2 gives 70.8, so
    // 71.
    return int(std::ceil(64 + 3.4 * textScale));
}

StatsTeamsHeader::StatsTeamsHeader(const QJsonObject &match, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"stats-teams-header"_s);
    setFixedHeight(heightFor(textScaleOf(this)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(0);
    row->addWidget(MatchDetailSummary::compactTeam(sportsText(match, {u"home"_s}), match.value(u"homeLogo"_s)), 2);
    row->addStretch(3);
    row->addWidget(MatchDetailSummary::compactTeam(sportsText(match, {u"away"_s}), match.value(u"awayLogo"_s)), 2);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void StatsTeamsHeader::paintEvent(QPaintEvent *)
{
    const Theme &theme = currentTheme();
    QPainter painter(this);
    painter.fillRect(rect(), blendOver(theme.pageBackground, theme.colors.primary, 0.08));
    // The divider covers the lowest pixel row inside the fixed height, so it is drawn after the
    // tint, which fills the whole bar.
    painter.fillRect(QRect(0, height() - 1, width(), 1), theme.divider);
}

} // namespace korvath
