/*
 * Draws the floating tab bar: the bar paints the pill and the sliding marker, and one child button
 * for each tab paints its icon and label on top. A press only calls m_onSelected; the owner
 * answers with configure(), which fades the entries, moves the marker or, when the tabs or account
 * label differ, builds new entries. m_tabs and m_entries run in step, index for index, and the
 * lookups and layout rely on that. Positions are counted from the right edge by hand, whatever the
 * widget's layout direction.
 */
#include "shell/portal_bottom_bar.h"

#include "account/private_profile_avatar.h"
#include "core/kit/clock_animation.h"
#include "core/kit/keyboard_press.h"
#include "core/text/display_text.h"
#include "core/kit/icons.h"
#include "core/kit/leading_text.h"
#include "core/state/motion.h"
#include "core/net/portal_client.h"
#include "core/kit/theme.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

constexpr QRgb brand = 0xFF0755AD;
constexpr QRgb marker = 0xFF023D85;
constexpr QRgb selectedForeground = 0xFFBFE3FF;
// The space between the pill's edge and its contents. layoutEntries() and paintEvent() both use
// it, which keeps the marker under the button it belongs to.
constexpr int inner = 4;

struct EntryLook
{
    QString label;
    QString outlinedIcon;
    QString filledIcon;
};

EntryLook lookOf(PortalTab tab, const std::optional<QString> &accountLabel)
{
    // labelFor() calls back here for the four tabs with a case of their own, and the default calls
    // labelFor(). The two lists must match: a tab added there without a case here would make them
    // call each other without end.
    switch (tab) {
    case PortalTab::Home: return {u"خانه"_s, u"outlined/home"_s, u"round/home"_s};
    case PortalTab::Sports: return {u"مسابقات"_s, u"outlined/sports_soccer"_s, u"round/sports_soccer"_s};
    case PortalTab::Sync: return {u"پیام‌رسان‌ها"_s, u"outlined/forum"_s, u"round/forum"_s};
    case PortalTab::Shareholding: return {u"سهامداری"_s, u"outlined/account_balance"_s, u"round/account_balance"_s};
    default: return {PortalBottomBar::labelFor(tab, accountLabel), u"outlined/person"_s, u"round/person"_s};
    }
}

// The height the label's lines take in the font as it is drawn: the letters' dots below the
// line ("پ", "ی") and marks above it need the font's whole ascent and descent, more than the
// nominal line height of 1.2.
qreal barLabelHeight(int lines)
{
    qreal height = 0;
    // Both weights are measured and the taller one wins, so the icon and label do not shift when
    // an entry becomes selected and its font turns bold.
    for (const bool selected : {false, true}) {
        const QFontMetricsF metrics(PortalBottomBar::labelFont(selected));
        height = qMax(height, metrics.height() + metrics.lineSpacing() * (lines - 1));
    }
    return std::ceil(height);
}

// One entry: icon above label, a button for the mouse, the keyboard and screen readers.
class BarEntry : public QAbstractButton
{
public:
    // The fade starts at its final value, so an entry created as selected appears so at once. With
    // an avatar the entry paints no icon of its own.
    BarEntry(PortalTab tab, const EntryLook &look, bool selected, int lines, QWidget *avatar, QWidget *parent)
        : QAbstractButton(parent), m_look(look), m_lines(lines), m_avatar(avatar), m_fade(new ClockAnimation(selected ? 1 : 0, this))
    {
        setObjectName(u"portal-tab-"_s + portalTabName(tab));
        setCheckable(true);
        setChecked(selected);
        setToolTip(plainToolTip(look.label));
        setAccessibleName(look.label);
        setCursor(Qt::PointingHandCursor);
        makeKeyboardPressable(this, KeyboardStop{Qt::TabFocus});
        if (m_avatar) {
            // The avatar gets its parent before the entry is first shown, so showing the entry
            // shows it too. Being transparent for the mouse, it lets clicks through to the button.
            m_avatar->setParent(this);
            m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        connect(m_fade, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }

    void setSelected(bool selected)
    {
        if (isChecked() == selected)
            return;
        setChecked(selected);
        m_fade->animateTo(selected ? 1 : 0, Motion::duration(150));
        // The state in this event names what changed, not its new value, so checked is set for
        // deselecting as well; a screen reader asks the button for the value.
        QAccessibleStateChangeEvent event(this, [] {
            QAccessible::State state;
            state.checked = true;
            return state;
        }());
        QAccessible::updateAccessibility(&event);
        update();
    }

    qreal selection() const { return m_fade->value(); }
    // The label starts 2 below the 24 high icon. In an entry 52 high with a label height of 18,
    // iconTop() gives (52 − 24 − 2 − 18) / 2 = 4, so the label begins at 30.
    QRectF labelBox() const { return QRectF(2, iconTop() + 24 + 2, width() - 4, barLabelHeight(m_lines)); }

protected:
    // A click only asks the bar; the entry turns selected when the bar is given its new tab.
    void nextCheckState() override {}

    void resizeEvent(QResizeEvent *) override
    {
        if (m_avatar)
            m_avatar->move((width() - m_avatar->width()) / 2, iconTop());
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal ratio = devicePixelRatioF();
        const qreal selected = m_fade->value();
        if (!m_avatar) {
            const QPointF at((width() - 24) / 2.0, iconTop());
            // The two icons cross-fade: at 0.25 the outlined one is drawn at 0.75 and the filled
            // one at 0.25. The label does not fade; its weight and colour follow isChecked() at
            // once, which is why the opacity goes back to 1 first.
            if (selected < 1) {
                painter.setOpacity(1 - selected);
                painter.drawPixmap(at, iconPixmap(m_look.outlinedIcon, Qt::white, 24, ratio));
            }
            if (selected > 0) {
                painter.setOpacity(selected);
                painter.drawPixmap(at, iconPixmap(m_look.filledIcon, QColor(selectedForeground), 24, ratio));
            }
            painter.setOpacity(1);
        }
        const QFont font = PortalBottomBar::labelFont(isChecked());
        painter.setFont(font);
        painter.setPen(isChecked() ? QColor(selectedForeground) : QColor(Qt::white));
        const QRectF box = labelBox();
        // The text is drawn with word wrap, so a long label on a one-line bar is fitted to the
        // width first; otherwise it would run into a second line below its box.
        const QString text = m_lines == 1 ? fittedLine(font, m_look.label, box.width()) : m_look.label;
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    }

private:
    // Icon and label centred together in the entry.
    int iconTop() const { return qMax(0, (height() - 24 - 2 - int(barLabelHeight(m_lines))) / 2); }

    EntryLook m_look;
    int m_lines;
    QWidget *m_avatar;
    ClockAnimation *m_fade;
};

} // namespace

PortalBottomBar::PortalBottomBar(QList<PortalTab> tabs, PortalTab current, std::function<void(PortalTab)> onSelected,
                                 std::optional<QString> accountLabel, PortalClient *client, QWidget *parent)
    : QWidget(parent), m_tabs(std::move(tabs)), m_current(current), m_onSelected(std::move(onSelected)),
      m_accountLabel(std::move(accountLabel)), m_client(client), m_marker(new ClockAnimation(0, this))
{
    setObjectName(u"portal-glass-shell"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(heightFor(1.0));
    m_marker->setEasing(QEasingCurve::OutCubic);
    connect(m_marker, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    // Entries come first, then the marker is set without animation, so the bar opens with it
    // already in place.
    rebuild();
    m_marker->setValue(targetPosition());
}

PortalBottomBar::~PortalBottomBar() = default;

int PortalBottomBar::labelLines(qreal textScale)
{
    // At scale 1.0 a line is 13.2 high and stays single; above about 1.3 it passes 17.2 and the
    // labels get two lines.
    const qreal h = 1.2 * 11 * textScale;
    return h > 17.2 ? 2 : 1;
}

int PortalBottomBar::heightFor(qreal textScale)
{
    const qreal h = 1.2 * 11 * textScale;
    // Scale 1.0 gives 42 + 13.2, rounded to 55 and raised to the minimum of 60. Scale 1.5 gives 42
    // + 2 × 19.8, rounded to 82.
    return qMax(60, qRound(42 + h * labelLines(textScale)));
}

QString PortalBottomBar::labelFor(PortalTab tab, const std::optional<QString> &accountLabel)
{
    switch (tab) {
    case PortalTab::Home:
    case PortalTab::Sports:
    case PortalTab::Sync:
    case PortalTab::Shareholding:
        return lookOf(tab, accountLabel).label;
    default:
        break;
    }
    if (!accountLabel)
        return u"ورود"_s;
    // Only the first word fits the narrow entry: "حساب من" becomes "حساب". Only an ordinary space
    // separates words here.
    const qsizetype blank = accountLabel->indexOf(QLatin1Char(' '));
    return blank < 0 ? *accountLabel : accountLabel->left(blank);
}

void PortalBottomBar::configure(QList<PortalTab> tabs, PortalTab current, std::optional<QString> accountLabel)
{
    // Compared before the members are overwritten. Unchanged entries are kept so that their fade
    // can run; new ones start in their final state.
    const bool sameEntries = tabs == m_tabs && accountLabel == m_accountLabel;
    m_tabs = std::move(tabs);
    m_accountLabel = std::move(accountLabel);
    m_current = current;
    if (sameEntries) {
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            static_cast<BarEntry *>(m_entries[i])->setSelected(m_tabs[i] == m_current);
    } else {
        rebuild();
    }
    // The marker also moves after a rebuild, because the number of tabs changes its target:
    // Sports, at index 1, is at 0 among three tabs and at −1/3 among four.
    m_marker->animateTo(targetPosition(), Motion::duration(210));
}

QStringList PortalBottomBar::labels() const
{
    QStringList result;
    for (PortalTab tab : m_tabs)
        result.append(lookOf(tab, m_accountLabel).label);
    return result;
}

qreal PortalBottomBar::markerPosition() const
{
    return m_marker->value();
}

qreal PortalBottomBar::markerTarget() const
{
    return targetPosition();
}

qreal PortalBottomBar::entrySelection(PortalTab tab) const
{
    const qsizetype index = m_tabs.indexOf(tab);
    if (index < 0 || index >= m_entries.size())
        return 0;
    // The cast holds because rebuild() is the one place that fills m_entries, and it adds only
    // BarEntry objects.
    return static_cast<const BarEntry *>(m_entries.at(index))->selection();
}

QFont PortalBottomBar::labelFont(bool selected)
{
    return TextStyle{11, selected ? QFont::Bold : QFont::Medium, 1.2}.font();
}

QRectF PortalBottomBar::labelBox(PortalTab tab) const
{
    const qsizetype index = m_tabs.indexOf(tab);
    if (index < 0 || index >= m_entries.size())
        return {};
    return static_cast<const BarEntry *>(m_entries.at(index))->labelBox();
}

bool PortalBottomBar::showsAvatar() const
{
    for (QWidget *entry : m_entries) {
        if (entry->findChild<PrivateProfileAvatar *>())
            return true;
    }
    return false;
}

qreal PortalBottomBar::targetPosition() const
{
    const qsizetype n = m_tabs.size();
    if (n <= 1)
        return 0;
    // Maps the index to −1 for the first entry up to 1 for the last: index 3 of five gives 2 × 3 /
    // 4 − 1 = 0.5. A current tab without an entry, such as Videos from the drawer, counts as the
    // first. One tab or none returned above, which avoids dividing by 0.
    const qsizetype found = m_tabs.indexOf(m_current);
    const qsizetype i = qBound<qsizetype>(0, found < 0 ? 0 : found, n - 1);
    return 2.0 * qreal(i) / qreal(n - 1) - 1.0;
}

void PortalBottomBar::rebuild()
{
    qDeleteAll(m_entries);
    m_entries.clear();
    const int lines = labelLines(1.0);
    for (PortalTab tab : std::as_const(m_tabs)) {
        const bool account = tab != PortalTab::Home && tab != PortalTab::Sports && tab != PortalTab::Sync
            && tab != PortalTab::Shareholding;
        // The avatar needs both a signed-in account label and a client; without them the entry
        // shows the person icon.
        QWidget *avatar = account && m_accountLabel && m_client ? new PrivateProfileAvatar(m_client, 25, false) : nullptr;
        auto *entry = new BarEntry(tab, lookOf(tab, m_accountLabel), tab == m_current, lines, avatar, this);
        connect(entry, &QAbstractButton::clicked, this, [this, tab] {
            if (m_onSelected)
                m_onSelected(tab);
        });
        // A child added to a parent that is already visible stays hidden until it is shown, as
        // happens when configure() brings new tabs.
        entry->show();
        m_entries.append(entry);
    }
    layoutEntries();
}

void PortalBottomBar::resizeEvent(QResizeEvent *)
{
    layoutEntries();
}

void PortalBottomBar::layoutEntries()
{
    const qsizetype n = m_entries.size();
    if (n == 0)
        return;
    // With a width of 436 and four entries each gets 107: the first spans 325 to 432 and the last
    // 4 to 111. An empty bar returned above, before the division.
    const qreal width = (this->width() - 2.0 * inner) / qreal(n);
    for (qsizetype i = 0; i < n; ++i) {
        // Entries run from the start (right) edge.
        const qreal right = this->width() - inner - width * qreal(i);
        m_entries[i]->setGeometry(QRectF(right - width, inner, width, height() - 2 * inner).toRect());
    }
}

QSize PortalBottomBar::sizeHint() const
{
    return QSize(436, heightFor(1.0));
}

void PortalBottomBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = currentTheme().dark;
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = box.height() / 2;

    // A soft shadow under the pill.
    for (int i = 4; i >= 1; --i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 20, 60, 10));
        painter.drawRoundedRect(box.adjusted(-i * 0.5, i * 0.5, i * 0.5, i * 0.8), radius, radius);
    }
    // Qt Widgets has no backdrop filter to blur what scrolls beneath, so the glass is denser
    // than a blurred one would need, keeping the white labels readable over any page.
    QPainterPath pill;
    pill.addRoundedRect(box, radius, radius);
    QColor glass(brand);
    glass.setAlphaF(0.88);
    painter.fillPath(pill, glass);
    QColor outline(Qt::white);
    outline.setAlphaF(dark ? 0.22 : 0.68);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(pill);

    const qsizetype n = qMax<qsizetype>(1, m_tabs.size());
    const qreal slot = (box.width() - 2 * inner) / qreal(n);
    // −1 is the start (right) edge, 1 the end (left) edge.
    const qreal travel = box.width() - 2 * inner - slot;
    // For a width of 436, five tabs and a value of 0.5, the slot is 85.2 and the travel 340.8, so
    // the marker's right edge is 435 − 4 − 0.75 × 340.8 = 175.4, three slots in from the first.
    // With a single tab the travel is 0 and the value has no effect.
    const qreal right = box.right() - inner - (m_marker->value() + 1) / 2 * travel;
    const QRectF markerBox(right - slot, box.top() + inner, slot, box.height() - 2 * inner);
    QColor fill(marker);
    fill.setAlphaF(dark ? 0.70 : 0.78);
    painter.setBrush(fill);
    QColor edge(Qt::white);
    edge.setAlphaF(0.20);
    painter.setPen(QPen(edge, 1));
    painter.drawRoundedRect(markerBox, markerBox.height() / 2, markerBox.height() / 2);
}

} // namespace korvath
