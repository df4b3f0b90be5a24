#include "shell/portal_drawer.h"

#include "core/kit/brand_logo.h"
#include "core/kit/clock_animation.h"
#include "core/kit/focus.h"
#include "core/kit/icons.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/leading_text.h"
#include "core/kit/portal_page_chrome.h"
#include "core/state/motion.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

constexpr QRgb drawerBrand = 0xFF0755AD;
constexpr QRgb drawerDarkBlue = 0xFF00418C;
constexpr QRgb lightBlue = 0xFFDCEBFF;

class DrawerTile : public QAbstractButton
{
public:
    explicit DrawerTile(const DrawerItem &item, QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(52);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        makeKeyboardPressable(this, KeyboardStop{Qt::StrongFocus, 14});
        setItem(item);
        // The action of the entry as it is now; a copy, as running it may rebuild the drawer.
        connect(this, &QAbstractButton::clicked, this, [this] {
            const std::function<void()> action = m_item.action;
            if (action)
                action();
        });
    }

    void setItem(const DrawerItem &item)
    {
        m_item = item;
        setObjectName(item.key);
        setAccessibleName(item.badge.isEmpty() ? item.title : item.title + u" "_s + item.badge);
        setChecked(item.selected);
        update();
    }

    QSize sizeHint() const override { return QSize(240, 52); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = m_item.selected;
        // The focus fill is the keyboard's: opened with the mouse, the first entry holds the
        // focus unseen, and only the current entry looks chosen.
        const bool keyboardFocus = showsKeyboardFocus(this);
        const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (selected || underMouse() || keyboardFocus) {
            QColor fill = selected ? QColor(Qt::white) : QColor(255, 255, 255, keyboardFocus ? 46 : 28);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(tile, 14, 14);
        }
        // The icon's square on the start side, the badge at the end, the title beside the icon.
        auto placed = [this](const QRectF &logical) {
            return QRectF(QStyle::visualRect(layoutDirection(), rect(), logical.toAlignedRect()));
        };
        const QRectF square = placed(QRectF(12, (height() - 34) / 2.0, 34, 34));
        painter.setPen(Qt::NoPen);
        painter.setBrush(selected ? QColor(lightBlue) : QColor(255, 255, 255, 36));
        painter.drawRoundedRect(square, 10, 10);
        const QColor iconColor = selected ? QColor(drawerDarkBlue) : QColor(Qt::white);
        painter.drawPixmap(square.center() - QPointF(11, 11), iconPixmap(m_item.icon, iconColor, 22, devicePixelRatioF()));

        QFont font = TextStyle{14, selected ? QFont::Bold : QFont::Medium, 1.4}.font();
        qreal end = 12;
        if (!m_item.badge.isEmpty()) {
            const QRectF badge = placed(QRectF(width() - end - 20, (height() - 20) / 2.0, 20, 20));
            painter.setBrush(QColor(0xFFFFB020));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(badge);
            painter.setPen(QColor(0xFF3A2400));
            painter.setFont(TextStyle{12, QFont::Bold, 1.2}.font());
            painter.drawText(badge, Qt::AlignCenter, m_item.badge);
            end += 28;
        }
        painter.setFont(font);
        painter.setPen(selected ? QColor(0xFF0B2545) : QColor(Qt::white));
        const qreal start = 12 + 34 + 12;
        paintLeadingText(painter, this, placed(QRectF(start, 0, width() - start - end, height())), m_item.title);
    }

    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    DrawerItem m_item;
};

class DrawerHeading : public QWidget
{
public:
    explicit DrawerHeading(const QString &title, QWidget *parent = nullptr) : QWidget(parent), m_title(title)
    {
        setFixedHeight(30);
        setAccessibleName(title);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont font = TextStyle{12, QFont::Bold, 1.3}.font();
        painter.setFont(font);
        painter.setPen(QColor(255, 255, 255, 210));
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(m_title);
        painter.drawText(QRectF(width() - 8 - textWidth, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignRight, m_title);
        painter.setPen(QPen(QColor(255, 255, 255, 70), 1));
        const qreal y = height() / 2.0;
        painter.drawLine(QPointF(8, y), QPointF(width() - 8 - textWidth - 10, y));
    }

private:
    QString m_title;
};

// The drawer's panel: brand header, then the list over the brand surface with a vertical shade.
class DrawerPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient shade(0, 0, 0, height());
        const bool dark = currentTheme().dark;
        shade.setColorAt(0, QColor(drawerBrand));
        shade.setColorAt(1, dark ? QColor(0xFF04214A) : QColor(0xFF043C80));
        painter.fillRect(rect(), shade);
    }
};

} // namespace

PortalDrawer::PortalDrawer(QWidget *parent)
    : QWidget(parent),
      m_panel(new DrawerPanel(this)),
      m_name(new TextBlock),
      m_scroll(PortalPageChrome::pageScroll()),
      m_list(nullptr),
      m_slide(new ClockAnimation(0, this)),
      m_focusReturn(new FocusReturn(this))
{
    setObjectName(u"portal-drawer"_s);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget;
    header->setObjectName(u"drawer-brand-header"_s);
    header->setFixedHeight(66);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 13, 16, 13);
    headerRow->setSpacing(12);
    auto *logo = new BrandLogo(QSize(40, 40));
    m_name->setTextStyle(TextStyle{14, QFont::Bold, 1.4});
    m_name->setColor(QColor(Qt::white));
    m_name->setMaxLines(1);
    headerRow->addWidget(logo);
    headerRow->addWidget(m_name, 1, Qt::AlignVCenter);
    column->addWidget(header);

    m_scroll->setAttribute(Qt::WA_TranslucentBackground);
    auto *listBox = new QWidget;
    listBox->setAttribute(Qt::WA_TranslucentBackground);
    m_list = new QVBoxLayout(listBox);
    m_list->setContentsMargins(12, 12, 12, 12);
    m_list->setSpacing(12);
    m_scroll->setWidget(listBox);
    m_hints = new FocusHints(listBox);
    column->addWidget(m_scroll, 1);

    m_slide->setEasing(QEasingCurve::OutCubic);
    connect(m_slide, &ClockAnimation::valueChanged, this, [this] {
        place();
        update();
    });
    connect(m_slide, &ClockAnimation::finished, this, [this] {
        if (!m_open)
            hide();
    });
    setHeaderName(u"کوروات"_s);
}

void PortalDrawer::setHeaderName(const QString &name)
{
    m_name->setText(name);
}

QString PortalDrawer::headerName() const
{
    return m_name->text();
}

void PortalDrawer::setItems(const QList<DrawerItem> &items)
{
    m_items = items;
    // The entries are made anew on every rebuild of the shell, the drawer open or not. An entry
    // that stays (by its key) keeps its tile, and with it the keyboard focus and the list's
    // place; only the entries that go are deleted.
    auto identity = [](const DrawerItem &item) {
        return item.heading ? u"heading:"_s + item.title : item.key.isEmpty() ? u"title:"_s + item.title : item.key;
    };
    QHash<QString, QWidget *> kept;
    while (QLayoutItem *old = m_list->takeAt(0)) {
        if (QWidget *widget = old->widget())
            kept.insert(widget->property("korvathDrawerIdentity").toString(), widget);
        delete old;
    }
    for (const DrawerItem &item : items) {
        const QString id = identity(item);
        QWidget *widget = kept.take(id);
        if (auto *tile = dynamic_cast<DrawerTile *>(widget))
            tile->setItem(item);
        else if (!widget)
            widget = item.heading ? static_cast<QWidget *>(new DrawerHeading(item.title)) : new DrawerTile(item);
        widget->setProperty("korvathDrawerIdentity", id);
        m_list->addWidget(widget);
        // Children in the order shown, which screen readers follow.
        widget->raise();
    }
    m_list->addStretch();
    // Shown at once rather than when the layout gets round to it: a hidden entry cannot take
    // the keyboard focus.
    const QList<QWidget *> tiles = entries();
    if (isVisible()) {
        for (QWidget *tile : tiles)
            tile->show();
    }
    // An entry that goes with the focus lets it go first: hidden with it, it would pass it down
    // the list, which would scroll along.
    for (QWidget *gone : std::as_const(kept)) {
        m_hints->letGo(gone);
        gone->hide();
        gone->deleteLater();
    }
}

QStringList PortalDrawer::titles() const
{
    QStringList titles;
    for (const DrawerItem &item : m_items) {
        if (!item.heading)
            titles.append(item.title);
    }
    return titles;
}

bool PortalDrawer::trigger(const QString &title)
{
    for (const DrawerItem &item : std::as_const(m_items)) {
        if (!item.heading && item.title == title && item.action) {
            const std::function<void()> action = item.action;
            action();
            return true;
        }
    }
    return false;
}

void PortalDrawer::open()
{
    if (m_open)
        return;
    m_open = true;
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    show();
    raise();
    // At its top every time, "خانه" first.
    m_scroll->verticalScrollBar()->setValue(0);
    const QList<QWidget *> tiles = entries();
    if (!tiles.isEmpty())
        tiles.first()->setFocus(Qt::TabFocusReason);
    else
        setFocus();
    m_slide->animateTo(1, Motion::duration(250));
    Q_EMIT openChanged(true);
}

void PortalDrawer::close()
{
    if (!m_open)
        return;
    m_open = false;
    // Before it slides away or hides: hidden with the focus, it would hand it on down the window.
    m_focusReturn->leave();
    m_slide->animateTo(0, Motion::duration(200));
    if (!m_slide->isRunning())
        hide();
    Q_EMIT openChanged(false);
}

int PortalDrawer::panelWidth() const
{
    return qMin(320, qRound(width() * 0.84));
}

void PortalDrawer::place()
{
    const int panel = panelWidth();
    // Slides in from the right (the start side of a right-to-left screen).
    const int x = width() - qRound(panel * m_slide->value());
    m_panel->setGeometry(x, 0, panel, height());
}

void PortalDrawer::resizeEvent(QResizeEvent *)
{
    place();
}

void PortalDrawer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(120 * m_slide->value())));
}

void PortalDrawer::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        close();
}

QList<QWidget *> PortalDrawer::entries() const
{
    QList<QWidget *> tiles;
    for (int i = 0; i < m_list->count(); ++i) {
        if (auto *tile = qobject_cast<QAbstractButton *>(m_list->itemAt(i)->widget()))
            tiles.append(tile);
    }
    return tiles;
}

// While open the drawer is modal for the keyboard: Tab and Shift+Tab go round its entries and
// never reach what lies under the scrim.
bool PortalDrawer::focusNextPrevChild(bool next)
{
    if (!m_open)
        return QWidget::focusNextPrevChild(next);
    const QList<QWidget *> tiles = entries();
    if (tiles.isEmpty())
        return true;
    const qsizetype at = tiles.indexOf(QApplication::focusWidget());
    const qsizetype count = tiles.size();
    const qsizetype target = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    QWidget *tile = tiles.at(target);
    // Brought into view as it takes the focus, as every control the keyboard moves to.
    tile->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void PortalDrawer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace korvath
