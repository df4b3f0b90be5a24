/*
 * Builds an expandable card for a form: a clickable header row over an area of child widgets. A
 * click on the header runs toggle(), which flips m_expanded and hands over to refresh(). refresh()
 * derives the header's checked state, the chevron and the children's visibility from that one flag
 * and reads the theme's surface colour again, so it serves both clicks and theme changes.
 */
#include "admin_console/collapsible_section.h"

#include "core/kit/icon_view.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The header row: announced as one button with the panel's state.
class ExpansionHeader : public QAbstractButton
{
public:
    explicit ExpansionHeader(QWidget *parent) : QAbstractButton(parent)
    {
        // The checked state carries open or closed on the button itself; refresh() keeps it equal
        // to m_expanded.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        makeKeyboardPressable(this);
        setMinimumHeight(52);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    // The layout's own hint, raised to 52 where it is lower: a row hinting 40 gives 52, one
    // hinting 70 gives 70.
    QSize sizeHint() const override
    {
        const QSize inner = layout() ? layout()->sizeHint() : QSize(200, 52);
        return QSize(inner.width(), qMax(52, inner.height()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Only the hover tint is drawn here; without it the card painted by the section shows
        // through.
        if (!underMouse())
            return;
        QPainter painter(this);
        QColor layer = currentTheme().colors.onSurface;
        layer.setAlphaF(0.06f);
        painter.fillRect(rect(), layer);
    }
};

} // namespace

CollapsibleSection::CollapsibleSection(QWidget *title, const QList<QWidget *> &children, bool initiallyExpanded,
                                     std::optional<QMargins> padding, QWidget *parent)
    : QWidget(parent), m_expanded(initiallyExpanded), m_header(new ExpansionHeader(this)),
      m_chevron(new IconView(u"round/expand_more"_s, 24, [](const Theme &theme) { return theme.colors.onPrimaryContainer; })),
      m_children(new QWidget(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    auto *tune = new IconView(u"round/tune"_s, 22, [](const Theme &theme) { return theme.colors.onPrimaryContainer; });
    // The icons and the title let the mouse through, so a press anywhere on the row lands on the
    // header button.
    tune->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(tune);
    if (title) {
        title->setParent(m_header);
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        // On the icons' line, however tall the header grows.
        row->addWidget(title, 1, Qt::AlignVCenter);
        // Copied once: a name given to the title later does not reach the header.
        m_header->setAccessibleName(title->accessibleName());
    }
    // Drawn left to right: the chevron does not flip in right-to-left text.
    m_chevron->setLayoutDirection(Qt::LeftToRight);
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_chevron);
    column->addWidget(m_header);
    connect(m_header, &QAbstractButton::clicked, this, &CollapsibleSection::toggle);

    auto *inner = new QVBoxLayout(m_children);
    const QMargins margins = padding.value_or(QMargins(12, 12, 12, 12));
    inner->setContentsMargins(margins);
    inner->setSpacing(8);
    for (QWidget *child : children)
        inner->addWidget(child);
    m_children->setAutoFillBackground(true);
    column->addWidget(m_children);
    // Brings the chevron, the header and the children in line with initiallyExpanded before any
    // click.
    refresh();
    // The palette holds a copy of the surface colour, so a theme change has to set it again.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &CollapsibleSection::refresh);
}

void CollapsibleSection::toggle()
{
    m_expanded = !m_expanded;
    refresh();
}

void CollapsibleSection::refresh()
{
    // After a click the button has already flipped itself and this sets the same value; when
    // toggle() is called from code, this brings the header along. setChecked() emits no clicked(),
    // so toggle() is not entered again.
    m_header->setChecked(m_expanded);
    m_chevron->setIconName(m_expanded ? u"round/expand_more"_s : u"round/chevron_left"_s);
    m_children->setVisible(m_expanded);
    QPalette palette = m_children->palette();
    // Window is the role the automatic background fill paints with.
    palette.setColor(QPalette::Window, currentTheme().colors.surface);
    m_children->setPalette(palette);
    update();
}

void CollapsibleSection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 16, 16);
    painter.fillPath(card, currentTheme().colors.primaryContainer);
}

} // namespace korvath
