#include "core/kit/bottom_sheet.h"

#include "core/kit/choice_row.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/kit_dialog.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

constexpr int sheetRadius = 28;
constexpr int sheetMaximumWidth = 640;

} // namespace

BottomSheet::BottomSheet(const QString &title, const QList<SheetChoice> &choices, QWidget *parent)
    : ShapedDialog(sheetRadius, Corners::Top, parent)
{
    setWindowTitle(title);
    setAccessibleName(title);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 22 + 4 + 12, 0, 12);
    column->setSpacing(0);
    // The sheet's size is set by place(), never by its content: a tall content scrolls instead
    // of stretching the sheet past its window.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    if (!title.isEmpty()) {
        auto *heading = new TextBlock(title, this);
        heading->setTextStyle(currentTheme().titleMedium);
        heading->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
        auto *holder = new QVBoxLayout;
        holder->setContentsMargins(24, 0, 24, 8);
        holder->addWidget(heading);
        column->addLayout(holder);
    }
    auto *content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    m_scroll = PortalPageChrome::pageScroll(ScrollWay::Down, this);
    m_scroll->setObjectName(u"sheet-content"_s);
    m_scroll->setWidget(content);
    column->addWidget(m_scroll, 1);
    for (qsizetype i = 0; i < choices.size(); ++i) {
        const SheetChoice &choice = choices.at(i);
        auto *row = new ChoiceRow(choice.label, choice.iconName, choice.destructive, content);
        m_rows.append(row);
        m_content->addWidget(row);
        connect(row, &QAbstractButton::clicked, this, [this, i] {
            m_chosen = int(i);
            accept();
        });
    }
    auto *cancel = new TextButton(KitDialog::cancelLabel(), this);
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 8, 16, 0);
    footer->addStretch(1);
    footer->addWidget(cancel);
    column->addLayout(footer);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
}

void BottomSheet::place()
{
    // Across the bottom of the window it belongs to, at most 640 wide and never taller than it.
    placeAtWindowBottom(sheetMaximumWidth, [this](int width) {
        // Everything but the scrolling content, then as much of the content as there is.
        const int frame = layout()->sizeHint().height() - m_scroll->sizeHint().height();
        QWidget *content = m_scroll->widget();
        const int inside = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
        return frame + qMax(0, inside);
    });
}

void BottomSheet::showEvent(QShowEvent *event)
{
    ShapedDialog::showEvent(event);
    if (!event->spontaneous())
        place();
}

void BottomSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintGround(painter, currentTheme().colors.surfaceContainerLow);
    paintDragHandle(painter);
}

} // namespace korvath
