#pragma once

#include "core/kit/bottom_sheet.h"

#include <QMargins>

#include <optional>

namespace korvath {

// A bottom sheet of the administration pages with a body of its own below the drag handle and
// the title (bold), above the sheet's "انصراف". The body closes the sheet with done(): 1 and
// up for its own answers. With a height fraction the sheet takes that share of its window's
// height, else as much as its content needs.
class AdminSheet : public BottomSheet
{
    Q_OBJECT

public:
    explicit AdminSheet(const QString &title, QWidget *body, std::optional<qreal> heightFraction = std::nullopt,
                        QWidget *parent = nullptr);

    QWidget *body() const { return m_body; }
    // The room a body of fields and chips keeps from the sheet's sides (a list of rows, which
    // carry their own, keeps none).
    static QMargins formMargins() { return QMargins(16, 0, 16, 8); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *m_body;
    std::optional<qreal> m_heightFraction;
};

} // namespace korvath
