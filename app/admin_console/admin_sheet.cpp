/*
 * Puts a caller's body into a bottom sheet and, when a height fraction is given, resizes the sheet
 * as it is shown.
 */
#include "admin_console/admin_sheet.h"

#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QShowEvent>
#include <QVBoxLayout>

namespace korvath {

AdminSheet::AdminSheet(const QString &title, QWidget *body, std::optional<qreal> heightFraction, QWidget *parent)
    : BottomSheet(title, {}, parent), m_body(body), m_heightFraction(heightFraction)
{
    // Done before the body is added, so that a text block inside it is not taken for the title.
    if (auto *heading = findChild<TextBlock *>()) {
        TextStyle style = currentTheme().titleMedium;
        style.weight = QFont::Bold;
        heading->setTextStyle(style);
        heading->setColor([](const Theme &theme) { return theme.colors.onSurface; });
    }
    // In the sheet's scrolling column, above the footer with the cancel button.
    contentColumn()->addWidget(m_body, 1);
}

void AdminSheet::showEvent(QShowEvent *event)
{
    BottomSheet::showEvent(event);
    if (event->spontaneous() || !m_heightFraction)
        return;
    QWidget *host = parentWidget() ? parentWidget()->window() : nullptr;
    if (!host)
        return;
    const int height = qMin(host->height(), int(host->height() * *m_heightFraction));
    QRect area = geometry();
    // bottom() is top + height - 1, hence the + 1: with bottom 799 and height 720 the top becomes
    // 80.
    area.setTop(area.bottom() + 1 - height);
    setGeometry(area);
}

} // namespace korvath
