/*
 * Draws and drives a checkable tile whose state belongs to the caller. A click, a key or an
 * accessibility action ends in activate(), which hands the opposite state to the callback; the
 * tile looks different only once setSelected() is called. That call starts two animations, one
 * read by the tile's painting and one by the check box's, and each repaints its own widget. Having
 * a callback and being enabled together decide colours, focus and cursor, so a change of either
 * runs restyle() and repaints both widgets.
 */
#include "core/kit/selection_option.h"

#include "core/kit/clock_animation.h"
#include "core/kit/icons.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/state/motion.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <functional>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

// Moves each channel, alpha included, the same share of the way from one colour to the other;
// amounts outside 0 to 1 are clamped. A channel going from 1.0 to 0.2 at 0.08 gives 1.0 - 0.8 *
// 0.08 = 0.936.
QColor mix(const QColor &from, const QColor &to, qreal amount)
{
    const qreal a = qBound(0.0, amount, 1.0);
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * a),
                            float(from.greenF() + (to.greenF() - from.greenF()) * a),
                            float(from.blueF() + (to.blueF() - from.blueF()) * a),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * a));
}

// The surface tinted with the primary colour at 8 %.
QColor selectedBackground(const Theme &theme)
{
    QColor tint = theme.colors.primary;
    // Rebuilt from red, green and blue alone, so the tint is opaque whatever alpha the primary
    // colour has.
    return mix(theme.colors.surface, QColor(tint.red(), tint.green(), tint.blue()), 0.08);
}

// The colour a disabled tile draws in place of an accent: the text colour, faint.
QColor disabledInk(const Theme &theme, qreal opacity)
{
    return blendOver(theme.colors.surface, theme.colors.onSurface, opacity);
}

// The 24 × 24 check box at the end of the tile, drawn faint while the tile does not react.
class CheckMark : public QWidget
{
public:
    // The animation belongs to the tile and is only read here. Whether the tile reacts is asked at
    // each paint, because it can change after construction.
    CheckMark(ClockAnimation *progress, std::function<bool()> interactive, QWidget *parent)
        : QWidget(parent), m_progress(progress), m_interactive(std::move(interactive))
    {
        setFixedSize(24, 24);
        // A click on the box falls through to the tile, whose mouse handlers do the work.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        const qreal p = m_progress->value();
        const bool live = m_interactive();
        const QColor accent = live ? theme.colors.primary : disabledInk(theme, 0.38);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half the 1.5 pen: the path is 22.5 wide and its stroke reaches the widget's
        // edges without being clipped.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        QPainterPath shape;
        shape.addRoundedRect(box, 6, 6);
        painter.fillPath(shape, mix(theme.colors.surface, accent, p));
        painter.setPen(QPen(mix(live ? theme.colors.outline : disabledInk(theme, 0.38), accent, p), 1.5));
        painter.drawPath(shape);
        if (p > 0.0) {
            painter.setOpacity(p);
            const qreal ratio = devicePixelRatioF();
            // 18 in 24 leaves 3 on each side. The empty source rectangle means the whole pixmap,
            // whatever its size in device pixels.
            painter.drawPixmap(QRectF(3, 3, 18, 18),
                               iconPixmap(u"round/check"_s, live ? theme.colors.onPrimary : theme.colors.surface, 18, ratio),
                               QRectF());
        }
    }

private:
    ClockAnimation *m_progress;
    std::function<bool()> m_interactive;
};

} // namespace

// One checkable node: the title, checked when selected, enabled when the tile reacts.
class SelectionOptionAccessible : public QAccessibleWidget
{
public:
    explicit SelectionOptionAccessible(SelectionOption *option) : QAccessibleWidget(option, QAccessible::CheckBox) {}

    SelectionOption *option() const { return static_cast<SelectionOption *>(widget()); }

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? option()->title() : QString();
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = option()->isSelected();
        // A tile without a callback is still an enabled widget to Qt, so the inherited state would
        // call it usable; both flags are set from isInteractive() instead.
        state.disabled = !option()->isInteractive();
        state.focusable = !state.disabled;
        return state;
    }

    // The text blocks and the check box are real child widgets. These four overrides hide them
    // together, so that the tile stays a single node.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override
    {
        return option()->isInteractive() ? QStringList{toggleAction(), pressAction()} : QStringList();
    }

    void doAction(const QString &name) override
    {
        // No check for a disabled tile is needed here, as activate() makes it.
        if (name == toggleAction() || name == pressAction())
            option()->activate();
    }
};

namespace {

QAccessibleInterface *optionFactory(const QString &, QObject *object)
{
    if (auto *option = qobject_cast<SelectionOption *>(object))
        return new SelectionOptionAccessible(option);
    // Null passes the object on to the other installed factories.
    return nullptr;
}

} // namespace

// Both animations begin at their end value, so a tile created selected shows that at once instead
// of animating into it.
SelectionOption::SelectionOption(const QString &title, bool selected, std::function<void(bool)> onChanged,
                                 Options options, QWidget *parent)
    : QWidget(parent),
      m_title(title),
      m_description(std::move(options.description)),
      m_selected(selected),
      m_onChanged(std::move(onChanged)),
      m_tile(new ClockAnimation(selected ? 1.0 : 0.0, this)),
      m_checkAnimation(new ClockAnimation(selected ? 1.0 : 0.0, this))
{
    // A static initialiser runs once per process, so the factory is installed with the first tile
    // and not again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(optionFactory);
        return true;
    }();
    Q_UNUSED(installed);

    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    if (options.leading) {
        options.leading->setParent(this);
        row->addWidget(options.leading, 0, Qt::AlignVCenter);
    }

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_titleBlock = new TextBlock(title, this);
    m_titleBlock->setTextStyle(TextStyle{14, QFont::DemiBold, 1.5});
    // A missing, zero or negative limit becomes 0, and 2 stays 2. The value is dereferenced only
    // after value_or() has shown it to be present and positive.
    m_titleBlock->setMaxLines(options.maxLines.value_or(0) > 0 ? *options.maxLines : 0);
    // An explicit minimum replaces the one the text would ask for, so the layout can narrow the
    // tile below its text's natural width.
    m_titleBlock->setMinimumWidth(1);
    texts->addWidget(m_titleBlock);
    if (m_description) {
        m_descriptionBlock = new TextBlock(*m_description, this);
        m_descriptionBlock->setTextStyle(TextStyle{12, QFont::Normal, 1.5});
        m_descriptionBlock->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
        m_descriptionBlock->setMinimumWidth(1);
        texts->addWidget(m_descriptionBlock);
    }
    row->addLayout(texts, 1);

    m_check = new CheckMark(m_checkAnimation, [this] { return isInteractive(); }, this);
    m_check->setObjectName(u"checkBox"_s);
    row->addWidget(m_check, 0, Qt::AlignVCenter);

    connect(m_tile, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_checkAnimation, &ClockAnimation::valueChanged, m_check, qOverload<>(&QWidget::update));
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, [this] {
        restyle();
        update();
        m_check->update();
    });
    // The keys tap it as the pointer does, and its ring follows the tile's corners; restyle()
    // takes the stop away from a tile that cannot change.
    makeKeyboardPressable(this, [this] { activate(); }, KeyboardStop{Qt::StrongFocus, 12});
    // Comes after the title block is built, since it sets that block's colour.
    restyle();
}

void SelectionOption::setSelected(bool selected)
{
    // Passing the current state again neither restarts the animations nor notifies screen readers.
    if (selected == m_selected)
        return;
    // The state flips at once while the colours follow, so a tap during the animation already asks
    // for the opposite of the new state.
    m_selected = selected;
    const qreal target = selected ? 1.0 : 0.0;
    m_tile->animateTo(target, Motion::duration(tileMs));
    m_checkAnimation->animateTo(target, Motion::duration(checkMs));
    // The flag says which state changed, not its new value. A reader gets that from state(), so
    // m_selected has to be set before this point.
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void SelectionOption::setOnChanged(std::function<void(bool)> onChanged)
{
    m_onChanged = std::move(onChanged);
    restyle();
    update();
    m_check->update();
}

qreal SelectionOption::tileProgress() const
{
    return m_tile->value();
}

qreal SelectionOption::checkProgress() const
{
    return m_checkAnimation->value();
}

void SelectionOption::activate()
{
    // Covers every way in, and keeps an empty std::function from being called, which would throw.
    if (!isInteractive())
        return;
    // Copied: the caller may replace the tile from inside.
    const std::function<void(bool)> onChanged = m_onChanged;
    // An unselected tile passes true and stays unselected until setSelected(true) arrives. No
    // member is touched after the call, as the tile may be gone by then.
    onChanged(!m_selected);
}

void SelectionOption::restyle()
{
    // Without onChanged the tile is disabled; it stays a live widget so its texts are drawn in
    // the dimmer colour rather than faded a second time.
    const bool interactive = isInteractive();
    setFocusPolicy(interactive ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The two lambdas have different types, so each is wrapped in ThemeColor to give the
    // conditional one common type.
    m_titleBlock->setColor(interactive ? ThemeColor([](const Theme &theme) { return theme.colors.onSurface; })
                                       : ThemeColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; }));
}

void SelectionOption::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Also arrives when a parent widget is disabled or enabled, which changes isInteractive()
    // without a call on the tile itself.
    if (event->type() == QEvent::EnabledChange) {
        restyle();
        update();
        m_check->update();
    }
}

void SelectionOption::paintEvent(QPaintEvent *)
{
    const Theme &theme = currentTheme();
    const qreal p = m_tile->value();
    const bool live = isInteractive();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel puts the 1 wide pen on pixel centres, so the straight edges stay sharp and
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    // A tile that does not react keeps no accent: a plain fill and a faint border.
    painter.fillPath(shape, live ? mix(theme.colors.surface, selectedBackground(theme), p) : theme.colors.surface);
    painter.setPen(QPen(live ? mix(theme.colors.outlineVariant, theme.colors.primary, p) : disabledInk(theme, 0.12), 1));
    painter.drawPath(shape);
}

void SelectionOption::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isInteractive()) {
        // The press only arms the tile; accepting it keeps the event from going on to the parent.
        m_pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SelectionOption::mouseReleaseEvent(QMouseEvent *event)
{
    // Read and cleared first, so a release of any button ends the press. Letting go outside the
    // tile therefore cancels the tap.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (event->button() == Qt::LeftButton && wasPressed && rect().contains(event->position().toPoint())) {
        event->accept();
        // Last step that concerns the tile: the callback inside may destroy it.
        activate();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace korvath
