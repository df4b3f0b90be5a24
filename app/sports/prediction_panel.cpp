/*
 * Draws the card in which a reader predicts one match's result, above it the shares of all
 * predictions, and runs the two requests behind it. State lives in a few members (checking, voted,
 * chosen option, saving, error); each change to them ends in rebuild(), which asks view() which
 * box applies and swaps it in. checkVote() must finish without an error before save() will send
 * anything, and a failed save leads back to checkVote(). Both are coroutines that may outlive the
 * panel or the match they began for, so after each wait they compare the load generation before
 * touching the state.
 */
#include "sports/prediction_panel.h"

#include "core/kit/busy_button_label.h"
#include "core/kit/data_section.h"
#include "core/kit/focus.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/request_state.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/core_endpoints.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/state/clock.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"
#include "sports/fixture_record.h"
#include "sports/sports_endpoints.h"
#include "sports/sports_requests.h"
#include "sports/sports_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// A 5-pixel bar with rounded ends, filled to a fraction from the reading start.
class PredictionBar : public QWidget
{
public:
    // The colour is kept as a function of the theme and resolved while painting, so a theme change
    // needs no more than a repaint.
    PredictionBar(double fraction, ThemeColor color) : m_fraction(fraction), m_color(std::move(color))
    {
        setFixedHeight(5);
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }
    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.colors.surfaceContainerHighest);
        painter.drawRoundedRect(QRectF(rect()), 2.5, 2.5);
        // The track is already drawn here, so a share of 0 shows as an empty bar without a sliver
        // of rounded fill.
        if (m_fraction <= 0)
            return;
        // The filled part is measured from the reading start: at a width of 200 and a fraction of
        // 0.25 it is 50 long and begins at x = 0 left to right, but at x = 150 right to left.
        const qreal length = width() * m_fraction;
        painter.setBrush(m_color(theme));
        painter.drawRoundedRect(QRectF(isRightToLeft() ? width() - length : 0, 0, length, height()), 2.5, 2.5);
    }

private:
    double m_fraction;
    ThemeColor m_color;
};

ThemeColor predictionAccent(int option)
{
    switch (option) {
    case 1:
        return [](const Theme &t) { return t.colors.primary; };
    case 2:
        return [](const Theme &t) { return t.colors.onSurfaceVariant; };
    default:
        return [](const Theme &t) { return t.colors.secondary; };
    }
}

// Turns a share from the server into 0 to 100 for both the text and the bar, so the two can't
// disagree on bad input. A missing value, null, a number sent as text or a non-finite number
// counts as 0; 120 becomes 100 and -5 becomes 0.
double predictionPercent(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return 0;
    return std::clamp(value.toDouble(), 0.0, 100.0);
}

} // namespace

QString PredictionPanel::closedError()
{
    return u"مهلت پیش‌بینی پایان یافته است."_s;
}

// Only a missing or null "predictionMatchId" falls back to "fixtureId"; a 0 or an empty text is
// kept as it is.
QString PredictionPanel::matchIdOf(const QJsonObject &fixture)
{
    const QJsonValue prediction = fixture.value(u"predictionMatchId"_s);
    if (!prediction.isUndefined() && !prediction.isNull())
        return jsonTextForm(prediction);
    return jsonTextForm(fixture.value(u"fixtureId"_s));
}

// The keys are the numbers sent to the server as the prediction, and QMap keeps them sorted, which
// gives choice() its row order. The labels are read from the fixture at each call, so they follow
// setFixture().
QMap<int, QString> PredictionPanel::options() const
{
    return {{1, u"برد "_s + jsonTextForm(m_fixture.value(u"homeTeam"_s))},
            {2, u"مساوی"_s},
            {3, u"برد "_s + jsonTextForm(m_fixture.value(u"awayTeam"_s))}};
}

// For 45.5 this gives 46 with Persian digits, while barFraction() keeps the unrounded 0.455.
QString PredictionPanel::percentText(const QJsonValue &value)
{
    return persianDigits(QString::number(qint64(std::round(predictionPercent(value))))) + u"٪"_s;
}

double PredictionPanel::barFraction(const QJsonValue &value)
{
    return predictionPercent(value) / 100.0;
}

PredictionPanel::PredictionPanel(PortalClient *client, QJsonObject fixture, QWidget *parent)
    : QWidget(parent), m_client(client), m_fixture(std::move(fixture))
{
    m_hints = new FocusHints(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new RoundedSurface(outlinedLook(18));
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *badge = new RoundedSurface({.fill = [](const Theme &t) { return t.colors.primaryContainer; }, .radius = 12});
    badge->setFixedSize(44, 44);
    auto *badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new IconView(u"round/sports_soccer"_s, 24, [](const Theme &t) { return t.colors.onPrimaryContainer; }),
                           0, Qt::AlignCenter);
    header->addWidget(badge, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(sportsText(u"پیش‌بینی نتیجه"_s, 18, QFont::Bold, [](const Theme &t) { return t.colors.onSurface; }));
    titles->addWidget(sportsText(u"انتخاب هواداران برای این مسابقه"_s, 11, QFont::Normal,
                                     [](const Theme &t) { return t.colors.onSurfaceVariant; }));
    header->addLayout(titles, 1);
    column->addLayout(header);

    m_distributionSlot = new QVBoxLayout;
    m_distributionSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_distributionSlot);
    auto *divider = dividerRule();
    column->addWidget(divider);
    m_stateSlot = new QVBoxLayout;
    m_stateSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_stateSlot);

    // Both slots and m_hints must exist by now, because rebuild() uses them without a null check.
    // m_checking starts as true, so the first box is the waiting one.
    rebuild();
    checkVote();
}

DataSection *PredictionPanel::distributionSection() const
{
    return m_distribution;
}

void PredictionPanel::setFixture(const QJsonObject &fixture)
{
    // Compared before m_fixture is overwritten. The JSON values themselves are compared, so a
    // change of type counts as another match too: the number 5 and the text "5" differ.
    const bool otherMatch = fixture.value(u"predictionMatchId"_s) != m_fixture.value(u"predictionMatchId"_s)
        || fixture.value(u"fixtureId"_s) != m_fixture.value(u"fixtureId"_s);
    m_fixture = fixture;
    // For the same match a rebuild is enough: the labels or the kickoff may have changed, but the
    // recorded vote and the reader's current pick stay valid.
    if (otherMatch)
        checkVote();
    else
        rebuild();
}

// False when the fixture has no readable kickoff, so a match without a time is closed to
// predictions. The comparison is strict: at the very instant of kickoff it is closed as well.
bool PredictionPanel::beforeKickoff() const
{
    const std::optional<QDateTime> kickoff = fixtureKickoff(m_fixture);
    return kickoff && *kickoff > Clock::current().now();
}

// The order of the tests decides. Voted comes before Closed, so a reader who has predicted still
// sees the pick after kickoff. The clock is read only when this is called: a choice already on
// screen stays there past kickoff until the next rebuild, which is why save() tests the time
// itself.
PredictionPanel::View PredictionPanel::view() const
{
    if (m_checking)
        return View::Checking;
    if (m_error && !m_saving)
        return View::Failed;
    if (m_voted)
        return View::Voted;
    if (!beforeKickoff())
        return View::Closed;
    return View::Choice;
}

QCoro::Task<> PredictionPanel::checkVote()
{
    const QPointer<PredictionPanel> self(this);
    // A new generation outdates a check or a save still under way; their results are then dropped
    // by the isCurrent() tests.
    const int generation = m_loads.start();
    m_checking = true;
    // The old vote, pick and error go before the request, so nothing of a former match shows while
    // the answer is awaited.
    m_voted = false;
    m_prediction.reset();
    m_error.reset();
    rebuild();
    try {
        const QueryItems query{{u"MatchId"_s, id()}};
        const QJsonValue answer = co_await m_loads.within(
            generation, [&] { return sportsRead(m_client, core::endpoints::myPrediction, std::nullopt, query); });
        // The panel may have been destroyed during the wait, so self is tested first; m_loads is a
        // member and can't be read without it. An outdated run leaves without clearing m_checking,
        // since that flag now belongs to the newer check.
        if (!self || !m_loads.isCurrent(generation))
            co_return;
        const std::optional<qint64> number = sportsTruncated(answer);
        // Having a number at all means a vote was recorded, whatever the number is; no number
        // means the reader may still choose.
        m_voted = number.has_value();
        // Clamped to the range of int before the cast, so an oversized number can't wrap round to
        // one of the valid options.
        if (number)
            m_prediction = int(qBound(qint64(std::numeric_limits<int>::min()), *number, qint64(std::numeric_limits<int>::max())));
    } catch (const PortalFailure &failure) {
        if (!self || !m_loads.isCurrent(generation))
            co_return;
        m_error = failure.userMessage();
    } catch (...) {
        if (!self || !m_loads.isCurrent(generation))
            co_return;
        m_error = RequestState::generalFailureText();
    }
    // Reached after an answer and after a failure alike, but only by the current check.
    m_checking = false;
    rebuild();
}

// Unknown options are ignored, and so is any pick during a save, so the marked row stays the one
// being sent.
void PredictionPanel::choose(int option)
{
    if (m_saving || !options().contains(option))
        return;
    m_prediction = option;
    rebuild();
}

QCoro::Task<> PredictionPanel::save()
{
    // An error blocks sending until checkVote() clears it. That keeps a prediction whose outcome
    // is unknown from being sent twice.
    if (!m_prediction || m_saving || m_voted || m_checking || m_error)
        co_return;
    const QPointer<PredictionPanel> self(this);
    const QPointer<PortalClient> client = m_client;
    // Kept only for comparison and never dereferenced: if the client is destroyed during a wait,
    // m_client turns null and no longer equals it.
    PortalClient *const rememberedClient = m_client.data();
    // Reads the running generation without starting a new one, so a save doesn't outdate anything,
    // but a check begun meanwhile outdates the save.
    const int generation = m_loads.value();
    // Match and option are copied now, because setFixture() may replace the fixture while the
    // challenge is fetched.
    const QString matchId = id();
    const int chosen = *m_prediction;
    m_saving = true;
    m_error.reset();
    rebuild();
    std::optional<QString> error;
    bool recorded = false;
    try {
        // Thrown inside the try so that local refusals take the same path as server failures and
        // m_saving is reset in one place below.
        if (!beforeKickoff())
            throw PortalFailure(closedError());
        if (!client)
            throw PortalFailure(RequestState::generalFailureText());
        const QJsonValue token = co_await client->submit(core::endpoints::proofChallenge, QJsonObject());
        // The prediction must not go out for a match the reader has left. When the panel is gone
        // the throw also stops the sending; the catch touches only locals, and the self test after
        // it ends the run.
        if (!self || m_client.data() != rememberedClient || !client || !m_loads.isCurrent(generation) || id() != matchId)
            throw PortalFailure(u"مسابقه تغییر کرده است؛ وضعیت پیش‌بینی را دوباره بررسی کنید."_s);
        // Fetching the challenge takes time, and the kickoff may have passed meanwhile.
        if (!beforeKickoff())
            throw PortalFailure(closedError());
        // The challenge goes back exactly as it came: predictions carry no proof of work.
        const QJsonObject body{{u"matchId"_s, matchId}, {u"prediction"_s, chosen}, {u"altchaToken"_s, token}};
        co_await client->submit(core::endpoints::prediction, body);
        recorded = true;
    } catch (const PortalFailure &failure) {
        error = failure.userMessage();
    } catch (...) {
        error = RequestState::generalFailureText();
    }
    if (!self)
        co_return;
    // A vote recorded for a former match must not mark the present one as voted.
    const bool current = m_client.data() == rememberedClient && m_loads.isCurrent(generation) && id() == matchId;
    if (recorded && current)
        m_voted = true;
    // An outdated save keeps its error to itself; otherwise it would put the newer check into the
    // failed view.
    if (error && m_loads.isCurrent(generation))
        m_error = error;
    // Cleared even when the save is outdated, or the rows and the button would stay disabled for
    // the new match.
    m_saving = false;
    rebuild();
}

void PredictionPanel::rebuildDistribution()
{
    // The vote is part of the key, so the shares are loaded afresh once the reader's own
    // prediction counts: match 77 goes from "77-false" to "77-true". Other rebuilds, such as
    // picking a row, find the same key and keep the loaded section.
    const QString key = id() + u'-' + (m_voted ? u"true"_s : u"false"_s);
    if (m_distribution && key == m_distributionKey)
        return;
    m_distributionKey = key;
    DataSection::Options<QJsonValue> options;
    const QPointer<PortalClient> client = m_client;
    const QString matchId = id();
    // Captures a guarded client and a copy of the id rather than the panel, so the loader doesn't
    // depend on the panel's lifetime or on a later fixture.
    options.loader = [client, matchId] {
        return sportsRead(client, sports::endpoints::predictionDistribution, std::nullopt, QueryItems{{u"MatchId"_s, matchId}});
    };
    const QPointer<PredictionPanel> self(this);
    options.builder = [self](const QJsonValue &stats) {
        return distribution(stats, self ? self->options() : QMap<int, QString>());
    };
    options.key = key;
    auto *section = new DataSection(std::move(options));
    section->setObjectName(u"prediction-distribution"_s);
    if (m_distribution) {
        // Deletion waits for the event loop; hiding at once keeps the old and the new section from
        // showing together until then.
        m_distribution->hide();
        m_distribution->deleteLater();
    }
    m_distributionSlot->addWidget(section);
    m_distribution = section;
}

QWidget *PredictionPanel::distribution(const QJsonValue &stats, const QMap<int, QString> &labels)
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    if (!stats.isObject()) {
        auto *none = sportsText(u"آمار پیش‌بینی در دسترس نیست."_s, 12, QFont::Normal,
                                    [](const Theme &t) { return t.colors.onSurfaceVariant; });
        none->setObjectName(u"prediction-stats-missing"_s);
        column->addWidget(none);
        return view;
    }
    const QJsonObject record = stats.toObject();
    // In the order of the option numbers: option 1 reads index 0, the home win. A key absent from
    // the reply shows as 0 percent with an empty bar.
    const QStringList keys{u"homeWinPercent"_s, u"drawPercent"_s, u"awayWinPercent"_s};
    for (int option = 1; option <= 3; ++option) {
        const QJsonValue value = record.value(keys.at(option - 1));
        auto *entry = new QWidget;
        entry->setObjectName(u"prediction-share-%1"_s.arg(option));
        auto *lines = new QVBoxLayout(entry);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(6);
        auto *row = new QHBoxLayout;
        row->addWidget(sportsText(labels.value(option), 13, QFont::Normal, [](const Theme &t) { return t.colors.onSurface; }), 1);
        auto *percent = sportsText(percentText(value), 18, QFont::Bold, predictionAccent(option), 1.3);
        percent->setObjectName(u"prediction-percent"_s);
        // Keeps the digits and the percent sign in a fixed order inside the right-to-left row.
        percent->setTextDirection(Qt::LeftToRight);
        row->addWidget(percent, 0);
        lines->addLayout(row);
        auto *bar = new PredictionBar(barFraction(value), predictionAccent(option));
        bar->setObjectName(u"prediction-bar"_s);
        bar->setProperty("fraction", barFraction(value));
        bar->setAccessibleName(labels.value(option));
        lines->addWidget(bar);
        column->addWidget(entry);
    }
    const QJsonValue total = record.value(u"totalPredictions"_s);
    // Without a numeric total the line is left out, while a total of 0 invites the reader to be
    // the first.
    if (total.isDouble()) {
        const QString text = total.toDouble() == 0 ? u"هنوز پیش‌بینی ثبت نشده؛ شما اولین نفر باشید."_s
                                                   : persianDigits(jsonTextForm(total)) + u" پیش‌بینی ثبت‌شده"_s;
        auto *count = sportsText(text, 11, QFont::Normal, [](const Theme &t) { return t.colors.onSurfaceVariant; });
        count->setObjectName(u"prediction-total"_s);
        column->addWidget(count);
    }
    return view;
}

// Builds the box shared by the failed, voted and closed views. The failed flag switches fill and
// ink together so that they stay a matching pair; an action, when given, becomes a child of the
// box through its layout and is deleted with it.
QWidget *PredictionPanel::status(const QString &text, const QString &icon, const QString &title, bool failed, QWidget *action)
{
    auto *box = new RoundedSurface({.fill = failed ? ThemeColor([](const Theme &t) { return t.colors.errorContainer; })
                                                    : ThemeColor([](const Theme &t) { return t.colors.primaryContainer; }),
                                  .radius = 12});
    const ThemeColor ink = failed ? ThemeColor([](const Theme &t) { return t.colors.onErrorContainer; })
                                  : ThemeColor([](const Theme &t) { return t.colors.onPrimaryContainer; });
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new IconView(icon, 22, ink), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleBlock = sportsText(title, 14, QFont::Bold, ink);
    titleBlock->setObjectName(u"status-title"_s);
    texts->addWidget(titleBlock);
    auto *textBlock = sportsText(text, 12, QFont::Normal, ink, 1.8);
    textBlock->setObjectName(u"status-text"_s);
    texts->addWidget(textBlock);
    row->addLayout(texts, 1);
    column->addLayout(row);
    if (action) {
        column->addSpacing(12);
        column->addWidget(action, 0, Qt::AlignLeading);
    }
    return box;
}

QWidget *PredictionPanel::choice()
{
    auto *view = new QWidget;
    view->setObjectName(u"prediction-choice"_s);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(sportsText(u"نتیجهٔ دلخواهتان را انتخاب کنید"_s, 13, QFont::Bold, [](const Theme &t) { return t.colors.onSurface; }));
    const QMap<int, QString> labels = options();
    for (auto it = labels.constBegin(); it != labels.constEnd(); ++it) {
        const int option = it.key();
        // The mark comes from m_prediction, not from the button's own toggle. Clicking the chosen
        // row again would uncheck it, but choose() rebuilds the rows and it appears checked again.
        const bool chosen = m_prediction == option;
        auto *row = new KitButton(ButtonVariant::Outlined, it.value());
        row->setObjectName(u"prediction-option-%1"_s.arg(option));
        row->setIconName(chosen ? u"round/check_circle"_s : u"round/radio_button_unchecked"_s);
        row->setCheckable(true);
        row->setChecked(chosen);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->setMinimumHeight(48);
        row->setEnabled(!m_saving);
        if (chosen)
            row->setForegroundColor([](const Theme &t) { return t.colors.primary; });
        connect(row, &QAbstractButton::clicked, this, [this, option] { choose(option); });
        column->addWidget(row);
    }
    auto *send = new FilledButton(u"ثبت پیش‌بینی"_s);
    send->setObjectName(u"prediction-send"_s);
    if (m_saving)
        send->setContent(new BusyButtonLabel(u"در حال ثبت…"_s));
    send->setEnabled(m_prediction.has_value() && !m_saving);
    connect(send, &QAbstractButton::clicked, this, [this] { save(); });
    column->addWidget(send);
    auto *note = sportsText(u"هر نصب، یک پیش‌بینی برای این مسابقه"_s, 11, QFont::Normal,
                                [](const Theme &t) { return t.colors.onSurfaceVariant; });
    note->setAlignment(Qt::AlignCenter);
    column->addWidget(note);
    return view;
}

// Replaces the state box as a whole after each change, instead of updating its parts. The
// distribution is handled apart, so a swap of the box doesn't reload the shares.
void PredictionPanel::rebuild()
{
    rebuildDistribution();
    QWidget *next = nullptr;
    // Where the focus of the view swapped out goes when the new one has nothing of its kind.
    QWidget *counterpart = nullptr;
    switch (view()) {
    case View::Checking:
        next = new LoadingFeedback(u"در حال بررسی پیش‌بینی قبلی شما…"_s);
        next->setObjectName(u"prediction-checking"_s);
        break;
    case View::Failed: {
        auto *again = new OutlinedButton(u"بررسی دوبارهٔ وضعیت رأی"_s);
        again->setIconName(u"round/refresh"_s);
        again->setObjectName(u"prediction-recheck"_s);
        connect(again, &QAbstractButton::clicked, this, [this] { checkVote(); });
        next = status(m_error.value_or(QString()), u"round/cloud_off"_s, u"وضعیت رأی شما دریافت نشد"_s, true, again);
        next->setObjectName(u"prediction-failed"_s);
        counterpart = again;
        break;
    }
    case View::Voted:
        next = status(u"انتخاب شما: "_s + options().value(m_prediction.value_or(0)), u"round/check_circle"_s,
                      u"پیش‌بینی شما ثبت شد."_s);
        next->setObjectName(u"prediction-voted"_s);
        // The confirmation holds no control: it takes the focus itself, ringed like its box.
        setFocusMarkShape(next, 12);
        counterpart = next;
        break;
    case View::Closed:
        next = status(u"ثبت رأی جدید برای این مسابقه بسته شده است."_s, u"round/lock_clock"_s, u"مهلت پیش‌بینی پایان یافت"_s);
        next->setObjectName(u"prediction-closed"_s);
        break;
    case View::Choice:
        next = choice();
        break;
    }
    if (m_state) {
        // Has to come before hide(), because Qt moves the focus away from a widget that is being
        // hidden.
        m_hints->letGo(m_state);
        // A button of the old view may be in the middle of its click.
        m_state->hide();
        m_stateSlot->removeWidget(m_state);
        m_state->deleteLater();
    }
    m_stateSlot->addWidget(next);
    m_state = next;
    // While the vote is checked or sent its controls wait disabled: the focus waits with them.
    if (m_checking || m_saving)
        m_hints->awaitContent();
    else
        m_hints->settle(counterpart);
}

} // namespace korvath
