#pragma once

#include "core/kit/theme_color.h"

#include <QString>
#include <QWidget>

namespace korvath {

class BrandBusyIndicator;
class TextBlock;

// What a button shows in place of its caption while its action runs: the small spinner (stroke
// 3, in a 19 × 19 box, announced with the label) and the label through loadingLabel, laid out
// in the direction loadingTextDirection gives, cut with an ellipsis when the row is tight.
// Callers disable the button meanwhile.
class BusyButtonLabel : public QWidget
{
    Q_OBJECT

public:
    explicit BusyButtonLabel(const QString &label, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QString shownLabel() const;
    Qt::LayoutDirection textDirection() const;
    BrandBusyIndicator *indicator() const { return m_indicator; }
    TextBlock *textBlock() const { return m_text; }

    // The caption colour (by default the foreground of a disabled button).
    void setColor(ThemeColor color);

private:
    QString m_label;
    BrandBusyIndicator *m_indicator;
    TextBlock *m_text;
};

} // namespace korvath
