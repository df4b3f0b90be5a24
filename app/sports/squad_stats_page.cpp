/*
 * Shows one leader board of the season at a time, with m_selected deciding which. select() stores
 * a new index and calls rebuild(), which replaces the buttons, heading and data section below a
 * header that stays. The section loads the category's endpoint through sportsRead() and hands the
 * reply to board(), which makes ranked rows or an empty notice. Icons, titles, units and value
 * keys come from the SquadStatCategory table, so the pieces agree as long as they use the same
 * index.
 */
#include "sports/squad_stats_page.h"

#include "core/kit/data_section.h"
#include "core/kit/icon_view.h"
#include "core/kit/icons.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"
#include "sports/sports_requests.h"
#include "sports/sports_text.h"
#include "sports/squad_stat_category.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// A category button: filled with the primary colour when selected, its icon in the category's
// accent (on-primary when selected, except the yellow card).
class CategoryButton : public QAbstractButton
{
public:
    // The selection is fixed for the button's lifetime: painting reads m_selected, and a change of
    // category brings new buttons from rebuild().
    CategoryButton(const SquadStatCategory &category, bool selected) : m_category(category), m_selected(selected)
    {
        setText(category.title);
        setAccessibleName(category.title);
        setCheckable(true);
        setChecked(selected);
        setMinimumHeight(48);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        makeKeyboardPressable(this);
        // The colours are looked up while painting, so a repaint is enough to follow a theme
        // change. qOverload picks the update() without arguments.
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

    QSize sizeHint() const override { return QSize(150, 48); }

    QColor iconColor() const
    {
        const Theme &theme = currentTheme();
        if (m_selected && m_category.field != u"yellowCards"_s)
            return theme.colors.onPrimary;
        return squadStatAccent(theme, m_category.field);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintRoundedBox(painter, QRectF(rect()), 12, m_selected ? theme.colors.primary : theme.colors.surfaceContainerHigh,
                        m_selected ? theme.colors.primary : theme.colors.outline, 1, 0.75);
        TextStyle style;
        style.size = 14;
        style.weight = QFont::Bold;
        const QFont font = style.font();
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text());
        const int icon = 20;
        // Icon, gap of 8 and text are centred as one group. In a button 150 wide with text of 52,
        // the total is 80 and the start 35: left to right the icon sits at 35 and the text at 63;
        // right to left the text starts at 35 and the icon at 95.
        const qreal total = icon + 8 + textWidth;
        const bool rtl = isRightToLeft();
        const qreal start = (width() - total) / 2;
        const qreal iconX = rtl ? start + total - icon : start;
        painter.drawPixmap(QPointF(iconX, (height() - icon) / 2.0), iconPixmap(m_category.icon, iconColor(), icon, devicePixelRatioF()));
        painter.setFont(font);
        painter.setPen(m_selected ? theme.colors.onPrimary : theme.colors.onSurface);
        // The extra unit of width leaves room for rounding of the measured text.
        painter.drawText(QRectF(rtl ? start : start + icon + 8, 0, textWidth + 1, height()), Qt::AlignCenter, text());
    }

private:
    SquadStatCategory m_category;
    bool m_selected;
};

// One player of the board; the leader stands out.
QWidget *squadPlayerRow(const QJsonObject &player, int rank, const SquadStatCategory &category)
{
    // The rank is the place in the list, so players with equal values still get different ranks
    // and only one row stands out.
    const bool leader = rank == 1;
    auto *row = new RoundedSurface({.fill = leader ? ThemeColor([](const Theme &t) { return t.colors.primaryContainer; })
                                               : ThemeColor([](const Theme &t) { return t.colors.surface; }),
                                .outline = leader ? ThemeColor([](const Theme &t) { return t.colors.primary; })
                                                  : ThemeColor([](const Theme &t) { return t.colors.outlineVariant; }),
                                .radius = 14});
    row->setObjectName(u"squad-row"_s);
    // The text colour is paired with the row's fill, so the two have to change together to stay
    // readable.
    const ThemeColor ink = leader ? ThemeColor([](const Theme &t) { return t.colors.onPrimaryContainer; })
                                  : ThemeColor([](const Theme &t) { return t.colors.onSurface; });
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(12);
    auto *badge = new RoundedSurface({.fill = leader ? ThemeColor([](const Theme &t) { return t.colors.primary; })
                                                 : ThemeColor([](const Theme &t) { return t.colors.surfaceContainerHighest; }),
                                  .radius = 8});
    badge->setFixedSize(34, 34);
    auto *badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    // The leader's badge is filled with the primary colour, so its number needs the matching
    // on-primary colour instead of the row's ink.
    auto *place = sportsText(persianDigits(QString::number(rank)), 14, QFont::Bold,
                            leader ? ThemeColor([](const Theme &t) { return t.colors.onPrimary; }) : ink);
    place->setAlignment(Qt::AlignCenter);
    place->setObjectName(u"squad-rank"_s);
    badgeLayout->addWidget(place, 0, Qt::AlignCenter);
    line->addWidget(badge, 0, Qt::AlignVCenter);

    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    const QJsonValue name = player.value(u"name"_s);
    // A player without a name keeps the row and the rank, with an empty name line.
    auto *nameBlock = sportsText(name.isUndefined() || name.isNull() ? QString() : jsonTextForm(name), 15, QFont::Bold, ink);
    nameBlock->setObjectName(u"squad-name"_s);
    names->addWidget(nameBlock);
    const ThemeColor muted = [](const Theme &t) { return t.colors.onSurfaceVariant; };
    for (const auto &[key, suffix] : {std::pair{u"appearances"_s, u" بازی"_s}, std::pair{u"minutesPlayed"_s, u" دقیقه بازی"_s}}) {
        const QJsonValue value = player.value(key);
        // Only an absent or null value drops its line; a 0 is still shown.
        if (value.isUndefined() || value.isNull())
            continue;
        auto *detail = sportsText(persianDigits(jsonTextForm(value)) + suffix, 12, QFont::Normal, leader ? ink : muted);
        detail->setObjectName(u"squad-detail"_s);
        names->addWidget(detail);
    }
    line->addLayout(names, 1);

    auto *valueBox = new QVBoxLayout;
    valueBox->setSpacing(0);
    const QJsonValue value = player.value(category.field);
    // The dash marks a missing value, which keeps it apart from a real 0.
    auto *number = sportsText(value.isUndefined() || value.isNull() ? u"—"_s : persianDigits(jsonTextForm(value)), 24, QFont::ExtraBold,
                             leader ? ink : ThemeColor([](const Theme &t) { return t.colors.primary; }));
    number->setAlignment(Qt::AlignCenter);
    number->setObjectName(u"squad-value"_s);
    valueBox->addWidget(number);
    auto *unit = sportsText(category.unit, 11, QFont::Normal, leader ? ink : muted);
    unit->setAlignment(Qt::AlignCenter);
    valueBox->addWidget(unit);
    line->addLayout(valueBox);
    return row;
}

} // namespace

QList<QJsonObject> SquadStatsPage::playersOf(const QJsonValue &data)
{
    QList<QJsonObject> players;
    // Anything but an array gives an empty array here, and so no players.
    for (const QJsonValue &entry : data.toArray()) {
        // Checked before adding, so the list stops at exactly 50. Entries that aren't objects are
        // skipped without using up a place.
        if (players.size() >= mostPlayers)
            break;
        if (entry.isObject())
            players.append(entry.toObject());
    }
    return players;
}

// The outer widget is returned without a parent, so the caller has to take ownership of it.
QWidget *SquadStatsPage::framed(PortalClient *client, int initialCategory)
{
    auto *page = new QWidget;
    PortalPageChrome::pageFrame(page, u"آمار فصل"_s, new SquadStatsPage(client, initialCategory));
    return page;
}

// m_selected is initialised from the clamped m_initialCategory, which works because that member is
// declared first; keep their order in the class.
SquadStatsPage::SquadStatsPage(PortalClient *client, int initialCategory, QWidget *parent)
    : QWidget(parent), m_client(client), m_initialCategory(qBound(0, initialCategory, 3)), m_selected(m_initialCategory)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = PortalPageChrome::pageScroll();
    outer->addWidget(scroll);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(18, 18, 18, PortalPageChrome::bottomPadding(this));
    m_column->setSpacing(14);
    scroll->setWidget(content);

    auto *header = new RoundedSurface(outlinedLook(18));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 14, 16, 14);
    headerRow->setSpacing(12);
    headerRow->addWidget(new IconView(u"outlined/shield"_s, 32, [](const Theme &t) { return t.colors.primary; }), 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(sportsText(u"آمار بازیکنان تاروان"_s, 18, QFont::Bold, [](const Theme &t) { return t.colors.onSurface; }));
    titles->addWidget(sportsText(u"عملکرد بازیکنان در فصل جاری"_s, 12, QFont::Normal, [](const Theme &t) { return t.colors.onSurfaceVariant; }));
    headerRow->addLayout(titles, 1);
    m_column->addWidget(header);
    // Has to run between adding the header and the stretch: rebuild() inserts from position 1,
    // directly after the header, and the stretch must stay last.
    rebuild();
    m_column->addStretch(1);
}

void SquadStatsPage::select(int category)
{
    // Out-of-range input is clamped, so 7 becomes 3 and -1 becomes 0. Choosing the current
    // category again returns early and doesn't reload its board.
    category = qBound(0, category, 3);
    if (category == m_selected)
        return;
    m_selected = category;
    rebuild();
}

void SquadStatsPage::rebuild()
{
    const SquadStatCategory &category = SquadStatCategory::all().at(m_selected);
    // Position 0 is the header. Buttons, heading and section then go in at 1, 2 and 3, which
    // pushes the stretch to the end.
    int insertAt = 1;
    // The cast gives the list one common pointer type. On the first call all three are null and
    // nothing is removed.
    for (QWidget *old : {m_buttonsBox.data(), m_heading.data(), static_cast<QWidget *>(m_section)}) {
        if (old) {
            // A button of the old row may be in the middle of its click.
            old->hide();
            // Leaves the layout at once although the deletion waits for the event loop; otherwise
            // the old widgets would still count in the insert positions below.
            m_column->removeWidget(old);
            old->deleteLater();
        }
    }
    // A plain pointer, unlike the two QPointers, so it must be cleared by hand once its section is
    // due for deletion.
    m_section = nullptr;
    m_buttons.clear();

    auto *buttons = new QWidget;
    buttons->setObjectName(u"squad-categories"_s);
    auto *grid = new QGridLayout(buttons);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    const QList<SquadStatCategory> &all = SquadStatCategory::all();
    for (int i = 0; i < all.size(); ++i) {
        auto *button = new CategoryButton(all.at(i), i == m_selected);
        button->setObjectName(u"squad-category-%1"_s.arg(i));
        // Captures the index by value, since the loop variable is gone by the time of a click. The
        // click leads back into rebuild(), which replaces this very button.
        connect(button, &QAbstractButton::clicked, this, [this, i] { select(i); });
        // Fills two columns row by row: index 1 goes to row 0, column 1, and index 2 to row 1,
        // column 0.
        grid->addWidget(button, i / 2, i % 2);
        m_buttons.append(button);
    }
    m_column->insertWidget(insertAt++, buttons);
    m_buttonsBox = buttons;

    auto *heading = new QWidget;
    heading->setObjectName(u"squad-heading"_s);
    auto *headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 6, 0, 0);
    headingRow->setSpacing(8);
    // A copy for the colour function below, which the icon may call long after this method has
    // returned.
    const QString field = category.field;
    headingRow->addWidget(new IconView(category.icon, 22, [field](const Theme &t) { return squadStatAccent(t, field); }));
    headingRow->addWidget(sportsText(u"برترین "_s + category.title, 16, QFont::Bold, [](const Theme &t) { return t.colors.onSurface; }), 1);
    headingRow->addWidget(sportsText(category.unit, 11, QFont::Normal, [](const Theme &t) { return t.colors.onSurfaceVariant; }));
    m_column->insertWidget(insertAt++, heading);
    m_heading = heading;

    DataSection::Options<QJsonValue> options;
    const QPointer<PortalClient> client = m_client;
    const Endpoint board = category.board;
    // An empty object still counts as a body, so sportsRead() uses the read that takes one. The
    // copied client pointer and endpoint keep the loader independent of the page.
    options.loader = [client, board] { return sportsRead(client, board, QJsonObject()); };
    const QPointer<SquadStatsPage> self(this);
    // The builder has to return a widget even when the page is gone, so it gives an empty one
    // then.
    options.builder = [self](const QJsonValue &data) { return self ? self->board(data) : new QWidget; };
    options.key = m_selected;
    m_section = new DataSection(std::move(options));
    m_section->setObjectName(u"squad-board"_s);
    m_column->insertWidget(insertAt, m_section);
}

QWidget *SquadStatsPage::board(const QJsonValue &data) const
{
    // Reads the current index rather than a captured one; select() changes the index and replaces
    // the section in the same call, which keeps reply and category together.
    const SquadStatCategory &category = SquadStatCategory::all().at(m_selected);
    const QList<QJsonObject> players = playersOf(data);
    // Covers an empty board as well as a reply that isn't an array or holds no objects.
    if (players.isEmpty()) {
        auto *notice = new PortalNotice(category.icon, u"آمار "_s + category.title + u" هنوز منتشر نشده است"_s);
        notice->setObjectName(u"squad-empty"_s);
        return notice;
    }
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Keeps the order of the reply and numbers it from 1; nothing is sorted here, so the ranking
    // relies on the order received.
    for (int i = 0; i < players.size(); ++i)
        column->addWidget(squadPlayerRow(players.at(i), i + 1, category));
    return list;
}

} // namespace korvath
