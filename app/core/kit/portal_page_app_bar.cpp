/*
 * Lays out a page's top bar as one row over an optional backdrop and paints the ground below them.
 * Both constructors prepare their title and hand it to build(), which makes the back button, the
 * row and the menu. The colours come from the page's options or else from the current theme.
 * Whether the back button shows is settled when the bar is shown, since it depends on the
 * navigator above.
 */
#include "core/kit/portal_page_app_bar.h"

#include "core/kit/focus_in_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/menu_action.h"
#include "core/kit/page_navigator.h"
#include "core/kit/scrolling_title.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace korvath {

namespace {

// The page a widget sits on: the navigator's direct child above it.
QWidget *pageOf(QWidget *widget, PageNavigator *navigator)
{
    // Null when the navigator is not above the widget. A null navigator would end the climb at the
    // window instead, so refreshBack() checks for one first.
    QWidget *current = widget;
    while (current && current->parentWidget() != navigator)
        current = current->parentWidget();
    return current;
}

} // namespace

PortalPageAppBar::PortalPageAppBar(const QString &title, PortalPageAppBarOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    auto *text = new TextBlock(title);
    text->setTextStyle(currentTheme().titleLarge);
    text->setMaxLines(1);
    text->setColor([this](const Theme &) { return foregroundColor(); });
    // The title's own width counts for nothing: it gets what the row has left, and a long one
    // cannot push the actions out.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    build(text);
}

PortalPageAppBar::PortalPageAppBar(QWidget *title, PortalPageAppBarOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    // The bar's title style and colour reach the given title, as they would a plain one.
    title->setFont(currentTheme().titleLarge.font());
    if (auto *scrolling = qobject_cast<ScrollingTitle *>(title))
        scrolling->setColor([this](const Theme &) { return foregroundColor(); });
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, foregroundColor());
    title->setPalette(palette);
    build(title);
}

void PortalPageAppBar::build(QWidget *title)
{
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Where it stands over a page's list, the keyboard's control is kept clear of it.
    markFloatingOverPages(this);
    m_flexibleSpace = m_options.flexibleSpace;
    if (m_flexibleSpace) {
        // It stays out of the row, so resizeEvent() keeps it at the bar's size.
        m_flexibleSpace->setParent(this);
        m_flexibleSpace->lower();
    }

    auto iconColor = [this](const Theme &) { return foregroundColor(); };
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Back points towards the start side.
    m_back = new IconButton(rtl ? QStringLiteral("round/arrow_forward") : QStringLiteral("round/arrow_back"),
                            QStringLiteral("بازگشت"), this);
    m_back->setIconColor(iconColor);
    m_back->hide();
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        // Looked up at the click: the bar may be built before it stands under a navigator.
        if (PageNavigator *navigator = PageNavigator::of(this))
            navigator->goBack();
    });

    auto *row = new QHBoxLayout(this);
    // Of the 64 high bar, 8 above and 8 below leave 48 for the row's widgets.
    row->setContentsMargins(4, 8, 4, 8);
    row->setSpacing(0);
    row->addWidget(m_back);
    row->addSpacing(12);
    m_title = title;
    m_title->setParent(this);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    row->addSpacing(8);
    for (QWidget *action : std::as_const(m_options.actions)) {
        action->setParent(this);
        if (auto *icon = qobject_cast<IconButton *>(action))
            icon->setIconColor(iconColor);
        row->addWidget(action, 0, Qt::AlignVCenter);
    }
    m_menu = new MenuAction(this);
    m_menu->setIconColor(iconColor);
    row->addWidget(m_menu, 0, Qt::AlignVCenter);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

QList<QWidget *> PortalPageAppBar::actionWidgets() const
{
    // A copy, so the menu action is not added to the stored options.
    QList<QWidget *> actions = m_options.actions;
    actions.append(m_menu);
    return actions;
}

QColor PortalPageAppBar::backgroundColor() const
{
    return m_options.backgroundColor.value_or(currentTheme().appBarBackground);
}

QColor PortalPageAppBar::foregroundColor() const
{
    return m_options.foregroundColor.value_or(currentTheme().appBarForeground);
}

void PortalPageAppBar::refreshBack()
{
    PageNavigator *navigator = PageNavigator::of(this);
    QWidget *page = navigator ? pageOf(this, navigator) : nullptr;
    // The first page has index 0 and a widget outside the pages -1, so neither shows the button;
    // the second page, at 1, does.
    m_back->setVisible(page && navigator->pages().indexOf(page) > 0);
}

void PortalPageAppBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshBack();
}

void PortalPageAppBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_flexibleSpace)
        m_flexibleSpace->setGeometry(rect());
}

void PortalPageAppBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Child widgets paint after their parent, so a flexible space covers this fill where it is
    // opaque.
    painter.fillRect(rect(), backgroundColor());
}

} // namespace korvath
