/*
 * Lays out a pager: a previous arrow, page numbers with ellipses, a next arrow. Two window
 * functions turn the current page and the total into a PageSet; pageSetFor picks one by width, and
 * rebuild() replaces the items between the arrows. Clicks only emit pageRequested; the mark moves
 * when the owner calls setPages. showPageFromTop stands apart: it scrolls a list up and hands the
 * focus on to the new page.
 */
#include "core/kit/news_pagination.h"

#include "core/kit/focus_hints.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/kit_buttons.h"
#include "core/text/persian_format.h"
#include "core/kit/theme.h"
#include "core/kit/screen_metrics.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace korvath {

using namespace Qt::StringLiterals;

// `first` is not called here: it goes to the FocusHints found for the area, or is dropped when
// there is none.
void showPageFromTop(QWidget *area, QScrollArea *list, std::function<QWidget *()> first)
{
    if (list)
        list->verticalScrollBar()->setValue(0);
    if (FocusHints *hints = FocusHints::of(area))
        hints->showNextAnew(std::move(first));
}

// Above 7 pages the row keeps the first, the last and the neighbours of c: c = 5, t = 10 gives 1 …
// 4 5 6 … 10. A total of 0 gives an empty set.
PageSet newsPageWindow(int c, int t)
{
    PageSet pages;
    if (t <= 7) {
        for (int page = 1; page <= t; ++page)
            pages.append(page);
        return pages;
    }
    pages.append(1);
    // At c = 3 the numbers run on from 1 without a gap; from c = 4 on, page 2 is left out.
    if (c >= 4)
        pages.append(std::nullopt);
    // Clamped to 2 and t - 1, because 1 and t are added on their own and would otherwise appear
    // twice.
    for (int page = qMax(2, c - 1); page <= qMin(t - 1, c + 1); ++page)
        pages.append(page);
    if (c <= t - 3)
        pages.append(std::nullopt);
    pages.append(t);
    return pages;
}

// Needs t above 3, which pageSetFor sees to: t = 3, c = 1 would give 1 2 … 3, a gap with nothing
// in it. With t = 10, c = 5 gives 1 … 5 … 10.
PageSet compactPageWindow(int c, int t)
{
    if (c <= 2)
        return {1, 2, std::nullopt, t};
    if (c < t - 1)
        return {1, std::nullopt, c, std::nullopt, t};
    return {1, std::nullopt, t - 1, t};
}

namespace {

// One page number: equal share of the width, a line under it, the current page marked.
class PageButton : public QAbstractButton
{
public:
    PageButton(int page, bool current) : m_current(current)
    {
        setText(persianDigits(QString::number(page)));
        setAccessibleName(u"صفحهٔ "_s + persianDigits(QString::number(page)));
        setEnabled(!current);
        setCursor(Qt::PointingHandCursor);
        makeKeyboardPressable(this);
        setMinimumSize(48, 56);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

    QSize sizeHint() const override { return QSize(48, 56); }
    QSize minimumSizeHint() const override { return QSize(48, 56); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (underMouse() && isEnabled()) {
            QColor hover = theme.colors.primary;
            hover.setAlphaF(0.06f);
            painter.fillRect(rect(), hover);
        }
        TextStyle style = theme.labelLarge;
        style.size = 15;
        style.weight = m_current ? QFont::ExtraBold : QFont::Medium;
        painter.setFont(style.font());
        const QColor textColor = m_current ? theme.colors.primary : theme.colors.onSurfaceVariant;
        painter.setPen(textColor);
        painter.drawText(rect(), Qt::AlignCenter, text());
        QColor line = theme.colors.primary;
        if (!m_current)
            line.setAlphaF(0.22f);
        const int thickness = m_current ? 3 : 1;
        painter.fillRect(QRect(0, height() - thickness, width(), thickness), line);
    }

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return QAbstractButton::event(event);
    }

private:
    bool m_current;
};

QWidget *ellipsisItem()
{
    auto *label = new QLabel(u"…"_s);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedWidth(18);
    return label;
}

} // namespace

NewsPagination::NewsPagination(int currentPage, int totalPages, QWidget *parent)
    : QWidget(parent), m_current(currentPage), m_total(totalPages), m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(0, 20, 0, 20);
    m_row->setSpacing(0);
    auto *previous = new IconButton(chevronToReadingStart(), u"صفحهٔ قبل"_s);
    auto *next = new IconButton(chevronToReadingEnd(), u"صفحهٔ بعد"_s);
    m_previous = previous;
    m_next = next;
    // Both handlers read m_current at the click, so they stay right after setPages without being
    // connected again.
    connect(previous, &QAbstractButton::clicked, this, [this] {
        if (m_current >= 2)
            Q_EMIT pageRequested(m_current - 1);
    });
    connect(next, &QAbstractButton::clicked, this, [this] {
        if (m_current < m_total)
            Q_EMIT pageRequested(m_current + 1);
    });
    m_row->addWidget(previous);
    m_row->addWidget(next);
    rebuild();
}

void NewsPagination::setPages(int currentPage, int totalPages)
{
    if (currentPage == m_current && totalPages == m_total)
        return;
    m_current = currentPage;
    m_total = totalPages;
    // The set can stay the same while the mark moves: pages 2 and 3 of 5 both give 1 to 5, and
    // without this reset rebuild() would return early.
    m_built = false;
    rebuild();
}

PageSet NewsPagination::pageSetFor(int width) const
{
    if (width >= narrowBelow || m_total <= 3)
        return newsPageWindow(m_current, m_total);
    return compactPageWindow(m_current, m_total);
}

QAbstractButton *NewsPagination::pageButton(int page) const
{
    for (const QPointer<QWidget> &item : m_items) {
        auto *button = qobject_cast<QAbstractButton *>(item.data());
        if (button && button->property("page").toInt() == page)
            return button;
    }
    return nullptr;
}

void NewsPagination::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The constructor built the row before any layout gave it a width, so the first resize may
    // swap the set. A resize that stays on one side of narrowBelow keeps the buttons.
    if (pageSetFor(width()) != m_shown)
        rebuild();
}

void NewsPagination::rebuild()
{
    const PageSet pages = pageSetFor(width());
    if (m_built && pages == m_shown)
        return;
    m_built = true;
    m_shown = pages;
    for (const QPointer<QWidget> &item : std::as_const(m_items))
        delete item.data();
    m_items.clear();
    m_previous->setEnabled(m_current >= 2);
    m_next->setEnabled(m_current < m_total);
    // Index 0 is the previous arrow; each insert pushes the next arrow along, so it stays last.
    int at = 1;
    for (const std::optional<int> &entry : pages) {
        QWidget *item = nullptr;
        if (!entry) {
            item = ellipsisItem();
        } else {
            const int page = *entry;
            auto *button = new PageButton(page, page == m_current);
            button->setProperty("page", page);
            connect(button, &QAbstractButton::clicked, this, [this, page] {
                if (page != m_current)
                    Q_EMIT pageRequested(page);
            });
            item = button;
        }
        // Numbers share the spare width through stretch 1, while an ellipsis keeps its fixed 18.
        m_row->insertWidget(at++, item, entry ? 1 : 0);
        m_items.append(item);
    }
}

} // namespace korvath
