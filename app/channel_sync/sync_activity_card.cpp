/*
 * Turns the JSON of the latest operation into a card widget, choosing one of three builders by its
 * kind and then wording and colours by its state. The builders run once per card; afterwards
 * moveActivityTime() changes only the time, finding the widgets by the object names the builders
 * gave them. Those names tie the two halves together and have to be changed in both places. The
 * same JSON has to be passed to both calls, since the state and the received count are read from
 * it again.
 */
#include "channel_sync/sync_activity_card.h"

#include "channel_sync/sync_screen.h"
#include "channel_sync/transfer_counts.h"
#include "core/kit/accessibility.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/sync_error.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

// Waiting for the device counts as running for the members and compact cards.
bool activeState(const QString &state)
{
    return state == u"Running"_s || state == u"AwaitingDevice"_s;
}

// A missing, null or non-text code reads as empty. The members and transfer cards then leave out
// their error line.
QString codeText(const QJsonObject &latest)
{
    const QJsonValue code = latest.value(u"errorCode"_s);
    return code.isString() ? code.toString() : QString();
}

// The finishing time is used only if it parses as an ISO date; null or malformed text falls back
// to the start. A running operation with no finishedAt is therefore timed from startedAt, which is
// passed on unchecked.
QJsonValue finishedOrStarted(const QJsonObject &latest)
{
    const QJsonValue finished = latest.value(u"finishedAt"_s);
    return finished.isString() && QDateTime::fromString(finished.toString(), Qt::ISODateWithMs).isValid()
               ? finished
               : latest.value(u"startedAt"_s);
}

// The style is a value taken from the theme at the time of the call, while the colour is handed
// over as a function of the theme.
TextBlock *activityText(const QString &text, const TextStyle &style, ThemeColor color)
{
    auto *block = new TextBlock(text);
    block->setTextStyle(style);
    block->setColor(std::move(color));
    return block;
}

// Transfers are defined by exclusion: a kind that is absent, not text or not one of these three
// gets the transfer card, so a new kind with a card of its own has to be listed here as well as in
// syncActivityCard().
bool transferKind(const QJsonObject &latest)
{
    const QString kind = latest.value(u"kind"_s).toString();
    return kind != u"telegram-members"_s && kind != u"queue-refresh"_s && kind != u"post-publish"_s;
}

// The line of the card that the clock moves: the time of the operation, and for a transfer the
// messages it received.
QString activityWhen(const QJsonObject &latest, const QDateTime &clock)
{
    const QString time = SyncScreen::relativeTime(finishedOrStarted(latest), clock);
    if (!transferKind(latest))
        return time;
    // An empty text form is shown as zero, so the sentence never lacks its number. A received
    // value of 12 gives the relative time, the separator dot and then 12 in the digits of
    // persianDigits().
    const QString received = jsonTextForm(latest.value(u"received"_s));
    return time + u" · "_s + persianDigits(received.isEmpty() ? u"0"_s : received) + u" پیام دریافت شد"_s;
}

// That line, named so that the clock finds it.
TextBlock *whenText(const QJsonObject &latest, const QDateTime &clock)
{
    auto *block = activityText(activityWhen(latest, clock), currentTheme().bodySmall,
                               [](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    // moveActivityTime() searches for this very name; without it the line would keep the time at
    // which the card was built.
    block->setObjectName(u"sync-activity-when"_s);
    return block;
}

// A state that is not listed here, an empty one included, reads as still in progress. The wording
// lives in one function because moveActivityTime() has to rebuild the same announcement that
// transferCard() made.
QString transferTitle(const QString &state)
{
    if (state == u"Succeeded"_s)
        return u"همگام‌سازی انجام شد"_s;
    if (state == u"Failed"_s || state == u"Interrupted"_s || state == u"Incomplete"_s)
        return u"همگام‌سازی کامل نشد"_s;
    return u"در حال همگام‌سازی"_s;
}

// Here a state that is neither success nor active counts as a failure, unlike in transferTitle(),
// where an unknown state counts as in progress.
QWidget *membersCard(const QJsonObject &latest, const QDateTime &clock)
{
    const QString state = latest.value(u"state"_s).toString();
    auto *card = new RoundedSurface(outlinedLook(16, [](const Theme &theme) { return theme.colors.surfaceContainerLow; }));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    QString title;
    ThemeColor tone = [](const Theme &theme) { return theme.colors.onSurface; };
    if (state == u"Succeeded"_s) {
        // Success can carry a code: figures already recorded today are a good outcome with a
        // different title. That is why the error line at the end of the card is limited to states
        // other than success.
        title = codeText(latest) == u"METRICS_ALREADY_CAPTURED"_s ? u"آمار امروز قبلاً ثبت شده است"_s : u"آمار تلگرام ثبت شد"_s;
        tone = [](const Theme &theme) { return syncSuccessColor(theme.dark); };
    } else if (activeState(state)) {
        title = u"در حال ثبت آمار تلگرام…"_s;
        tone = [](const Theme &theme) { return theme.colors.primary; };
    } else {
        title = u"ثبت آمار تلگرام کامل نشد"_s;
        tone = [](const Theme &theme) { return syncFailureColor(theme.dark); };
    }
    TextStyle titleStyle = currentTheme().titleMedium;
    titleStyle.weight = QFont::Bold;
    column->addWidget(activityText(title, titleStyle, tone));
    const QJsonValue members = latest.value(u"memberCount"_s);
    // The large figure needs both success and a JSON number; a count that is missing or sent as
    // text leaves the line out instead of showing a zero.
    if (state == u"Succeeded"_s && members.isDouble()) {
        TextStyle large = currentTheme().headlineMedium;
        large.weight = QFont::Bold;
        column->addWidget(activityText(persianDigits(jsonTextForm(members)) + u" عضو"_s, large,
                                       [](const Theme &theme) { return theme.colors.primary; }));
    }
    column->addWidget(whenText(latest, clock));
    if (state != u"Succeeded"_s && !codeText(latest).isEmpty())
        column->addWidget(activityText(message(codeText(latest)), currentTheme().bodyMedium,
                                       [](const Theme &theme) { return syncFailureColor(theme.dark); }));
    return card;
}

// Serves exactly two kinds. syncActivityCard() sends only queue refreshes and post publishing
// here, so in the texts below "not a queue refresh" means publishing.
QWidget *compactCard(const QJsonObject &latest, const QDateTime &clock)
{
    const QString kind = latest.value(u"kind"_s).toString();
    const QString state = latest.value(u"state"_s).toString();
    auto *card = new RoundedSurface(outlinedLook(16, [](const Theme &theme) { return theme.colors.surfaceContainerLow; }));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    TextStyle titleStyle = currentTheme().titleMedium;
    titleStyle.weight = QFont::Bold;
    const QString title = kind == u"queue-refresh"_s ? u"دریافت فهرست پیام‌ها"_s : u"انتشار خبر در پیام‌رسان‌ها"_s;
    column->addWidget(activityText(title, titleStyle, [](const Theme &theme) { return theme.colors.onSurface; }));
    QString line;
    ThemeColor tone;
    if (activeState(state)) {
        line = u"عملیات در حال انجام است؛ برنامه را باز نگه دارید."_s;
        tone = [](const Theme &theme) { return theme.colors.onSurfaceVariant; };
    } else if (state == u"Succeeded"_s) {
        line = kind == u"queue-refresh"_s ? u"فهرست به‌روز شد؛ برای ارسال، پیام‌ها را انتخاب کنید."_s
                                           : u"ارسال خبر به مقصدهای انتخاب‌شده تأیید شد."_s;
        tone = [](const Theme &theme) { return syncSuccessColor(theme.dark); };
    } else {
        // Any remaining state is treated as failed, and the line comes from the error code. With
        // no usable code, message() is given an empty string.
        line = message(codeText(latest));
        tone = [](const Theme &theme) { return theme.colors.error; };
    }
    column->addWidget(activityText(line, currentTheme().bodyMedium, tone));
    column->addWidget(whenText(latest, clock));
    // The announcement leaves out the time, so moveActivityTime() has nothing to renew in it: this
    // card has no "sync-activity-head" and only its visible time line moves.
    makeLiveRegion(card, title + u". "_s + line);
    return card;
}

QWidget *transferCard(const QJsonObject &latest, const QDateTime &clock)
{
    const QString state = latest.value(u"state"_s).toString();
    const bool succeeded = state == u"Succeeded"_s;
    // These three states have to match those in transferTitle(), or the title would contradict the
    // icon and colours. Whatever is neither succeeded nor failed is drawn as in progress.
    const bool failed = state == u"Failed"_s || state == u"Interrupted"_s || state == u"Incomplete"_s;
    // Each lambda has a type of its own, so they are wrapped in ThemeColor to give the conditional
    // operator one common type.
    ThemeColor tone = succeeded ? ThemeColor([](const Theme &theme) { return syncSuccessColor(theme.dark); })
                      : failed  ? ThemeColor([](const Theme &theme) { return syncFailureColor(theme.dark); })
                                : ThemeColor([](const Theme &theme) { return theme.colors.primary; });
    auto *card = failed ? new RoundedSurface({.fill = [](const Theme &theme) { return syncFailureBackground(theme.dark); },
                                             .outline =
                                                 [](const Theme &theme) {
                                                     QColor border = syncFailureColor(theme.dark);
                                                     border.setAlphaF(0.4);
                                                     return border;
                                                 }})
                        : new RoundedSurface(outlinedLook(16, [](const Theme &theme) { return theme.colors.surfaceContainerLow; }));
    // The name depends on the outcome, so a search for the card by name has to consider both.
    card->setObjectName(failed ? u"sync-activity-failure"_s : u"sync-activity"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);

    // The head is a widget of its own so that the live region covers just the title and time, and
    // not the counters or the tracking id. moveActivityTime() finds it by name and renews its
    // text.
    auto *head = new QWidget;
    auto *row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    head->setObjectName(u"sync-activity-head"_s);
    const QString title = transferTitle(state);
    row->addWidget(new IconView(succeeded ? u"round/check_circle"_s : failed ? u"round/error"_s : u"round/sync"_s, 26, tone),
                   0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    TextStyle titleStyle = currentTheme().titleMedium;
    titleStyle.weight = QFont::Bold;
    texts->addWidget(activityText(title, titleStyle, tone));
    texts->addWidget(whenText(latest, clock));
    row->addLayout(texts, 1);
    makeLiveRegion(head, title + u". "_s + activityWhen(latest, clock));
    column->addWidget(head);

    auto *counters = new QHBoxLayout;
    counters->setSpacing(8);
    // Used only to pick the colour of the failed counter; a value that is no count is treated as
    // zero there, though the counter itself shows a dash for it.
    const std::optional<qint64> failedCount = transferCount(latest.value(u"failed"_s));
    // Adds a tinted box with a figure above its label. The row is captured by reference, which
    // holds because the calls are made below in this function.
    auto counter = [&counters](const QString &label, const QJsonValue &value, ThemeColor color) {
        auto *box = new RoundedSurface({.fill =
                                            [color](const Theme &theme) {
                                                QColor tint = color(theme);
                                                tint.setAlphaF(0.10);
                                                return tint;
                                            },
                                        .radius = 12});
        box->setObjectName(u"sync-stat-"_s + label);
        auto *cell = new QVBoxLayout(box);
        cell->setContentsMargins(8, 8, 8, 8);
        // None given is none counted; a number that is no count is told as not known.
        const std::optional<qint64> count = value.isUndefined() || value.isNull() ? 0 : transferCount(value);
        // A missing or null "pending" gives the digit for zero, while a value that transferCount()
        // rejects gives the dash.
        const QString number = count ? persianDigits(QString::number(*count)) : u"—"_s;
        TextStyle large = currentTheme().headlineSmall;
        large.weight = QFont::Bold;
        auto *figure = activityText(number, large, color);
        figure->setAlignment(Qt::AlignCenter);
        auto *caption = activityText(label, currentTheme().labelMedium, [](const Theme &theme) { return theme.colors.onSurfaceVariant; });
        caption->setAlignment(Qt::AlignCenter);
        cell->addWidget(figure);
        cell->addWidget(caption);
        counters->addWidget(box, 1);
    };
    // The order of the calls is the order in the row, and the equal stretch gives the three boxes
    // the same share of the width.
    counter(u"منتقل‌شده"_s, latest.value(u"delivered"_s), [](const Theme &theme) { return syncSuccessColor(theme.dark); });
    counter(u"ناموفق"_s, latest.value(u"failed"_s),
            failedCount.value_or(0) > 0 ? ThemeColor([](const Theme &theme) { return theme.colors.error; })
                                        : ThemeColor([](const Theme &theme) { return theme.colors.onSurface; }));
    counter(u"در انتظار"_s, latest.value(u"pending"_s), [](const Theme &theme) { return theme.colors.primary; });
    column->addLayout(counters);

    // Shown in whatever state the transfer is, so a successful or running one with a code gets its
    // message too, in the card's own tone.
    if (!codeText(latest).isEmpty())
        column->addWidget(activityText(message(codeText(latest)), currentTheme().bodyMedium, tone));

    auto *divider = dividerRule();
    column->addWidget(divider);
    auto *details = new TextButton(u"جزئیات عملیات"_s);
    details->setIconName(u"round/expand_more"_s);
    auto *tracking = new QWidget;
    auto *trackingColumn = new QVBoxLayout(tracking);
    trackingColumn->setContentsMargins(0, 0, 0, 0);
    trackingColumn->addWidget(activityText(u"شناسهٔ پیگیری"_s, currentTheme().labelMedium,
                                           [](const Theme &theme) { return theme.colors.onSurfaceVariant; }));
    auto *id = new QLabel(jsonTextForm(latest.value(u"id"_s)));
    id->setObjectName(u"sync-tracking-id"_s);
    // Plain text keeps QLabel from reading an id that contains markup as rich text.
    id->setTextFormat(Qt::PlainText);
    id->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The id is laid out left to right even inside a right-to-left page, so that its parts keep
    // their order.
    id->setLayoutDirection(Qt::LeftToRight);
    id->setAlignment(Qt::AlignLeft);
    id->setWordWrap(true);
    trackingColumn->addWidget(id);
    // The tracking id starts out hidden, and only the button reveals it. Its state lives in this
    // widget alone, so building a new card closes it again.
    tracking->setVisible(false);
    // With tracking as the context object, the connection ends when that widget is destroyed, and
    // the lambda cannot run with a dangling pointer.
    QObject::connect(details, &QAbstractButton::clicked, tracking, [tracking] { tracking->setVisible(!tracking->isVisible()); });
    column->addWidget(details, 0, Qt::AlignLeading);
    column->addWidget(tracking);
    return card;
}

} // namespace

// The light shade is for dark themes and the deep one for light themes, so the tone stands out
// from the surface. Callers pass theme.dark inside a colour function, which lets the choice follow
// the theme.
QColor syncSuccessColor(bool dark)
{
    return dark ? QColor(0x7B, 0xE1, 0xB5) : QColor(0x12, 0x6C, 0x56);
}

QColor syncFailureColor(bool dark)
{
    return dark ? QColor(0xFF, 0xBE, 0xC5) : QColor(0x92, 0x23, 0x30);
}

// The fill of a failed transfer card, on which syncFailureColor() is used for the title, icon and
// outline.
QColor syncFailureBackground(bool dark)
{
    return dark ? QColor(0x3C, 0x1D, 0x28) : QColor(0xFF, 0xF2, 0xF4);
}

// The card has to have been built from the same JSON: the visible title is not changed here, so
// another state would make the announcement differ from it. A widget that is not found is skipped,
// which is the normal case for the head in the members and compact cards.
void moveActivityTime(QWidget *card, const QJsonObject &latest, const QDateTime &clock)
{
    const QString when = activityWhen(latest, clock);
    if (auto *line = card->findChild<TextBlock *>(u"sync-activity-when"_s))
        line->setText(when);
    // The transfer's live region reads its time too; a new label is read when asked, not announced.
    if (auto *head = card->findChild<QWidget *>(u"sync-activity-head"_s))
        makeLiveRegion(head, transferTitle(latest.value(u"state"_s).toString()) + u". "_s + when);
}

// The test for transfers comes first and takes the unknown kinds, so after the members check only
// the two kinds of the compact card are left.
QWidget *syncActivityCard(const QJsonObject &latest, const QDateTime &clock)
{
    if (transferKind(latest))
        return transferCard(latest, clock);
    if (latest.value(u"kind"_s).toString() == u"telegram-members"_s)
        return membersCard(latest, clock);
    return compactCard(latest, clock);
}

} // namespace korvath
