/*
 * Builds the editor's row of formatting controls and keeps it in step with the rich text
 * controller. A press on a toggle or a menu entry becomes a formatSelection call with a key and a
 * JSON value, where null stands for taking the format off; undo and redo go to the controller as
 * well, while the link tool just emits a signal. News comes back through the controller's changed
 * signal, which runs refresh to set check marks and history buttons again. The controller is held
 * weakly, so each handler tests it before use.
 */
#include "editorial/editor_toolbar.h"

#include "core/kit/flow_layout.h"
#include "core/kit/icons.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/theme.h"
#include "core/kit/window_room.h"
#include "editorial/editor_lines.h"
#include "editorial/rich_text_controller.h"

#include <QColor>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

constexpr int toolSize = 40;
constexpr int toolGlyph = 22;

// Draws on a transparent pixmap so the corners outside the rounded square stay clear. The square
// is inset by one pixel on each side (24 less 2 gives 22), which leaves room for the faint outline
// drawn along its edge.
QIcon swatchIcon(QRgb argb)
{
    QPixmap swatch(24, 24);
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(1, 1, 22, 22), 6, 6);
    painter.fillPath(path, QColor::fromRgba(argb));
    painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
    painter.drawPath(path);
    return QIcon(swatch);
}

} // namespace

EditorToolButton::EditorToolButton(const QString &iconName, const QString &tooltip, QWidget *parent)
    : QAbstractButton(parent), m_iconName(iconName)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    // Tab reaches every tool; a click on one leaves the focus, and the selection, in the text.
    makeKeyboardPressable(this, KeyboardStop{Qt::TabFocus, 10, 2});
    // Without this attribute Qt sends no HoverEnter or HoverLeave, and event() would have nothing
    // to repaint on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // update() has several overloads, so the one without arguments has to be picked by hand.
    // Colours are read at paint time, which makes a repaint enough after a theme change.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

QSize EditorToolButton::sizeHint() const
{
    return QSize(toolSize, toolSize);
}

// Asks for a repaint on the changes that paintEvent reads from the widget's state, then still
// hands the event to the base class, which does the real button work.
bool EditorToolButton::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave || event->type() == QEvent::EnabledChange)
        update();
    return QAbstractButton::event(event);
}

// Paints from back to front: the container of a checked tool, the hover or press tint, then the
// glyph. The order matters, since a fill drawn later would cover the icon.
void EditorToolButton::paintEvent(QPaintEvent *)
{
    const Theme &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor glyph = isChecked() ? theme.colors.onPrimaryContainer : theme.colors.onSurfaceVariant;
    // Multiplies the alpha instead of replacing it, so a theme colour that is already translucent
    // fades further: 1.0 becomes 0.38 and 0.5 becomes 0.19.
    if (!isEnabled())
        glyph.setAlphaF(glyph.alphaF() * 0.38f);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
    if (isChecked())
        painter.fillPath(shape, theme.colors.primaryContainer);
    // The tint takes the glyph's colour, so it suits both the checked and the unchecked look. A
    // press wins over a hover, and a disabled tool gets no tint.
    if (isEnabled() && (underMouse() || isDown())) {
        QColor layer = glyph;
        layer.setAlphaF(isDown() ? 0.12f : 0.08f);
        painter.fillPath(shape, layer);
    }
    // The pixmap is asked for at the screen's pixel ratio to stay sharp, while its place is worked
    // out in logical units: at the hinted size, (40 - 22) / 2 leaves 9 on each side.
    const QPixmap pixmap = iconPixmap(m_iconName, glyph, toolGlyph, devicePixelRatioF());
    painter.drawPixmap((width() - toolGlyph) / 2, (height() - toolGlyph) / 2, pixmap);
}

// The list is built on the first call and shared by reference afterwards. Its order is the order
// of the colour menu's entries, and each value is written as alpha, red, green, blue.
const QList<EditorToolbar::NamedColour> &EditorToolbar::colours()
{
    static const QList<NamedColour> named{
        {u"سرمه‌ای"_s, 0xFF142E4C}, {u"وسک تاروان"_s, 0xFF0859B9}, {u"قرمز"_s, 0xFFA52B31}, {u"سبز"_s, 0xFF15633F},
        {u"بنفش"_s, 0xFF7553A2},     {u"طلایی"_s, 0xFF885B00},      {u"خاکستری"_s, 0xFF526782}, {u"مشکی"_s, 0xFF000000},
    };
    return named;
}

// The calls below run in display order, because addTool appends each button to the layout and to
// m_tools. The layout has to be installed before the first of them, as addTool reaches it through
// layout().
EditorToolbar::EditorToolbar(RichTextController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_headingMenu(new QMenu(this)), m_colourMenu(new QMenu(this))
{
    setObjectName(u"editor-toolbar"_s);
    auto *layout = new FlowLayout(this, 2, 2);
    layout->setContentsMargins(6, 6, 6, 6);

    addToggle(u"round/format_bold"_s, u"پررنگ"_s, EditorKey::bold.toString(), true);
    addToggle(u"round/format_italic"_s, u"مورب"_s, EditorKey::italic.toString(), true);
    addToggle(u"round/format_underlined"_s, u"زیرخط"_s, EditorKey::underline.toString(), true);

    EditorToolButton *heading = addTool(u"round/title"_s, u"سبک تیتر"_s);
    // Null takes the heading format off and returns the text to normal; the numbers are passed on
    // as the header value.
    const QList<std::pair<QString, QJsonValue>> headings{
        {u"متن عادی"_s, QJsonValue::Null}, {u"تیتر اصلی"_s, 2}, {u"تیتر فرعی"_s, 3}};
    for (const auto &[label, value] : headings) {
        QAction *action = m_headingMenu->addAction(label);
        // A copy made in the capture: clang before 16 cannot capture a structured binding.
        connect(action, &QAction::triggered, this, [this, value = value] {
            if (m_controller)
                m_controller->formatSelection(EditorKey::header, value);
        });
    }
    connect(heading, &QAbstractButton::clicked, this, [this, heading] {
        popUpInWindow(m_headingMenu, heading);
    });

    // These three share one key and differ in value, so refresh can leave at most one of them
    // checked. A style without that key leaves all three unchecked.
    addToggle(u"round/format_align_right"_s, u"راست‌چین"_s, EditorKey::align.toString(), u"right"_s);
    addToggle(u"round/format_align_center"_s, u"وسط‌چین"_s, EditorKey::align.toString(), u"center"_s);
    addToggle(u"round/format_align_justify"_s, u"تراز دوطرفه"_s, EditorKey::align.toString(), u"justify"_s);

    EditorToolButton *colour = addTool(u"round/format_color_text"_s, u"رنگ متن"_s);
    QAction *plain = m_colourMenu->addAction(u"رنگ پیش‌فرض"_s);
    connect(plain, &QAction::triggered, this, [this] {
        if (m_controller)
            m_controller->formatSelection(EditorKey::color, QJsonValue::Null);
    });
    for (const NamedColour &named : colours()) {
        QAction *action = m_colourMenu->addAction(swatchIcon(named.argb), named.name);
        // The controller gets the colour as text with the alpha first: 0xFF142E4C becomes
        // "#ff142e4c".
        const QString value = QColor::fromRgba(named.argb).name(QColor::HexArgb);
        connect(action, &QAction::triggered, this, [this, value] {
            if (m_controller)
                m_controller->formatSelection(EditorKey::color, value);
        });
    }
    connect(colour, &QAbstractButton::clicked, this, [this, colour] {
        popUpInWindow(m_colourMenu, colour);
    });

    addToggle(u"round/format_textdirection_r_to_l"_s, u"جهت راست به چپ"_s, EditorKey::direction.toString(), u"rtl"_s);
    addToggle(u"round/format_list_bulleted"_s, u"فهرست نشانه‌دار"_s, EditorKey::list.toString(), u"bullet"_s);
    addToggle(u"round/format_list_numbered_rtl"_s, u"فهرست شماره‌دار"_s, EditorKey::list.toString(), u"ordered"_s);
    addToggle(u"round/format_quote"_s, u"نقل‌قول"_s, EditorKey::blockquote.toString(), true);

    EditorToolButton *link = addTool(u"round/link"_s, u"درج یا حذف پیوند"_s);
    connect(link, &QAbstractButton::clicked, this, &EditorToolbar::linkRequested);
    m_undo = addTool(u"round/undo"_s, u"بازگردانی"_s);
    connect(m_undo, &QAbstractButton::clicked, this, [this] {
        if (m_controller)
            m_controller->undo();
    });
    m_redo = addTool(u"round/redo"_s, u"انجام دوباره"_s);
    connect(m_redo, &QAbstractButton::clicked, this, [this] {
        if (m_controller)
            m_controller->redo();
    });

    // This has to stay behind the creation of m_undo and m_redo, which refresh uses without a null
    // test. The direct call gives the buttons their first state, before any change is signalled.
    connect(controller, &RichTextController::changed, this, &EditorToolbar::refresh);
    refresh();
}

EditorToolButton *EditorToolbar::addTool(const QString &icon, const QString &tooltip)
{
    auto *button = new EditorToolButton(icon, tooltip, this);
    layout()->addWidget(button);
    m_tools.append(button);
    return button;
}

// Adds a tool that stands for one key and value pair. The pair is kept in m_toggles, where refresh
// compares it with the style, and is captured by the click handler, which applies or clears it.
QAbstractButton *EditorToolbar::addToggle(const QString &icon, const QString &tooltip, const QString &key,
                                          const QJsonValue &value)
{
    EditorToolButton *button = addTool(icon, tooltip);
    button->setCheckable(true);
    m_toggles.append({button, key, value});
    connect(button, &QAbstractButton::clicked, this, [this, key, value] {
        if (!m_controller)
            return;
        // The style is asked, not the button: a checkable button has already flipped by the time
        // clicked arrives. With centred text, pressing the right-align tool finds "center" and
        // sets "right"; pressing it again finds "right" and sends null.
        const bool selected = m_controller->selectionStyle().value(key) == value;
        m_controller->formatSelection(key, selected ? QJsonValue(QJsonValue::Null) : value);
    });
    return button;
}

// Compares the whole tooltip, so the text has to match exactly; the first match in display order
// is returned.
QAbstractButton *EditorToolbar::tool(const QString &tooltip) const
{
    for (QAbstractButton *button : m_tools) {
        if (button->toolTip() == tooltip)
            return button;
    }
    return nullptr;
}

// A key missing from the style reads as undefined, which equals no toggle's value, so that toggle
// is unchecked. setChecked does not emit clicked, so updating the marks never sends formatting
// back to the controller. Once the controller is gone the buttons keep their last state.
void EditorToolbar::refresh()
{
    if (!m_controller)
        return;
    const QJsonObject style = m_controller->selectionStyle();
    for (const Toggle &toggle : std::as_const(m_toggles))
        toggle.button->setChecked(style.value(toggle.key) == toggle.value);
    m_undo->setEnabled(m_controller->canUndo());
    m_redo->setEnabled(m_controller->canRedo());
}

} // namespace korvath
