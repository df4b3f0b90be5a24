/*
 * Builds the members' media page from one reply: a card per medium with its latest count, the
 * history of the chosen medium, and the single media records. CorporateMedia reads the trend once;
 * rebuild then makes a whole new body from it and the selected channel. Pressing a card stores its
 * channel, rebuilds, and scrolls to the history heading on a later turn of the event loop. A
 * record builds its detail rows when it is first opened. Because rebuild also replaces the
 * records, choosing a medium closes those that were open.
 */
#include "corporate/members/corporate_media.h"

#include "core/kit/card_button.h"
#include "core/kit/clock_animation.h"
#include "core/kit/flow_layout.h"
#include "core/kit/icon_view.h"
#include "core/kit/social_pictures.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/state/motion.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"
#include "corporate/members/corporate_pages.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Two cards stand side by side from this width on.
constexpr int mediaStatsTwoColumnsFrom = 600;
// The grid's flow layout and its width calculation both use this gap; they must agree, or two
// cards no longer fit side by side.
constexpr int mediaStatsCardGap = 16;
constexpr int mediaStatsRowGap = 12;

TextBlock *mediaStatsBlock(const QString &text, const TextStyle &style)
{
    auto *block = new TextBlock(text);
    block->setTextStyle(style);
    return block;
}

// A missing count shows as a dash, so it cannot be mistaken for a real count of 0, which is shown
// as a number.
QString mediaStatsMembers(const QJsonValue &members)
{
    if (members.isUndefined() || members.isNull())
        return u"—"_s;
    return persianNumber(jsonTextForm(members));
}

// The medium's picture, white on a rounded square of its accent.
class MediaStatsBadge : public QWidget
{
public:
    MediaStatsBadge(QString asset, QColor accent, int side, int picture, QWidget *parent = nullptr)
        : QWidget(parent), m_asset(std::move(asset)), m_accent(accent), m_picture(picture)
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_accent);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        // Fetched at paint time for the current device pixel ratio, so the picture follows a move
        // to a screen with another scale.
        const QPixmap picture = socialChannelPicture(m_asset, m_picture, devicePixelRatioF());
        // Centres the picture: a badge of 42 with a picture of 24 leaves (42 - 24) / 2 = 9 on each
        // side.
        const int offset = (width() - m_picture) / 2;
        painter.drawPixmap(QRect(offset, offset, m_picture, m_picture), picture);
    }

private:
    QString m_asset;
    QColor m_accent;
    int m_picture;
};

// The summary cards: one per row below 600, two per row from 600 on.
class MediaStatsCardGrid : public QWidget
{
public:
    explicit MediaStatsCardGrid(QWidget *parent = nullptr) : QWidget(parent)
    {
        m_flow = new FlowLayout(this, mediaStatsCardGap, mediaStatsRowGap);
        m_flow->setContentsMargins(0, 0, 0, 0);
    }

    void addCard(QWidget *card)
    {
        m_flow->addWidget(card);
        m_cards.append(card);
        // Gives the new card its width at once, since adding a card need not resize the grid.
        fit(width());
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        fit(width());
    }

private:
    void fit(int width)
    {
        // At width 616 each card gets (616 - 16) / 2 = 300, so two cards and the gap fill the row
        // exactly. Integer division rounds down, so an odd width leaves a spare pixel instead of
        // pushing the second card to the next row.
        const int cardWidth = width >= mediaStatsTwoColumnsFrom ? (width - mediaStatsCardGap) / 2 : width;
        bool changed = false;
        for (QWidget *card : m_cards) {
            // Only a real change leads to updateGeometry. That call can bring another resize
            // event, which then finds nothing to do, so the two do not keep triggering each other.
            // The minimum width is compared as well, because a card may happen to have the right
            // width without being fixed to it.
            if (card->width() != cardWidth || card->minimumWidth() != cardWidth) {
                card->setFixedWidth(qMax(0, cardWidth));
                changed = true;
            }
        }
        if (changed)
            updateGeometry();
    }

    FlowLayout *m_flow;
    QList<QWidget *> m_cards;
};

} // namespace

QColor memberMediumAccent(qint64 number)
{
    // Only 2 to 9 are looked up, because the result of memberMedium is dereferenced directly and
    // must exist for each of them. Other numbers, such as the 0 used for a record without a known
    // medium, get the theme's primary colour, as does a medium without a badge colour.
    if (number >= 2 && number <= 9) {
        if (const std::optional<QColor> colour = socialBadgeColor(memberMedium(QJsonValue(double(number)))->asset))
            return *colour;
    }
    return currentTheme().colors.primary;
}

MemberMediaHistory::MemberMediaHistory(QList<QJsonObject> history, QColor color, QWidget *parent)
    : RoundedSurface(outlinedLook(16, [](const Theme &theme) { return theme.colors.surfaceContainerLow; }), parent),
      m_history(std::move(history)), m_color(color)
{
    setObjectName(u"memberHistory"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(0);
    const Theme &theme = currentTheme();
    // The accent passed in colours the counts only in the light theme; the dark theme uses its own
    // primary colour.
    const QColor countColour = theme.dark ? theme.colors.primary : m_color;
    // Loops over the member, because the history parameter has already been moved from in the
    // initialiser list. The calls to delta below read the same member.
    for (qsizetype index = 0; index < m_history.size(); ++index) {
        const QJsonObject &point = m_history.at(index);
        // Dividers go between rows only, so none stands above the first.
        if (index > 0) {
            auto *divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(1);
            column->addWidget(divider);
        }
        auto *row = new QWidget;
        row->setObjectName(u"historyRow"_s);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 10, 0, 10);
        auto *start = new QVBoxLayout;
        start->setSpacing(2);
        TextBlock *month = mediaStatsBlock(persianMonth(jsonTextForm(point.value(u"month"_s))), theme.titleSmall);
        month->setObjectName(u"historyMonth"_s);
        start->addWidget(month);
        TextBlock *change = mediaStatsBlock(delta(index), theme.bodySmall);
        change->setObjectName(u"historyDelta"_s);
        start->addWidget(change);
        line->addLayout(start, 1);
        auto *end = new QVBoxLayout;
        end->setSpacing(2);
        TextStyle large = theme.titleLarge;
        large.weight = QFont::Bold;
        TextBlock *count = mediaStatsBlock(mediaStatsMembers(point.value(u"members"_s)), large);
        count->setObjectName(u"historyCount"_s);
        count->setTextDirection(Qt::LeftToRight);
        count->setColor(fixedColor(countColour));
        count->setAlignment(Qt::AlignTrailing);
        end->addWidget(count);
        TextBlock *caption = mediaStatsBlock(u"عضو / دنبال‌کننده"_s, theme.bodySmall);
        caption->setAlignment(Qt::AlignTrailing);
        end->addWidget(caption);
        line->addLayout(end);
        column->addWidget(row);
    }
}

QString MemberMediaHistory::delta(qsizetype index) const
{
    if (index < 0 || index >= m_history.size())
        return {};
    // Each point is compared with the one before it in the list, so the points must run from
    // oldest to newest. With members 120 and then 150, index 1 compares 150 with 120. The first
    // point has nothing before it and passes Undefined, which stays distinct from a count of 0.
    const QJsonValue older = index > 0 ? m_history.at(index - 1).value(u"members"_s) : QJsonValue(QJsonValue::Undefined);
    return memberCountChange(m_history.at(index).value(u"members"_s), older, true);
}

MemberMediaRecord::MemberMediaRecord(const QJsonObject &record, QWidget *parent)
    : RoundedSurface(outlinedLook(12), parent), m_record(record)
{
    setObjectName(u"mediaRecord"_s);
    // The date stands in only when the record has no "id" key at all. The entry kind is added to
    // the key below, so two media recorded on the same date still get different keys.
    const QJsonValue id = record.contains(u"id"_s) ? record.value(u"id"_s) : record.value(u"date"_s);
    m_key = u"media-record-"_s + jsonTextForm(id) + u"-"_s + jsonTextForm(record.value(u"entryKind"_s));
    const std::optional<MemberMedium> medium = memberMedium(record.value(u"entryKind"_s));
    // A record of an unknown medium is still shown, with the "rss" picture and, through number 0,
    // the primary colour.
    const QString asset = medium ? medium->asset : u"rss"_s;
    const QColor accent = memberMediumAccent(medium ? medium->number : 0);

    // The record is one card: the header row and, once open, its divider and rows inside it.
    auto *column = new QVBoxLayout(this);
    // One pixel on each side keeps the header and the details off the surface's outline.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    auto *header = new CardButton;
    header->setObjectName(u"mediaRecordHeader"_s);
    // The surrounding surface draws the card, so the header button gives up its own background and
    // border.
    header->setBackground({});
    header->setBorder({});
    m_header = header;
    auto *line = new QHBoxLayout(header);
    line->setContentsMargins(12, 10, 12, 10);
    line->addWidget(new MediaStatsBadge(asset, accent, 42, 24));
    auto *texts = new QVBoxLayout;
    const Theme &theme = currentTheme();
    m_title = mediaStatsBlock(mediaSourceTitle(record), theme.titleSmall);
    texts->addWidget(m_title);
    QString subtitle;
    const QJsonValue date = record.value(u"date"_s);
    if (!date.isUndefined() && !date.isNull())
        subtitle = persianDateValue(jsonTextForm(date));
    const QJsonValue metrics = record.value(u"metrics"_s);
    // The count inside "metrics" comes first and the one on the record itself is the fallback.
    // Metrics that are not an object read as an empty one and so lead to the fallback too.
    QJsonValue followers = metrics.toObject().value(u"followersAtEnd"_s);
    if (followers.isUndefined() || followers.isNull())
        followers = record.value(u"followersAtEnd"_s);
    // Only an absent or null count is left out; a count of 0 still appears in the subtitle.
    if (!followers.isUndefined() && !followers.isNull())
        subtitle += u" · "_s + persianNumber(jsonTextForm(followers)) + u" عضو"_s;
    m_subtitle = mediaStatsBlock(subtitle, theme.bodySmall);
    texts->addWidget(m_subtitle);
    line->addLayout(texts, 1);
    m_chevron = new IconView(u"round/expand_more"_s, 22, [](const Theme &t) { return t.colors.onSurfaceVariant; });
    m_chevron->setObjectName(u"mediaRecordChevron"_s);
    line->addWidget(m_chevron);
    column->addWidget(header);
    connect(header, &QAbstractButton::clicked, this, [this] { setExpanded(!isExpanded()); });
}

QString MemberMediaRecord::title() const
{
    return m_title->text();
}

QString MemberMediaRecord::subtitle() const
{
    return m_subtitle->text();
}

void MemberMediaRecord::setExpanded(bool expanded)
{
    // The chevron points the way the record will go: down to open, up to close.
    m_chevron->setIconName(expanded ? u"round/expand_less"_s : u"round/expand_more"_s);
    // Closing only hides the details, so opening the record again shows the same widgets without
    // building them a second time. A record that was never opened has nothing to hide.
    if (!expanded) {
        if (m_details)
            m_details->hide();
        return;
    }
    if (!m_details) {
        auto *details = new QWidget;
        details->setObjectName(u"mediaRecordDetails"_s);
        auto *column = new QVBoxLayout(details);
        column->setContentsMargins(12, 0, 12, 12);
        column->setSpacing(8);
        auto *divider = new QFrame;
        divider->setObjectName(u"mediaRecordDivider"_s);
        divider->setFrameShape(QFrame::HLine);
        divider->setFixedHeight(1);
        column->addWidget(divider);
        QList<MemberFieldRow> rows = recordFields(m_record);
        const QJsonValue metrics = m_record.value(u"metrics"_s);
        // The rows of the metrics follow the record's own rows in the same list and look the same.
        rows.append(recordFields(metrics.isObject() ? metrics.toObject() : QJsonObject()));
        const Theme &theme = currentTheme();
        for (const MemberFieldRow &row : rows) {
            auto *line = new QHBoxLayout;
            TextBlock *label = mediaStatsBlock(row.label, theme.bodySmall);
            label->setObjectName(u"fieldLabel"_s);
            TextBlock *value = mediaStatsBlock(row.value, theme.bodyMedium);
            value->setObjectName(u"fieldValue"_s);
            value->setAlignment(Qt::AlignTrailing | Qt::AlignTop);
            // The same 2 to 3 split on every line keeps the labels and the values in two even
            // columns, although each line has its own layout.
            line->addWidget(label, 2);
            line->addWidget(value, 3);
            column->addLayout(line);
        }
        // The constructor installed a QVBoxLayout on this widget, which is what makes the static
        // cast valid. Installing another type of layout there would break this line.
        static_cast<QVBoxLayout *>(layout())->addWidget(details);
        m_details = details;
    }
    m_details->show();
}

CorporateMedia::CorporateMedia(const QJsonObject &reply, QWidget *parent)
    : QWidget(parent), m_reply(reply), m_media(memberMediaTrend(reply.value(u"mediaTrend"_s)))
{
    setObjectName(u"corporateMedia"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_scroll = new ClockAnimation(0, this);
    // Comes last because rebuild reads the trend and adds its body to m_column, so both must be
    // set up by then.
    rebuild();
}

std::optional<qint64> CorporateMedia::chosenMedium() const
{
    if (m_media.isEmpty())
        return std::nullopt;
    // A selection counts only while the trend has a series for it; otherwise the first series is
    // chosen. The result is therefore none only for an empty trend, and any channel returned is
    // present in m_media.
    if (m_selected) {
        for (const MemberMediaSeries &series : m_media) {
            if (series.channel == *m_selected)
                return m_selected;
        }
    }
    return m_media.first().channel;
}

// Searches the current body, so the pointers are good only until the next rebuild replaces it.
QList<MemberMediaRecord *> CorporateMedia::records() const
{
    return m_body ? m_body->findChildren<MemberMediaRecord *>() : QList<MemberMediaRecord *>();
}

void CorporateMedia::select(qint64 channel)
{
    // Must be stored before the rebuild, which reads it through chosenMedium to mark the card and
    // pick the history.
    m_selected = channel;
    rebuild();
    QPointer<CorporateMedia> self(this);
    // After the new frame is laid out.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->scrollToHistory();
    });
}

void CorporateMedia::scrollToHistory()
{
    // There is no heading when the trend is empty, and a hidden page has no position worth
    // scrolling to.
    if (!isVisible() || !m_historyHeading)
        return;
    QScrollArea *area = nullptr;
    // Climbs to the nearest scroll area around this widget; without one there is nothing to
    // scroll.
    for (QWidget *up = parentWidget(); up && !area; up = up->parentWidget())
        area = qobject_cast<QScrollArea *>(up);
    if (!area || !area->widget())
        return;
    QScrollBar *bar = area->verticalScrollBar();
    const int top = m_historyHeading->mapTo(area->widget(), QPoint(0, 0)).y();
    // Leaves a twentieth of the viewport above the heading: a heading at 900 in a viewport 600
    // high gives 900 - 30 = 870. The clamp matters when too little content follows the heading for
    // the bar to get that far.
    const int target = std::clamp(top - int(area->viewport()->height() * 0.05), bar->minimum(), bar->maximum());
    // The previous run's connection goes first, so one handler drives the bar however often a card
    // is pressed. Otherwise each press would add another.
    disconnect(m_scroll, nullptr, this, nullptr);
    // Starts from where the bar stands now, so the movement does not jump back to the end of an
    // earlier run.
    m_scroll->setValue(bar->value());
    // The bar belongs to the scroll area and not to this widget, so the handler holds it through a
    // guarded pointer and does nothing once it is gone.
    QPointer<QScrollBar> guarded(bar);
    connect(m_scroll, &ClockAnimation::valueChanged, this, [guarded](qreal value) {
        if (guarded)
            guarded->setValue(qRound(value));
    });
    m_scroll->animateTo(target, Motion::duration(250));
}

// A medium's summary card: its picture and name, its latest count and change, and the date of
// that count; pressing it chooses the medium.
QWidget *CorporateMedia::mediumCard(const MemberMediaSeries &series, bool isChosen)
{
    const Theme &theme = currentTheme();
    // Relies on every series in the trend having a medium and at least one point, because both
    // this result and the last point are read without a test.
    const MemberMedium medium = *memberMedium(QJsonValue(double(series.channel)));
    const QColor accent = memberMediumAccent(series.channel);
    const QJsonObject latest = series.points.last();
    // The card shows the change between the last two points: members of 100, 120 and 150 compare
    // 150 with 120. A single point passes Undefined as the older count.
    const QJsonValue previous
        = series.points.size() >= 2 ? series.points.at(series.points.size() - 2).value(u"members"_s) : QJsonValue(QJsonValue::Undefined);
    auto *card = new CardButton;
    card->setObjectName(u"mediaCard"_s);
    card->setProperty("channel", series.channel);
    card->setProperty("chosen", isChosen);
    QColor tint = accent;
    tint.setAlphaF(0.08);
    card->setBackground(fixedColor(tint));
    QColor border = accent;
    // The chosen card keeps its border at full strength and gets a check mark below; the others
    // have the same accent at a quarter of its opacity.
    if (!isChosen)
        border.setAlphaF(0.25);
    card->setBorder(fixedColor(border));
    auto *inside = new QVBoxLayout(card);
    inside->setContentsMargins(14, 12, 14, 12);
    inside->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->addWidget(new MediaStatsBadge(medium.asset, accent, 38, 26));
    top->addWidget(mediaStatsBlock(medium.known ? medium.title : u"آمار رسانه"_s, theme.titleSmall), 1);
    if (isChosen)
        top->addWidget(new IconView(u"round/check_circle"_s, 20, fixedColor(accent)));
    inside->addLayout(top);
    auto *countRow = new QHBoxLayout;
    TextStyle large = theme.headlineSmall;
    large.weight = QFont::Bold;
    TextBlock *count = mediaStatsBlock(mediaStatsMembers(latest.value(u"members"_s)), large);
    count->setObjectName(u"cardCount"_s);
    countRow->addWidget(count);
    countRow->addWidget(mediaStatsBlock(medium.noun, theme.bodyMedium), 1);
    inside->addLayout(countRow);
    TextBlock *change = mediaStatsBlock(memberCountChange(latest.value(u"members"_s), previous, false), theme.bodySmall);
    change->setObjectName(u"cardChange"_s);
    inside->addWidget(change);
    const QJsonValue date = latest.value(u"date"_s);
    // Without a date the label stands alone, so the line is present on every card.
    TextBlock *last = mediaStatsBlock(
        u"آخرین ثبت "_s + (date.isUndefined() || date.isNull() ? QString() : persianDateValue(jsonTextForm(date))),
        theme.bodySmall);
    last->setObjectName(u"cardDate"_s);
    inside->addWidget(last);
    auto *more = new QHBoxLayout;
    more->addStretch(1);
    more->addWidget(mediaStatsBlock(u"تاریخچه"_s, theme.labelMedium));
    more->addWidget(new IconView(u"round/chevron_left"_s, 18, fixedColor(accent)));
    inside->addLayout(more);
    // Copied out so that the click handler keeps a plain number and no reference to the series.
    const qint64 channel = series.channel;
    connect(card, &QAbstractButton::clicked, this, [this, channel] { select(channel); });
    return card;
}

void CorporateMedia::rebuild()
{
    // The pressed card is inside the old body: it goes once its click has returned.
    if (m_body) {
        m_body->hide();
        // Detaching takes the old body out of m_column at once, so the new one does not share the
        // space with it while the deletion is pending.
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    // These pointers lead into the old body, so they are dropped before the new cards are
    // collected.
    m_cards.clear();
    m_body = new QWidget;
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const Theme &theme = currentTheme();
    const std::optional<qint64> chosen = chosenMedium();

    // Without any series the cards, the heading and the history are left out, and the page
    // consists of the records alone.
    if (chosen) {
        TextBlock *title = mediaStatsBlock(u"اعضای رسانه‌های وسک"_s, theme.titleMedium);
        column->addWidget(title);
        column->addWidget(mediaStatsBlock(u"آخرین تعداد ثبت‌شده برای هر رسانه"_s, theme.bodySmall));
        auto *grid = new MediaStatsCardGrid;
        grid->setObjectName(u"mediaCards"_s);
        const MemberMediaSeries *shown = nullptr;
        for (const MemberMediaSeries &series : m_media) {
            const bool isChosen = series.channel == *chosen;
            // chosenMedium returns a channel found in this same list, so the loop meets it. The
            // pointer leads into m_media, which does not change while the body is built.
            if (isChosen)
                shown = &series;
            QWidget *card = mediumCard(series, isChosen);
            grid->addCard(card);
            m_cards.append(card);
        }
        column->addWidget(grid);
        const MemberMedium medium = *memberMedium(QJsonValue(double(*chosen)));
        TextBlock *heading = mediaStatsBlock(
            u"تاریخچهٔ اعضای "_s + mediaSourceTitle(QJsonObject{{u"entryKind"_s, double(*chosen)}}), theme.titleMedium);
        heading->setObjectName(u"historyHeading"_s);
        column->addWidget(heading);
        m_historyHeading = heading;
        m_history = new MemberMediaHistory(shown ? shown->points : QList<QJsonObject>(), memberMediumAccent(medium.number));
        column->addWidget(m_history);
    } else {
        // The old heading goes away with the old body; null makes scrollToHistory return early
        // instead of using it.
        m_historyHeading = nullptr;
        m_history = nullptr;
    }

    addRecords(column);
    m_column->addWidget(m_body);
}

// The media records under their title, or the note that there are none yet.
void CorporateMedia::addRecords(QVBoxLayout *column)
{
    const Theme &theme = currentTheme();
    column->addWidget(mediaStatsBlock(u"جزئیات ثبت‌ها"_s, theme.titleMedium));
    // An "items" that is missing or not a list reads as an empty array and leads to the note
    // below.
    const QJsonArray items = m_reply.value(u"items"_s).toArray();
    bool any = false;
    for (const QJsonValue &item : items) {
        // Entries that are not objects are skipped without being counted, so a list made up of
        // nothing else still shows the note instead of an empty section.
        if (!item.isObject())
            continue;
        column->addWidget(new MemberMediaRecord(item.toObject()));
        any = true;
    }
    if (!any) {
        TextBlock *none = mediaStatsBlock(u"هنوز گزارشی ثبت نشده است."_s, theme.bodyMedium);
        none->setObjectName(u"noRecords"_s);
        column->addWidget(none);
    }
}

} // namespace korvath
