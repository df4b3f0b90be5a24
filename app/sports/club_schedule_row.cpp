/*
 * Builds the card of one match and lets it act as a button when it has an action. The constructor
 * first derives the texts from the match record, then lays out the round and status, the teams and
 * score, the date and the logistics; the getters return those stored texts. The background, the
 * pressed tint and the divider are drawn in paintEvent(). Mouse and keyboard activation both end
 * in tap().
 */
#include "sports/club_schedule_row.h"

#include "core/kit/accessibility.h"
#include "core/kit/icon_view.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"
#include "sports/club_team_name.h"
#include "sports/fixture_record.h"
#include "sports/match_logistics.h"
#include "sports/team_emblem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

TextBlock *scheduleText(const QString &text, qreal size, QFont::Weight weight, ThemeColor color)
{
    auto *block = new TextBlock(text);
    TextStyle style = currentTheme().bodySmall;
    style.size = size;
    style.weight = weight;
    style.lineHeight = 1.5;
    block->setTextStyle(style);
    block->setColor(std::move(color));
    return block;
}

} // namespace

// The stretch at the end takes the spare height, so both emblems stay level when one name wraps to
// more lines than the other. No club flag is passed, so ClubTeamName decides from the name.
QWidget *ClubScheduleRow::team(const QString &name, const QJsonValue &logo)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new TeamEmblem(name, logo, 30, 100, 28), 0, Qt::AlignHCenter);
    TextStyle style = currentTheme().bodySmall;
    style.size = 12;
    style.weight = QFont::Bold;
    style.lineHeight = 1.7;
    layout->addWidget(new ClubTeamName(name, std::nullopt, style, Qt::AlignCenter));
    layout->addStretch(1);
    return column;
}

ClubScheduleRow::ClubScheduleRow(QJsonObject match, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_match(std::move(match)), m_onTap(std::move(onTap))
{
    // The record is read from the member because the parameter has already been moved from.
    const QJsonObject &record = m_match;
    m_round = persianDigits(sportsText(record, {u"round"_s}));
    m_live = sportsTrue(record.value(u"isLive"_s));
    // A live match shows the live label even when the record has a status title of its own.
    m_status = m_live ? u"زنده"_s : sportsText(record, {u"statusTitle"_s});
    const QString dateSource = sportsText(record, {u"date"_s});
    m_date = dateSource.isEmpty() ? u"زمان اعلام نشده"_s : persianDateValue(dateSource);
    const QJsonValue homeScore = record.value(u"homeScore"_s);
    const QJsonValue awayScore = record.value(u"awayScore"_s);
    // Both values must be JSON numbers. A score of 0 counts, but one missing or null side turns
    // the whole score into a dash.
    const bool scored = homeScore.isDouble() && awayScore.isDouble();
    // The away score is written first: home 2 and away 1 give "۱ : ۲". The label below is laid out
    // left to right to match.
    m_score = scored ? persianDigits(jsonTextForm(awayScore)) + u" : "_s + persianDigits(jsonTextForm(homeScore)) : u"—"_s;
    const QString home = sportsText(record, {u"home"_s});
    const QString away = sportsText(record, {u"away"_s});

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->addWidget(scheduleText(m_round, 12, QFont::Medium, [](const Theme &t) { return t.colors.onSurfaceVariant; }), 1);
    TextBlock *status = m_live ? scheduleText(m_status, 11, QFont::Bold, [](const Theme &t) { return t.colors.error; })
                               : scheduleText(m_status, 11, QFont::Normal, [](const Theme &t) { return t.colors.onSurfaceVariant; });
    status->setObjectName(u"schedule-status"_s);
    top->addWidget(status, 0);
    column->addLayout(top);

    // Home first: on the right in the right-to-left layout.
    auto *teams = new QHBoxLayout;
    teams->setSpacing(8);
    teams->addWidget(team(home, record.value(u"homeLogo"_s)), 1);
    auto *score = new QLabel(m_score);
    score->setObjectName(u"schedule-score"_s);
    score->setTextFormat(Qt::PlainText);
    score->setFont(TextStyle{22, QFont::Bold, 1.3}.font());
    score->setAlignment(Qt::AlignCenter);
    // "away : home" read left to right puts each number on its team's side.
    score->setLayoutDirection(Qt::LeftToRight);
    // The isolate characters U+2066 and U+2069 keep the right-to-left surroundings from swapping
    // the two numbers. They go only into the label, so scoreText() returns the text without them.
    score->setText(scored ? u"\u2066"_s + m_score + u"\u2069"_s : m_score);
    // A plain QLabel keeps the palette it was given, so the colour is set now and again on each
    // theme change. The label is the connection's context, which ends the connection when the
    // label is destroyed.
    auto colourScore = [score] {
        QPalette palette = score->palette();
        palette.setColor(QPalette::WindowText, currentTheme().colors.primary);
        score->setPalette(palette);
    };
    colourScore();
    connect(&ThemeController::instance(), &ThemeController::themeChanged, score, colourScore);
    // The spoken form names each team beside its own score, home first, so it does not depend on
    // the visual order: home 2 and away 1 are read as the home name and 2, then the away name and
    // 1.
    labelForScreenReaders(score, scored ? home + u' ' + jsonTextForm(homeScore) + u"، "_s + away + u' ' + jsonTextForm(awayScore)
                                        : u"نتیجه اعلام نشده"_s);
    m_scoreView = score;
    teams->addWidget(score, 0, Qt::AlignVCenter);
    teams->addWidget(team(away, record.value(u"awayLogo"_s)), 1);
    column->addLayout(teams);

    // The frame only reserves one pixel of height in the layout. It has no frame shape, and
    // paintEvent() finds it by its object name to fill its geometry, so the two names must stay
    // equal.
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setObjectName(u"schedule-divider"_s);
    column->addWidget(line);

    auto *dateRow = new QHBoxLayout;
    dateRow->setSpacing(6);
    dateRow->addWidget(new IconView(u"round/calendar_month"_s, 16, [](const Theme &t) { return t.colors.onSurfaceVariant; }));
    auto *date = scheduleText(m_date, 12, QFont::Normal, [](const Theme &t) { return t.colors.onSurface; });
    date->setObjectName(u"schedule-date"_s);
    dateRow->addWidget(date, 1);
    if (m_onTap) {
        auto *chevron = new IconView(u"round/chevron_left"_s, 20, [](const Theme &t) { return t.colors.primary; });
        chevron->setObjectName(u"schedule-chevron"_s);
        dateRow->addWidget(chevron);
    }
    column->addLayout(dateRow);
    column->addWidget(new MatchLogistics(record));

    // The cursor, the keyboard stop and the button role are set only with an action, so a plain
    // row is neither focusable through them nor announced as a button.
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        makeKeyboardPressable(this, [this] { tap(); }, KeyboardStop{Qt::StrongFocus, 16});
        setAccessibleRole(this, QAccessible::Button);
    }
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

QString ClubScheduleRow::scoreLabel() const
{
    return m_scoreView->accessibleName();
}

// The call runs on a local copy: if the action destroys this row, m_onTap goes with it, while the
// copy lives until the call returns. Nothing here or in mouseReleaseEvent() may use the row's
// members after the action has run.
void ClubScheduleRow::tap()
{
    if (!m_onTap)
        return;
    // The action may open a page that replaces this one.
    const std::function<void()> action = m_onTap;
    action();
}

void ClubScheduleRow::paintEvent(QPaintEvent *)
{
    const Theme &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = theme.colors.surfaceContainerLowest;
    if (m_pressed)
        fill = blendOver(fill, theme.colors.primary, 0.08);
    paintRoundedBox(painter, QRectF(rect()), 16, fill, theme.colors.outlineVariant, 1);
    // The divider above the date line.
    if (QWidget *line = findChild<QWidget *>(u"schedule-divider"_s))
        painter.fillRect(line->geometry(), theme.divider);
}

// Accepting the press makes Qt send the matching release to this row even if the pointer has left
// it. Other buttons, and rows without an action, go to the base class.
void ClubScheduleRow::mousePressEvent(QMouseEvent *event)
{
    if (m_onTap && event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ClubScheduleRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The pressed state is cleared before tap() because the row may not outlive the action. A
    // release outside the row removes the tint without running anything, which lets the user
    // cancel a press.
    if (m_pressed && event->button() == Qt::LeftButton) {
        m_pressed = false;
        update();
        if (rect().contains(event->position().toPoint()))
            tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace korvath
