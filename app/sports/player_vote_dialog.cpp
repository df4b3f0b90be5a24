/*
 * Builds a modal frame around the vote panel of one match and sizes it to its window. The
 * constructor stacks a title band over a scrolling body; the body's DataSection runs
 * loadInvitedMatch() and hands the match details to a PlayerVotePanel, which receives the caller's
 * onVoted. fitToWindow() then measures the band and the body separately, so both are kept as
 * members.
 */
#include "sports/player_vote_dialog.h"

#include "core/kit/data_section.h"
#include "core/kit/focused_control.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/request_state.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/vesk_surface.h"
#include "core/net/portal_failure.h"
#include "core/text/iso_date_time.h"
#include "core/text/json_values.h"
#include "sports/fixture_record.h"
#include "sports/match_center_content.h"
#include "sports/player_vote_panel.h"
#include "sports/sports_endpoints.h"
#include "sports/sports_requests.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The parameters are taken by value because a coroutine keeps its own copies of them across the
// wait; references could dangle by then. An answer that is not an object is thrown as a failure,
// so the builder below receives an object in each case.
QCoro::Task<QJsonObject> loadInvitedMatch(QPointer<PortalClient> client, QJsonObject body)
{
    const QJsonValue answer = co_await sportsRead(client, sports::endpoints::clubMatch, body);
    if (!answer.isObject())
        throw PortalFailure(RequestState::generalFailureText());
    co_return answer.toObject();
}

} // namespace

QString PlayerVoteDialog::title()
{
    return u"ستارهٔ بازی از نگاه شما"_s;
}

PlayerVoteDialog::PlayerVoteDialog(PortalClient *client, QJsonObject invitation, std::function<void()> onVoted, QWidget *parent)
    : ShapedDialog(28, Corners::All, parent), m_invitation(std::move(invitation))
{
    setWindowTitle(title());
    setAccessibleName(title());
    setObjectName(u"player-vote-dialog"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The size is the window's business (fitToWindow), not the content's alone.
    column->setSizeConstraint(QLayout::SetNoConstraint);

    // The title band on the brand surface.
    auto *band = new QWidget;
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(16, 12, 8, 12);
    bandRow->setSpacing(10);
    bandRow->addWidget(new IconView(u"round/star"_s, 24, fixedColor(Qt::white)));
    auto *heading = new TextBlock(title());
    TextStyle headingStyle = currentTheme().titleMedium;
    headingStyle.size = 17;
    headingStyle.weight = QFont::Bold;
    heading->setTextStyle(headingStyle);
    heading->setColor(QColor(Qt::white));
    bandRow->addWidget(heading, 1);
    auto *close = new IconButton(u"round/close"_s, u"بستن"_s);
    close->setObjectName(u"vote-dialog-close"_s);
    close->setIconColor(fixedColor(Qt::white));
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    bandRow->addWidget(close);
    // Kept for fitToWindow(), which needs the band's height apart from the list's.
    m_band = new VeskSurface(band, false);
    // The dialog opens at its first player, not at its close.
    markTitleBar(m_band);
    column->addWidget(m_band);

    m_body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(m_body);
    // The scroll area already stands listInset from the sides, so that part is taken off here: 18
    // - 6 = 12 inside plus 6 outside gives the full bodyMargin of 18.
    bodyColumn->setContentsMargins(bodyMargin - listInset, 16, bodyMargin - listInset, 0);
    bodyColumn->setSpacing(10);
    const QString teams = sportsText(m_invitation, {u"home"_s}) + u" — "_s + sportsText(m_invitation, {u"away"_s});
    auto *teamLine = new TextBlock(teams);
    TextStyle teamStyle = currentTheme().bodyLarge;
    teamStyle.weight = QFont::Bold;
    teamLine->setTextStyle(teamStyle);
    teamLine->setObjectName(u"vote-dialog-teams"_s);
    bodyColumn->addWidget(teamLine);
    bodyColumn->addWidget(new TextBlock(u"آمار نهایی آماده است؛ بهترین بازیکن تاروان را انتخاب کنید."_s));

    // The ids are read once and used for both the request and the panel, so the details loaded and
    // the vote sent concern the same match. An id that is not a whole number becomes 0.
    const qint64 leagueId = jsonWholeNumber(m_invitation.value(u"leagueId"_s)).value_or(0);
    const qint64 matchId = jsonWholeNumber(m_invitation.value(u"matchId"_s)).value_or(0);
    const QPointer<PortalClient> guard(client);
    const QJsonObject request{{u"leagueId"_s, leagueId}, {u"matchId"_s, matchId}};
    DataSection::Options<QJsonObject> options;
    options.loader = [guard, request] { return loadInvitedMatch(guard, request); };
    // Captures by value, since the section calls this after the constructor has returned and its
    // locals are gone. The true argument hides the panel's own heading, which the title band
    // already replaces.
    options.builder = [guard, leagueId, matchId, onVoted](const QJsonObject &details) -> QWidget * {
        return new PlayerVotePanel(guard, leagueId, matchId, MatchCenterContent::objectsOf(details.value(u"players"_s)),
                                   utcInstant(details.value(u"voteClosesUtc"_s)), true, onVoted);
    };
    // The options are moved in, so they must be complete before this line.
    m_section = new DataSection(std::move(options));
    m_section->setObjectName(u"vote-dialog-section"_s);
    bodyColumn->addWidget(m_section);
    bodyColumn->addStretch(1);

    // The list scrolls in a view that ends inside the rounded outline, clear of the bottom edge:
    // a card cut by the view's edge reads as scrolled, not as drawn past the dialog.
    m_scroll = PortalPageChrome::pageScroll();
    // Makes the scroll area's size hint follow its content instead of a fixed default.
    m_scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_scroll->setWidget(m_body);
    fitAlongWith(m_scroll);
    auto *listRow = new QVBoxLayout;
    listRow->setContentsMargins(listInset, 0, listInset, bottomInset);
    listRow->addWidget(m_scroll);
    column->addLayout(listRow, 1);
}

// The width is settled first because wrapped text decides its height from it. With 800 of room the
// dialog is 480 wide and the body is measured at 480 - 12 = 468. A band of 60 and a body of 300
// then ask for 60 + 360 + 18 = 438, the body being raised to listHeightAtLeast; a body of 700 asks
// for 778.
void PlayerVoteDialog::fitToWindow()
{
    ensurePolished();
    const int width = qMin(contentWidth, roomInWindow().width());
    // As tall as the band and the whole list ask, up to the window's room: a scroll area alone
    // would ask for no more than a few hundred pixels whatever its content.
    const int bodyWidth = width - 2 * listInset;
    // Polishing applies style and font, which the measurements below depend on; the body is
    // polished by itself because it may not have been shown yet.
    m_body->ensurePolished();
    // heightForWidth() gives a usable height only for widgets that support it, so the others fall
    // back to their size hint.
    const int body = m_body->hasHeightForWidth() ? m_body->heightForWidth(bodyWidth) : m_body->sizeHint().height();
    const int band = m_band->hasHeightForWidth() ? m_band->heightForWidth(width) : m_band->sizeHint().height();
    fitCentred(QSize(width, band + qMax(body, listHeightAtLeast) + bottomInset));
}

void PlayerVoteDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintGround(painter, currentTheme().colors.surface, currentTheme().colors.outlineVariant);
}

} // namespace korvath
