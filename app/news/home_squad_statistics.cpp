/*
 * Builds the home page's strip of squad leader boards. HomeSquadStatistics hands a DataSection a
 * loader and a builder: load() starts one read per SquadStatCategory and cuts each reply down with
 * playersOf(), then build() turns the lists into cards holding one HomeLeaderRow per player. A
 * board and its category are matched by index alone, so the lists must stay in the order of
 * SquadStatCategory::all(). Sizes come from the screen width, the text scale and the longest list,
 * while colours are looked up again when the theme changes.
 */
#include "news/home_squad_statistics.h"

#include "core/kit/data_section.h"
#include "core/kit/home_section_heading.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/network_artwork.h"
#include "core/kit/page_navigator.h"
#include "core/text/persian_format.h"
#include "core/net/portal_client.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/round_corners.h"
#include "core/kit/sideways_strip.h"
#include "core/state/pending_result.h"
#include "core/state/abandon_scope.h"
#include "sports/squad_stat_category.h"
#include "sports/squad_stats_page.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Also bounds the height of the strip: with three rows and a text scale of 1, boardHeight() gives
// 150 + 96 + 82 * 2 = 410.
constexpr int keptPlayers = 3;

QColor boardSurface(const Theme &theme)
{
    return theme.colors.surface;
}

// Used both for the leader's row background and for the colour given to roundCorners() around the
// picture. The two must agree, or the corners of the leader's photo would stand out against the
// tinted row.
QColor rowGround(const Theme &theme, bool leader)
{
    return leader ? blendOver(boardSurface(theme), theme.colors.primary, 0.06) : boardSurface(theme);
}

// The colour is passed as a function of the theme, so it can be worked out again on each theme
// change. The label is the connection's context, which ends the connection with the label and
// keeps the captured pointer from being used afterwards. The font is set once and does not follow
// the theme.
QLabel *plainLabel(const QString &text, const TextStyle &style, ThemeColor color)
{
    auto *label = new QLabel(text);
    // QLabel guesses the format by default; text that comes from a reply and looks like markup
    // would otherwise be rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font());
    auto apply = [label, color] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color(currentTheme()));
        label->setPalette(palette);
    };
    apply();
    QObject::connect(&ThemeController::instance(), &ThemeController::themeChanged, label, apply);
    return label;
}

// Serves two cases in HomeLeaderRow: a player without a usable picture, and the artwork's error
// builder when a picture cannot be shown.
QWidget *personStandIn(int diameter, int iconSize)
{
    auto *icon = new IconView(u"round/person"_s, iconSize, [](const Theme &t) { return t.colors.onPrimaryContainer; });
    icon->setBadge(diameter, [](const Theme &t) { return t.colors.primaryContainer; });
    return icon;
}

// A board: rounded, outlined card with its header band on the primary-container colour.
class Board : public QWidget
{
public:
    Board()
    {
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

    // Stores the height without asking for a repaint, so it belongs to the building of the board,
    // before the first paint.
    void setHeaderHeight(int height) { m_headerHeight = height; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset puts the centre of the 1-pixel outline inside the widget; on the
        // bare rectangle half of the line would fall outside and be clipped.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
        painter.fillPath(path, boardSurface(theme));
        // The clip gives the square header band the card's rounded top corners. It is undone
        // before the outline is drawn, since the clip would cut away the outer half of that line.
        painter.save();
        painter.setClipPath(path);
        painter.fillRect(QRect(0, 0, width(), m_headerHeight), theme.colors.primaryContainer);
        painter.restore();
        painter.setPen(QPen(theme.colors.outlineVariant, 1));
        painter.drawPath(path);
    }

private:
    int m_headerHeight = 0;
};

} // namespace

// ---- one player

QString HomeLeaderRow::nameOf(const QJsonObject &player)
{
    // An entry that is absent, null or turns into empty text passes the search on to the next key:
    // an empty "name" beside a "playerName" of "Sara" gives "Sara".
    for (const QString &key : {u"name"_s, u"playerName"_s}) {
        const QJsonValue value = player.value(key);
        if (!value.isUndefined() && !value.isNull()) {
            const QString text = persian_detail::valueText(value.toVariant());
            if (!text.isEmpty())
                return text;
        }
    }
    return u"—"_s;
}

QString HomeLeaderRow::valueOf(const QJsonObject &player, const QString &field)
{
    // Only a missing or null member, or one whose text comes out empty, becomes the dash. A count
    // of 0 is a real value and goes through persianDigits().
    const QJsonValue value = player.value(field);
    if (value.isUndefined() || value.isNull())
        return u"—"_s;
    const QString text = persianDigits(value.toVariant());
    return text.isEmpty() ? u"—"_s : text;
}

// Everything shown is worked out here once from `player`; there is no way to update a row, so new
// data means new rows. Rank 1 selects the larger padding, picture and type.
HomeLeaderRow::HomeLeaderRow(PortalClient *client, QJsonObject player, int rank, QString field, QString unit,
                             QWidget *parent)
    : QWidget(parent), m_rank(rank), m_name(nameOf(player)), m_value(valueOf(player, field))
{
    const bool leader = rank == 1;
    m_valueSize = leader ? 30 : 21;
    const Theme &theme = currentTheme();
    auto secondary = [](const Theme &t) { return t.colors.onSurfaceVariant; };
    auto primary = [](const Theme &t) { return t.colors.primary; };

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, leader ? 10 : 6, 12, leader ? 10 : 6);
    row->setSpacing(8);

    TextStyle rankStyle = theme.labelLarge;
    rankStyle.weight = QFont::Bold;
    auto *rankLabel = plainLabel(persianDigits(QString::number(rank)), rankStyle, primary);
    rankLabel->setFixedWidth(20);
    rankLabel->setAlignment(Qt::AlignCenter);
    row->addWidget(rankLabel);

    // The round picture.
    const int diameter = leader ? 44 : 32;
    const int iconSize = leader ? 28 : 22;
    QString reference;
    // The first non-empty string wins, with "imageUrl" ahead of "photo". A null, a number or an
    // empty string does not stop the search.
    for (const QString &key : {u"imageUrl"_s, u"photo"_s}) {
        const QJsonValue value = player.value(key);
        if (value.isString() && !value.toString().isEmpty()) {
            reference = value.toString();
            break;
        }
    }
    const std::optional<QUrl> picture = client && !reference.isEmpty() ? client->imageUri(reference) : std::nullopt;
    QWidget *avatar = nullptr;
    if (picture) {
        NetworkArtwork::Options options;
        options.fit = ArtworkFit::Cover;
        options.width = diameter;
        options.height = diameter;
        options.cacheWidth = 144;
        options.semanticLabel = m_name;
        // Captured by value because the builder can run long after this constructor has returned.
        options.errorBuilder = [diameter, iconSize] { return personStandIn(diameter, iconSize); };
        avatar = new NetworkArtwork(picture->toString(QUrl::FullyEncoded), options);
        // Half the diameter as radius makes the square picture a circle: 22 for the leader's 44,
        // 16 for the others' 32.
        roundCorners(avatar, diameter / 2, [leader](const Theme &t) { return rowGround(t, leader); });
    } else {
        avatar = personStandIn(diameter, iconSize);
        avatar->setFixedSize(diameter, diameter);
    }
    row->addWidget(avatar, 0, Qt::AlignVCenter);

    // The name and the minutes played.
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    auto *name = new TextBlock(m_name);
    TextStyle nameStyle = theme.bodyMedium;
    nameStyle.size = leader ? 14 : 12;
    nameStyle.weight = QFont::Bold;
    nameStyle.lineHeight = 1.7;
    name->setTextStyle(nameStyle);
    name->setMaxLines(2);
    names->addWidget(name);
    const QJsonValue minutes = player.value(u"minutesPlayed"_s);
    // Zero minutes still get a line. Without the member the line is left out and m_minutes stays
    // empty.
    if (!minutes.isUndefined() && !minutes.isNull()) {
        m_minutes = persianDigits(minutes.toVariant()) + u" دقیقه بازی"_s;
        TextStyle minuteStyle = theme.bodySmall;
        minuteStyle.size = 10;
        names->addWidget(plainLabel(m_minutes, minuteStyle, secondary));
    }
    // The stretch gives the names all the spare width, which keeps the rank and picture at one
    // edge and the value at the other.
    row->addLayout(names, 1);

    // The value over its unit.
    auto *values = new QVBoxLayout;
    values->setSpacing(0);
    TextStyle valueStyle = theme.headlineSmall;
    valueStyle.size = m_valueSize;
    valueStyle.weight = QFont::ExtraBold;
    auto *value = plainLabel(m_value, valueStyle, primary);
    value->setObjectName(u"leader-value"_s);
    value->setAlignment(Qt::AlignCenter);
    values->addWidget(value);
    TextStyle unitStyle = theme.bodySmall;
    unitStyle.size = 10;
    auto *unitLabel = plainLabel(unit, unitStyle, secondary);
    unitLabel->setAlignment(Qt::AlignCenter);
    values->addWidget(unitLabel);
    row->addLayout(values);

    // The labels recolour themselves, but the tint and the divider are painted by hand and need a
    // repaint of the row.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void HomeLeaderRow::paintEvent(QPaintEvent *)
{
    const Theme &theme = currentTheme();
    QPainter painter(this);
    // Other rows paint no background and let the board's surface show through; the leader's tint
    // goes down first so that the divider lies over it.
    if (m_rank == 1)
        painter.fillRect(rect(), rowGround(theme, true));
    QColor line = theme.colors.primary;
    line.setAlphaF(0.10f);
    painter.fillRect(QRect(0, height() - 1, width(), 1), line);
}

// ---- the strip

QList<QJsonObject> HomeSquadStatistics::playersOf(const QJsonValue &data)
{
    QList<QJsonObject> players;
    // Missing data is an empty board; anything else that is not a list shows as empty too.
    if (!data.isArray())
        return players;
    const QJsonArray items = data.toArray();
    // The limit counts kept objects, not positions: in [5, A, null, B, C, D] the 5 and the null
    // are skipped and A, B and C are kept.
    for (const QJsonValue &item : items) {
        if (players.size() >= keptPlayers)
            break;
        if (item.isObject())
            players.append(item.toObject());
    }
    return players;
}

QCoro::Task<HomeSquadStatistics::Boards> HomeSquadStatistics::load(PortalClient *client)
{
    // The four boards at the same time; any failure fails the strip.
    QList<Pending<QJsonValue>> replies;
    for (const SquadStatCategory &category : SquadStatCategory::all()) {
        const QJsonObject body;
        // The lambda captures the loop's locals by reference, so it must have run by the end of
        // this pass; it cannot be stored for later.
        replies.append(Pending<QJsonValue>::startUnder(AbandonScope::nested(), [&] {
            return client->read(category.board, body);
        }));
    }
    Boards boards;
    // Waiting starts only once all reads are under way, so the total is about that of the slowest
    // read. Going through the replies in the order they were started keeps boards.at(i) with
    // category i, whichever answer arrives first.
    for (const Pending<QJsonValue> &reply : std::as_const(replies)) {
        const QJsonValue data = co_await reply.wait();
        boards.append(playersOf(data));
    }
    co_return boards;
}

int HomeSquadStatistics::boardWidth(int screenWidth)
{
    // For example, a screen of 360 gives 309.6, floored to 309; 300 gives 258 and is raised to
    // 265; 500 gives 430 and is lowered to 380.
    return qBound(265, int(std::floor(screenWidth * 0.86)), 380);
}

int HomeSquadStatistics::boardHeight(int rows, qreal textScale)
{
    // An empty board counts as one row, which leaves room for its message. The 150 does not grow
    // with the text, the rest does: three rows at scale 1.5 need 150 + 144 + 246 = 540.
    rows = qMax(1, rows);
    return int(std::ceil(150 + 96 * textScale + 82 * (rows - 1) * textScale));
}

HomeSquadStatistics::HomeSquadStatistics(PortalClient *client, QString key, Pending<Boards> prefetched, QWidget *parent)
    : QWidget(parent), m_client(client)
{
    setObjectName(key);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    DataSection::Options<Boards> options;
    // The loader captures the client alone, as load() is static and needs nothing of the widget.
    // The builder does need `this`, for m_client and for measuring the screen and text scale.
    options.loader = [client] { return load(client); };
    options.builder = [this](const Boards &boards) { return build(boards); };
    // A load begun earlier is taken over instead of being asked for again, with its wait bounded
    // by the section's own limit. A default-constructed Pending is not valid and leaves `initial`
    // unset.
    if (prefetched.isValid())
        options.initial = withinLimit(prefetched.wait(), DataSection::loadBound);
    options.key = key;
    // Made in place: moving a shown subtree to another parent styles all of it again.
    m_section = new DataSection(std::move(options), this);
    column->addWidget(m_section);
}

// Runs for each set of boards and returns a fresh widget tree. Width and height are measured at
// that moment and then fixed on the cards.
QWidget *HomeSquadStatistics::build(const Boards &boards)
{
    auto *strip = new QWidget;
    auto *column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HomeSectionHeading(u"آمار بازیکنان تاروان"_s, u"round/bar_chart"_s, nullptr, strip));

    // The longest list sets one height for all the cards, so a board with one player is as tall as
    // its neighbour with three.
    int rows = 1;
    for (const QList<QJsonObject> &players : boards)
        rows = qMax(rows, int(players.size()));
    const qreal scale = textScaleOf(this);
    const int width = boardWidth(screenWidthOf(this));
    const int height = boardHeight(rows, scale);
    const Theme &theme = currentTheme();

    QList<QWidget *> cards;
    const QList<SquadStatCategory> &categories = SquadStatCategory::all();
    // Both bounds are checked because index reaches into two lists; the shorter one decides how
    // many cards there are.
    for (int index = 0; index < categories.size() && index < boards.size(); ++index) {
        const SquadStatCategory &category = categories.at(index);
        auto *board = new Board;
        board->setObjectName(u"squad-board-"_s + QString::number(index));
        board->setFixedSize(width, height);
        auto *layout = new QVBoxLayout(board);
        layout->setContentsMargins(0, 0, 0, 12);
        layout->setSpacing(0);

        auto *header = new QWidget;
        auto *headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(14, 10, 14, 10);
        headerRow->setSpacing(8);
        // A copy for the colour function, which outlives this pass of the loop and must not lean
        // on the `category` reference.
        const QString field = category.field;
        headerRow->addWidget(new IconView(category.icon, 22, [field](const Theme &t) { return squadStatAccent(t, field); }));
        TextStyle titleStyle = theme.titleMedium;
        titleStyle.size = 16;
        titleStyle.weight = QFont::Bold;
        headerRow->addWidget(plainLabel(category.title, titleStyle, [](const Theme &t) { return t.colors.onPrimaryContainer; }), 1);
        layout->addWidget(header);
        // Read after the icon and title have been added, since the size hint depends on them. The
        // band itself is painted by Board, not by the header widget.
        board->setHeaderHeight(header->sizeHint().height());

        const QList<QJsonObject> &players = boards.at(index);
        if (players.isEmpty()) {
            auto *empty = new TextBlock(u"آمار این فصل هنوز منتشر نشده است."_s);
            TextStyle emptyStyle = theme.bodyMedium;
            emptyStyle.size = 13;
            empty->setTextStyle(emptyStyle);
            empty->setColor([](const Theme &t) { return t.colors.onSurfaceVariant; });
            empty->setAlignment(Qt::AlignCenter);
            empty->setObjectName(u"squad-board-empty"_s);
            auto *holder = new QVBoxLayout;
            holder->setContentsMargins(16, 18, 16, 0);
            holder->addWidget(empty);
            layout->addLayout(holder);
        } else {
            // Ranks start at 1 while the list starts at 0. The rank is simply the position in the
            // reply, so equal values still get different ranks.
            for (int rank = 1; rank <= players.size(); ++rank)
                layout->addWidget(new HomeLeaderRow(m_client, players.at(rank - 1), rank, category.field, category.unit));
        }
        // Takes up the space that shorter lists leave, so the buttons line up at the bottom of all
        // the cards.
        layout->addStretch(1);

        auto *full = new OutlinedButton(u"جدول کامل"_s);
        full->setIconName(arrowToReadingEnd());
        full->setObjectName(u"squad-board-full"_s);
        PortalClient *client = m_client;
        // The board is the connection's context and the client is a local copy, so the handler
        // does not use the strip itself. The navigator is looked up on the click because the board
        // has no place in a page yet while it is being built.
        connect(full, &QAbstractButton::clicked, board, [board, client, index] {
            if (PageNavigator *navigator = PageNavigator::of(board))
                navigator->push(SquadStatsPage::framed(client, index), u"/squad-stats/"_s + QString::number(index));
        });
        auto *buttonRow = new QHBoxLayout;
        buttonRow->setContentsMargins(14, 8, 14, 0);
        buttonRow->addWidget(full, 0, Qt::AlignCenter);
        layout->addLayout(buttonRow);
        cards.append(board);
    }
    auto *scroller = new SidewaysStrip(cards, 12, 12);
    scroller->setObjectName(u"home-player-stat-carousel"_s);
    column->addWidget(scroller);
    return strip;
}

} // namespace korvath
