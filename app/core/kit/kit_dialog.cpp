#include "core/kit/kit_dialog.h"

#include "core/kit/kit_buttons.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

constexpr int minimumDialogWidth = 300;
constexpr int maximumDialogWidth = 560;

} // namespace

QString KitDialog::cancelLabel()
{
    return u"انصراف"_s;
}

KitDialog::KitDialog(const QString &title, QWidget *parent)
    // Drawn whole by the kit, title included.
    : ShapedDialog(28, Corners::All, parent), m_title(new TextBlock(title, this)),
      m_scroll(PortalPageChrome::pageScroll(ScrollWay::Down, this)), m_actionRow(new QBoxLayout(QBoxLayout::LeftToRight))
{
    setWindowTitle(title);
    setAccessibleName(title);

    m_title->setTextStyle(currentTheme().headlineSmall);
    m_title->setVisible(!title.isEmpty());

    m_scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // A body that grows or shrinks asks its parent, the viewport, for a new layout; the
    // dialog's own layout does not hear of it.
    fitAlongWith(m_scroll);
    m_scroll->hide();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);
    // The size is the window's business (fitToWindow), not the content's alone.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    column->addWidget(m_title);
    column->addWidget(m_scroll, 1);
    m_actionRow->setSpacing(8);
    m_actionRow->addStretch(1);
    column->addLayout(m_actionRow);
}

TextBlock *KitDialog::setMessage(const QString &message)
{
    auto *text = new TextBlock(message);
    text->setTextStyle(currentTheme().bodyMedium);
    text->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    setBody(text);
    return text;
}

void KitDialog::setBody(QWidget *body)
{
    if (m_body)
        m_body->deleteLater();
    m_body = body;
    m_scroll->setWidget(body);
    m_scroll->setVisible(body != nullptr);
}

KitButton *KitDialog::addAction(KitButton *button, int result)
{
    // Actions keep their natural width in the row.
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_actionRow->addWidget(button);
    m_actions.append(button);
    connect(button, &QAbstractButton::clicked, this, [this, result] { done(result); });
    return button;
}

KitButton *KitDialog::addCancel(const QString &label)
{
    return addCancel(new TextButton(label.isEmpty() ? cancelLabel() : label));
}

KitButton *KitDialog::addCancel(KitButton *cancel)
{
    cancel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_actionRow->insertWidget(1, cancel);
    m_actions.prepend(cancel);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    return cancel;
}

bool KitDialog::stacksActions() const
{
    return m_actionRow->direction() == QBoxLayout::BottomToTop;
}

void KitDialog::setActionsStacked(bool always)
{
    if (m_alwaysStacked == always)
        return;
    m_alwaysStacked = always;
    if (isVisible())
        fitToWindow();
}

void KitDialog::fitToWindow()
{
    if (m_fitting)
        return;
    m_fitting = true;
    ensurePolished();
    const QRect room = roomInWindow();
    const int widest = qMax(1, qMin(maximumDialogWidth, room.width()));
    const QMargins margins = layout()->contentsMargins();
    const int sides = margins.left() + margins.right();

    // The actions side by side when they fit the widest dialog, else one under the other with
    // the main (last) action on top.
    int rowWidth = 0;
    int shown = 0;
    for (KitButton *button : std::as_const(m_actions)) {
        if (button->isHidden())
            continue;
        rowWidth += button->sizeHint().width();
        ++shown;
    }
    rowWidth += qMax(0, shown - 1) * m_actionRow->spacing();
    const bool stack = m_alwaysStacked || rowWidth > widest - sides;
    if (stack != stacksActions()) {
        m_actionRow->setDirection(stack ? QBoxLayout::BottomToTop : QBoxLayout::LeftToRight);
        m_actionRow->setSpacing(stack ? 12 : 8);
        if (QSpacerItem *spacer = m_actionRow->itemAt(0)->spacerItem())
            spacer->changeSize(0, 0, stack ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Once per change: a fit never invalidates an unchanged layout, or it would run again.
        layout()->invalidate();
    }

    const int wish = layout()->sizeHint().width();
    const int width = qBound(qMin(minimumDialogWidth, widest), wish, widest);
    const int inner = width - sides;
    // The height each part takes at that width: wrapped texts grow taller as the dialog narrows.
    int height = margins.top() + margins.bottom();
    int parts = 0;
    if (!m_title->isHidden()) {
        height += m_title->heightForWidth(inner);
        ++parts;
    }
    if (shown > 0) {
        height += m_actionRow->hasHeightForWidth() ? m_actionRow->heightForWidth(inner) : m_actionRow->sizeHint().height();
        ++parts;
    }
    if (m_body && !m_scroll->isHidden()) {
        ++parts;
        const auto bodyHeight = [this](int bodyWidth) {
            return m_body->hasHeightForWidth() ? m_body->heightForWidth(bodyWidth) : m_body->sizeHint().height();
        };
        const int spacing = (parts - 1) * layout()->spacing();
        const int whole = bodyHeight(inner);
        // A body that fits shows whole with no scroll bar; a taller one scrolls, measured as
        // narrow as the bar leaves it.
        const bool scrolls = height + spacing + whole > room.height();
        m_scroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        height += scrolls ? bodyHeight(inner - m_scroll->verticalScrollBar()->sizeHint().width()) : whole;
    }
    height += qMax(0, parts - 1) * layout()->spacing();
    // Taller than the window: the body scrolls.
    fitCentred(QSize(width, height));
    m_fitting = false;
}

void KitDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ColorScheme &colors = currentTheme().colors;
    paintGround(painter, colors.surfaceContainerHigh, colors.outlineVariant);
}

} // namespace korvath
