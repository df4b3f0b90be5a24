/*
 * Provides the controls of the sports views: a collapsible section, a sideways row of choice
 * buttons, an outlined action button and a container that arranges actions in one or two columns.
 * The section and the choice row leave state to their owner: Qt flips a checkable button before
 * its click arrives, so their handlers first put the check mark back and then call the owner's
 * callback. The painted buttons read the theme on each paint and repaint when it changes. The
 * container measures and places its actions with one shared routine, so the height it reports
 * matches the layout it applies.
 */
#include "sports/sports_controls.h"

#include "core/kit/icons.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/leading_text.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/sideways_strip.h"
#include "core/kit/theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Space between stage buttons and between the two action columns. twoColumnsAt and place both
// subtract it, so the width test and the real cells agree.
constexpr int controlsGap = 8;

// The disclosure's header: icon, title and a chevron on the primary-container colour.
class DisclosureHeader : public QAbstractButton
{
public:
    // The button is checkable because its checked state carries "expanded" and selects the
    // chevron. SportsDisclosure keeps that state in step with its own.
    DisclosureHeader(const QString &title, const QString &icon) : m_icon(icon)
    {
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        makeKeyboardPressable(this, KeyboardStop{Qt::StrongFocus, 14});
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

    // The vertical policy is Fixed, so 56 is the header's real height; the width of 240 is merely
    // a preference, as the header expands sideways.
    QSize sizeHint() const override { return QSize(240, 56); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintRoundedBox(painter, QRectF(rect()), 14,
                        isDown() ? blendOver(theme.colors.primaryContainer, theme.colors.primary, 0.1) : theme.colors.primaryContainer);
        const bool rtl = isRightToLeft();
        const int icon = 23;
        const qreal dpr = devicePixelRatioF();
        const qreal iconX = rtl ? width() - 16 - icon : 16;
        painter.drawPixmap(QPointF(iconX, (height() - icon) / 2.0), iconPixmap(m_icon, theme.colors.primary, icon, dpr));
        const int chevron = 22;
        const qreal chevronX = rtl ? 14 : width() - 14 - chevron;
        painter.drawPixmap(QPointF(chevronX, (height() - chevron) / 2.0),
                           iconPixmap(isChecked() ? u"round/expand_less"_s : u"round/expand_more"_s, theme.colors.onPrimaryContainer,
                                      chevron, dpr));
        TextStyle style = theme.titleSmall;
        style.size = 14;
        style.weight = QFont::Bold;
        painter.setFont(style.font());
        painter.setPen(theme.colors.onPrimaryContainer);
        // The title takes what is left between icon and chevron. At width 360, left to right, the
        // icon starts at 16, the title runs from 51 to 316 and the chevron starts at 324. Right to
        // left, the title runs from 44 to 309, between the chevron's end and the icon at 321.
        const QRectF textBox(rtl ? chevronX + chevron + 8 : iconX + icon + 12, 0,
                             width() - (16 + icon + 12) - (14 + chevron + 8), height());
        paintLeadingText(painter, this, textBox, text());
    }

private:
    QString m_icon;
};

// One stage button: filled when selected, its label on up to two lines.
class StageButton : public QAbstractButton
{
public:
    // The selection is fixed at construction and paintEvent draws from m_selected, not from
    // isChecked(), so the short flip of the check mark during a click does not alter the look. The
    // picker passes one size to all its buttons.
    StageButton(const QString &label, bool selected, QSize size) : m_selected(selected)
    {
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setChecked(selected);
        setFixedSize(size);
        setCursor(Qt::PointingHandCursor);
        makeKeyboardPressable(this);
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintRoundedBox(painter, QRectF(rect()), 12, m_selected ? theme.colors.primary : theme.colors.surface,
                        QColor(m_selected ? 0xFF0755AD : 0xFFC5D8ED), 1.5, 0.75);
        TextStyle style;
        style.size = 13;
        style.weight = QFont::DemiBold;
        style.lineHeight = 1.6;
        QFont font = style.font();
        painter.setFont(font);
        painter.setPen(m_selected ? theme.colors.onPrimary : theme.colors.onSurface);
        // At most two lines, the second cut with an ellipsis.
        const QRectF box = QRectF(rect()).adjusted(8, 4, -8, -4);
        QTextLayout layout(text(), font);
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(layoutDirection());
        layout.setTextOption(option);
        layout.beginLayout();
        QList<QTextLine> lines;
        // Lines are made one at a time: createLine returns an invalid line once the text is used
        // up, and the limit of two leaves any further text without a line.
        while (lines.size() < 2) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(box.width());
            lines.append(line);
        }
        layout.endLayout();
        const qreal spacing = style.lineSpacing();
        // Centres the block of lines in the box. With a box 48 high and a spacing of 20, one line
        // starts 14 below the box's top and two lines start 4 below it.
        const qreal top = box.top() + (box.height() - spacing * lines.size()) / 2;
        for (int i = 0; i < lines.size(); ++i) {
            QString piece = text().mid(lines.at(i).textStart(), lines.at(i).textLength());
            // When text remains after the last line, the cut is made on everything from that
            // line's start. The line's own piece already fits the width, so eliding it alone would
            // add no ellipsis.
            if (i == lines.size() - 1 && lines.at(i).textStart() + lines.at(i).textLength() < text().size())
                piece = QFontMetricsF(font).elidedText(text().mid(lines.at(i).textStart()), Qt::ElideRight, box.width());
            // A wrapped piece can end with the space it was broken at; trimming keeps that space
            // from shifting the centred text.
            painter.drawText(QRectF(box.left(), top + i * spacing, box.width(), spacing), Qt::AlignCenter, piece.trimmed());
        }
    }

private:
    bool m_selected;
};

} // namespace

// ---- SportsDisclosure

SportsDisclosure::SportsDisclosure(const QString &title, const QString &icon, bool expanded, std::function<void()> onToggle,
                                   std::function<QWidget *()> buildChild, QWidget *parent)
    : QWidget(parent), m_expanded(!expanded), m_buildChild(std::move(buildChild)), m_header(new DisclosureHeader(title, icon))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_header->setObjectName(u"disclosure-header"_s);
    m_column->addWidget(m_header);
    // By the time clicked arrives, Qt has already toggled the header. The mark goes back to
    // m_expanded before onToggle runs, so a setExpanded call made from the callback has the last
    // word, and nothing of the section is touched after the owner's code.
    connect(m_header, &QAbstractButton::clicked, this, [this, onToggle] {
        m_header->setChecked(m_expanded); // the owner decides
        if (onToggle)
            onToggle();
    });
    // m_expanded was initialised to the opposite value so that this call gets past the equality
    // check in setExpanded and really sets the header and, if needed, builds the body.
    setExpanded(expanded);
}

void SportsDisclosure::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_header->setChecked(expanded);
    // m_body also serves as the "already built" mark, so m_buildChild is called at most once, even
    // when it returns null.
    if (expanded && !m_body) {
        m_body = new QWidget;
        m_body->setObjectName(u"disclosure-body"_s);
        auto *body = new QVBoxLayout(m_body);
        body->setContentsMargins(0, 0, 0, 0);
        body->setSpacing(0);
        auto *rule = new QWidget;
        rule->setFixedHeight(1);
        rule->setObjectName(u"disclosure-rule"_s);
        rule->setAutoFillBackground(true);
        // The palette holds a computed colour that does not follow the theme, so it is worked out
        // again on each theme change. The connection uses rule as its context and ends with it.
        auto paintRule = [rule] {
            QPalette palette = rule->palette();
            QColor line = currentTheme().colors.primary;
            line.setAlphaF(0.2f);
            palette.setColor(QPalette::Window, blendOver(currentTheme().pageBackground, line, 1.0));
            rule->setPalette(palette);
        };
        paintRule();
        connect(&ThemeController::instance(), &ThemeController::themeChanged, rule, paintRule);
        body->addWidget(rule);
        // Without a builder, or with one that returns null, the body holds just the rule and
        // child() stays null.
        m_child = m_buildChild ? m_buildChild() : nullptr;
        if (m_child)
            body->addWidget(m_child);
        m_column->addWidget(m_body);
    }
    // A section that has stayed collapsed since construction has no body yet, hence the check.
    if (m_body)
        m_body->setVisible(expanded);
}

// ---- SportsStagePicker

QSize SportsStagePicker::buttonSizeFor(qreal textScale)
{
    // The width stops growing at scale 1.5 while the height follows the scale freely. Scale 2
    // gives 204 × 112, and scale 0.8 gives 136 × 45.
    const qreal c = qBound(1.0, textScale, 1.5);
    return QSize(int(std::round(136 * c)), int(std::round(56 * textScale)));
}

SportsStagePicker::SportsStagePicker(const QStringList &labels, int selected, std::function<void(int)> onSelect, QWidget *parent)
    : QWidget(parent), m_area(PortalPageChrome::pageScroll(ScrollWay::Sideways))
{
    const QSize size = buttonSizeFor(textScaleOf(this));
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(controlsGap);
    // Holds the content at the layout's preferred size, so the buttons keep their width and the
    // surplus scrolls instead of being squeezed into the area.
    row->setSizeConstraint(QLayout::SetFixedSize);
    for (int i = 0; i < labels.size(); ++i) {
        auto *button = new StageButton(labels.at(i), i == selected, size);
        button->setObjectName(u"stage-button"_s);
        // i and selected are copied, so the handler compares with the selection given at
        // construction. Pressing the selected button reports its index too. A selected value
        // outside the list, such as -1, leaves all buttons unselected.
        connect(button, &QAbstractButton::clicked, this, [button, i, selected, onSelect] {
            button->setChecked(i == selected);
            if (onSelect)
                onSelect(i);
        });
        row->addWidget(button);
        m_buttons.append(button);
    }
    m_area->setWidget(content);
    m_area->setFixedHeight(size.height());
    dragSideways(m_area);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);
}

// ---- SportsActionButton

SportsActionButton::SportsActionButton(std::function<void()> onPress, const QString &icon, const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon)
{
    setText(label);
    setAccessibleName(label);
    setEnabled(bool(onPress));
    setCursor(onPress ? Qt::PointingHandCursor : Qt::ArrowCursor);
    makeKeyboardPressable(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Calling an empty std::function throws, so the click is connected just when there is an
    // action; the enabled state and the cursor follow the same test.
    if (onPress)
        connect(this, &QAbstractButton::clicked, this, [onPress] { onPress(); });
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void SportsActionButton::setIconName(const QString &icon)
{
    // The size hint does not depend on which icon is shown, so a repaint suffices and no new
    // layout is requested.
    m_icon = icon;
    update();
}

QSize SportsActionButton::sizeHint() const
{
    // Uses the same font as paintEvent, so the measured width fits what is drawn. The 32 for the
    // sides exceeds the 24 that painting reserves: a label of 60 gives a hint of 117, which leaves
    // 68 for the caption.
    TextStyle style;
    style.size = 12;
    style.weight = QFont::DemiBold;
    return QSize(lineWidth(style.font(), text()) + 19 + 6 + 32,
                 qMax(48, int(std::ceil(QFontMetricsF(style.font()).height() + 20))));
}

QSize SportsActionButton::minimumSizeHint() const
{
    // At 96 wide the caption has 96 - 19 - 6 - 24 = 47 left, and a longer label goes through
    // fittedLine in paintEvent.
    return QSize(96, sizeHint().height());
}

void SportsActionButton::paintEvent(QPaintEvent *)
{
    const Theme &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = isDown() ? blendOver(theme.colors.surface, theme.colors.primary, 0.12) : theme.colors.surface;
    paintRoundedBox(painter, QRectF(rect()), 12, fill, theme.colors.outline, 1);
    const QColor ink = isEnabled() ? theme.colors.primary : theme.disabledForeground;
    TextStyle style;
    style.size = 12;
    style.weight = QFont::DemiBold;
    const QFont font = style.font();
    const QFontMetricsF metrics(font);
    const int icon = 19;
    const QString caption = fittedLine(font, text(), width() - icon - 6 - 24);
    const qreal textWidth = metrics.horizontalAdvance(caption);
    const qreal total = icon + 6 + textWidth;
    const bool rtl = isRightToLeft();
    // Icon and caption are centred as one block. At width 200 with a caption of 60 the block is 85
    // wide and starts at 57.5. Left to right, the icon is at 57.5 and the caption at 82.5; right
    // to left, the caption is at 57.5 and the icon at 123.5.
    qreal x = (width() - total) / 2;
    // The icon before the label, in the reading direction.
    const qreal iconX = rtl ? x + total - icon : x;
    const qreal textX = rtl ? x : x + icon + 6;
    painter.drawPixmap(QPointF(iconX, (height() - icon) / 2.0), iconPixmap(m_icon, ink, icon, devicePixelRatioF()));
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(textX, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextSingleLine,
                     caption);
}

// ---- SportsActionGroup

bool SportsActionGroup::twoColumnsAt(int width, qreal textScale)
{
    // Dividing by 2.0 keeps the half pixel. At scale 1, width 320 gives exactly 156 and two
    // columns, while 319 gives 155.5 and one.
    return (width - controlsGap) / 2.0 >= 156 * textScale;
}

// Five actions in two columns give 2, 2, 1, or 1, 2, 2 with the flag. An even count ignores the
// flag, so four give 2, 2. The entries add up to count, which place relies on when it steps
// through the actions; a count of zero gives no rows.
QList<int> SportsActionGroup::rowsFor(int count, bool twoColumns, bool firstFullWidth)
{
    QList<int> rows;
    if (!twoColumns) {
        for (int i = 0; i < count; ++i)
            rows.append(1);
        return rows;
    }
    int left = count;
    if (firstFullWidth && count % 2 == 1) {
        rows.append(1);
        --left;
    }
    while (left >= 2) {
        rows.append(2);
        left -= 2;
    }
    if (left == 1)
        rows.append(1);
    return rows;
}

SportsActionGroup::SportsActionGroup(const QList<QWidget *> &actions, bool firstFullWidth, QWidget *parent)
    : QWidget(parent), m_actions(actions), m_firstFullWidth(firstFullWidth)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // setParent hides a widget, so each action has to be shown again. The group takes the actions
    // as children but keeps plain pointers in m_actions, so an action must not be deleted while
    // the group still lays it out.
    for (QWidget *action : actions) {
        action->setParent(this);
        action->show();
    }
}

// Walks the rows and returns the total height; with apply false it moves nothing, which lets the
// size functions share it. At scale 1 and width 360, three actions 48 high make rows of 2 and 1
// and a height of 48 + 12 + 48 = 108.
int SportsActionGroup::place(int width, bool apply) const
{
    const bool two = twoColumnsAt(width, textScaleOf(this));
    const QList<int> rows = rowsFor(int(m_actions.size()), two, m_firstFullWidth);
    int y = 0;
    int index = 0;
    const bool rtl = isRightToLeft();
    for (int r = 0; r < rows.size(); ++r) {
        if (r > 0)
            y += 12;
        const int count = rows.at(r);
        // Integer division can drop a pixel: width 361 gives cells of 176. Since the far cell is
        // placed at width - cell, that pixel widens the gap and both outer edges stay flush.
        const int cell = count == 2 ? (width - controlsGap) / 2 : width;
        int height = 0;
        // The taller action sets the height of its row, and both cells of a pair get it.
        for (int i = 0; i < count; ++i)
            height = qMax(height, m_actions.at(index + i)->sizeHint().height());
        if (apply) {
            for (int i = 0; i < count; ++i) {
                // The first of a pair stands at the reading start.
                const int x = count == 2 ? ((i == 0) != rtl ? 0 : width - cell) : 0;
                m_actions.at(index + i)->setGeometry(x, y, cell, height);
            }
        }
        y += height;
        index += count;
    }
    return y;
}

int SportsActionGroup::heightForWidth(int width) const
{
    return place(width, false);
}

QSize SportsActionGroup::sizeHint() const
{
    // The height depends on the width, so a nominal width of 360 is used to have one to report;
    // the real height comes from heightForWidth.
    return QSize(360, heightForWidth(360));
}

QSize SportsActionGroup::minimumSizeHint() const
{
    return QSize(160, heightForWidth(160));
}

void SportsActionGroup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // There is no layout object here, so the children get their geometry from this call on each
    // resize.
    place(width(), true);
}

} // namespace korvath
