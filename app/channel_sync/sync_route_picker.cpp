/*
 * Draws a source and a target tile and lets the user move between the routes the server offers.
 * The key of the chosen route is the one stored choice: both names are looked up from it in the
 * loaded list, with Telegram and Bale standing in while nothing matches. A tap opens a sheet of
 * names, turns the pick into a whole route, stores its key here and in the client, and then
 * announces the change. The tiles stay disabled until a list with at least one route has loaded.
 */
#include "channel_sync/sync_route_picker.h"

#include "channel_sync/sync_client.h"
#include "channel_sync/sync_route_loading.h"
#include "core/kit/bottom_sheet.h"
#include "core/kit/dialog_service.h"
#include "core/kit/icon_view.h"
#include "core/kit/icons.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

constexpr int routeChoiceHeight = 88;
constexpr int routeTileSize = 34;
// The tile less the inset of 4 that paintEvent() cuts on each side: 34 - 8 = 26. The three values
// have to change together.
constexpr int routeImageSize = 26;

} // namespace

SyncRouteChoice::SyncRouteChoice(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    makeKeyboardPressable(this);
    setMinimumHeight(routeChoiceHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Colours are read from the theme while painting, so a repaint is enough to follow a theme
    // change.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void SyncRouteChoice::setChoice(const QString &label, const QString &messenger)
{
    m_label = label;
    m_messenger = messenger;
    // The caption is painted by hand and not set as button text, so assistive tools learn it only
    // from here.
    setAccessibleName(caption());
    update();
}

QString SyncRouteChoice::caption() const
{
    return m_label + u": "_s + SyncRoutePicker::displayName(m_messenger);
}

QColor SyncRouteChoice::tileColor(const QString &messenger)
{
    // Every messenger other than Bale gets the second colour, Rubika included.
    return messenger == u"Bale"_s ? QColor(0x08, 0x7A, 0x55) : QColor(0x11, 0x75, 0xA5);
}

QSize SyncRouteChoice::sizeHint() const
{
    return {140, routeChoiceHeight};
}

void SyncRouteChoice::paintEvent(QPaintEvent *)
{
    const Theme &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    paintRoundedBox(painter, QRectF(rect()), 16, enabled ? theme.colors.secondaryContainer : theme.colors.surfaceContainerHigh);
    // Centred across and 12 from the top: at a width of 140 the left edge is (140 - 34) / 2 = 53.
    const QRectF tile((width() - routeTileSize) / 2.0, 12, routeTileSize, routeTileSize);
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 9, 9);
    QColor tileColor = SyncRouteChoice::tileColor(m_messenger);
    if (!enabled)
        tileColor.setAlphaF(0.5);
    painter.fillPath(tilePath, tileColor);
    // The messenger's packaged picture when there is one, else a plain messenger glyph.
    const QString picture = u":/assets/social/"_s + m_messenger.toLower() + u".png"_s;
    const QRectF image = tile.adjusted(4, 4, -4, -4);
    if (QFile::exists(picture))
        painter.drawImage(image, QImage(picture));
    else
        painter.drawPixmap(image.topLeft(),
                           iconPixmap(u"round/send"_s, Qt::white, routeImageSize, devicePixelRatioF()));
    TextStyle style = theme.labelLarge;
    style.weight = QFont::Bold;
    painter.setFont(style.font());
    painter.setPen(enabled ? theme.colors.onSecondaryContainer : theme.disabledForeground);
    // At a height of 88 the tile ends at 46, so the text starts at 52 and has 88 - 46 - 10 = 32 to
    // wrap in, which leaves 4 below.
    painter.drawText(QRectF(6, tile.bottom() + 6, width() - 12, height() - tile.bottom() - 10),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, caption());
}

SyncRoutePicker::SyncRoutePicker(SyncClient *client, bool disabled, QWidget *parent)
    : QWidget(parent), m_client(client), m_disabled(disabled), m_sourceChoice(new SyncRouteChoice),
      m_targetChoice(new SyncRouteChoice), m_errorText(new TextBlock)
{
    setLayoutDirection(Qt::RightToLeft);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(m_sourceChoice, 1);
    // The row reads right to left: the source stands on the right and the arrow points left.
    row->addWidget(new IconView(u"round/arrow_back"_s, 26, [](const Theme &theme) { return theme.colors.primary; }), 0,
                   Qt::AlignVCenter);
    row->addWidget(m_targetChoice, 1);
    column->addLayout(row);
    m_errorText->setTextStyle(currentTheme().bodySmall);
    m_errorText->setColor([](const Theme &theme) { return theme.colors.error; });
    column->addWidget(m_errorText);
    connect(m_sourceChoice, &QAbstractButton::clicked, this, [this] { pickRoute(true); });
    connect(m_targetChoice, &QAbstractButton::clicked, this, [this] { pickRoute(false); });
    // Without a client the key stays unset, no list is loaded and the tiles remain disabled.
    if (m_client)
        m_selected = m_client->route();
    // Gives the tiles their names and disabled state before the list arrives.
    refresh();
    // The loader fills these members by reference and calls refresh() only while this picker
    // exists, which is why the lambda may capture this.
    loadSyncRoutes(this, m_client, {m_routes, m_selected, m_error, [this] { refresh(); }});
}

// For display only: routes are compared by the untranslated name, and a name not listed here is
// shown as it is.
QString SyncRoutePicker::displayName(const QString &messenger)
{
    if (messenger == u"Telegram"_s)
        return u"تلگرام"_s;
    if (messenger == u"Bale"_s)
        return u"بله"_s;
    if (messenger == u"Rubika"_s)
        return u"روبیکا"_s;
    return messenger;
}

void SyncRoutePicker::setDisabledFlag(bool disabled)
{
    m_disabled = disabled;
    refresh();
}

// Empty when no key is chosen, when the list has not loaded, or when the key is not in it.
std::optional<QJsonObject> SyncRoutePicker::current() const
{
    for (const QJsonObject &route : m_routes) {
        if (m_selected && route.value(u"key"_s).toString() == *m_selected)
            return route;
    }
    return std::nullopt;
}

QString SyncRoutePicker::source() const
{
    const auto route = current();
    return route ? route->value(u"source"_s).toString() : u"Telegram"_s;
}

QString SyncRoutePicker::target() const
{
    const auto route = current();
    return route ? route->value(u"target"_s).toString() : u"Bale"_s;
}

// The source side offers every source, while the target side offers only targets that the current
// source reaches. Choosing a source can therefore change the target too.
QCoro::Task<> SyncRoutePicker::pickRoute(bool sourceSide)
{
    if (m_disabled || m_routes.isEmpty())
        co_return;
    QPointer<SyncRoutePicker> self(this);
    QStringList options;
    for (const QJsonObject &route : std::as_const(m_routes)) {
        if (!sourceSide && route.value(u"source"_s).toString() != source())
            continue;
        const QString name = route.value(sourceSide ? u"source"_s : u"target"_s).toString();
        // Several routes may share a name, so each is offered once; the sheet's answer is an index
        // into this list.
        if (!options.contains(name))
            options.append(name);
    }
    const QString current = sourceSide ? source() : target();
    QList<SheetChoice> choices;
    for (const QString &option : std::as_const(options))
        choices.append({displayName(option), option == current ? u"round/check_circle"_s : u"round/forum"_s});
    const std::optional<int> chosen =
        co_await DialogService::current().sheet(this, sourceSide ? u"انتخاب مبدأ"_s : u"انتخاب مقصد"_s, choices);
    // The picker may have been deleted or disabled while the sheet was open, so both are tested
    // again before the pick counts.
    if (!self || !chosen || *chosen < 0 || *chosen >= options.size() || m_disabled)
        co_return;
    const QString choice = options.at(*chosen);
    QList<QJsonObject> matching;
    for (const QJsonObject &route : std::as_const(m_routes)) {
        const bool matches = sourceSide ? route.value(u"source"_s).toString() == choice
                                        : route.value(u"source"_s).toString() == source()
                                              && route.value(u"target"_s).toString() == choice;
        if (matches)
            matching.append(route);
    }
    if (matching.isEmpty())
        co_return;
    // Keeps the current target where the new source allows it. Going from Bale→Rubika to source
    // Telegram, with Telegram→Bale listed before Telegram→Rubika, picks the latter; without such a
    // match the first route stands.
    QJsonObject picked = matching.first();
    for (const QJsonObject &route : std::as_const(matching)) {
        if (route.value(u"target"_s).toString() == target()) {
            picked = route;
            break;
        }
    }
    m_selected = picked.value(u"key"_s).toString();
    if (m_client)
        m_client->setRoute(m_selected);
    refresh();
    // Emitted last, so a listener that reads the picker or the client finds the new route.
    Q_EMIT routeChanged();
}

void SyncRoutePicker::refresh()
{
    m_sourceChoice->setChoice(u"مبدأ"_s, source());
    m_targetChoice->setChoice(u"مقصد"_s, target());
    // After a failed first load the list is still empty, so the tiles stay disabled and the error
    // below them tells why.
    const bool enabled = !m_disabled && !m_routes.isEmpty();
    m_sourceChoice->setEnabled(enabled);
    m_targetChoice->setEnabled(enabled);
    m_errorText->setText(m_error.value_or(QString()));
    m_errorText->setVisible(m_error.has_value());
}

} // namespace korvath
