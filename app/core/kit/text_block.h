#pragma once

#include "core/kit/theme.h"
#include "core/kit/theme_color.h"

#include <QHash>
#include <QString>
#include <QTextLayout>
#include <QWidget>

#include <memory>

namespace korvath {

// Plain text in one of the theme's text styles, wrapped to the width it gets, with the style's
// line height. Never interprets markup: server texts are safe to show. A line break ("\n",
// "\r\n", "\r", U+2028 or U+2029) starts a new line. Screen readers read it as static text.
class TextBlock : public QWidget
{
    Q_OBJECT

public:
    explicit TextBlock(const QString &text = {}, QWidget *parent = nullptr);
    ~TextBlock() override;

    QString text() const { return m_text; }
    void setText(const QString &text);

    TextStyle textStyle() const { return m_style; }
    void setTextStyle(const TextStyle &style);

    // The colour, read from the theme on every theme change (default: on-surface).
    void setColor(ThemeColor color);
    void setColor(const QColor &color);
    QColor color() const;

    // At most this many lines, the last one cut with an ellipsis; 0 for no limit.
    void setMaxLines(int lines);
    int maxLines() const { return m_maxLines; }

    // Horizontal alignment: Qt::AlignLeading (the start side, default), AlignCenter or AlignTrailing.
    void setAlignment(Qt::Alignment alignment);
    // The paragraph direction; by default the widget's layout direction.
    void setTextDirection(Qt::LayoutDirection direction);
    Qt::LayoutDirection textDirection() const;

    // Number of lines the text takes at a width (before the line limit).
    int lineCountFor(int width) const;
    // Whether the text was cut to fit the line limit at the current width.
    bool isElided() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QTextLayout *layoutFor(int width) const;
    void invalidate();
    qreal lineSpacing() const { return m_style.lineSpacing(); }
    int naturalWidth() const;

    QString m_text;
    // The text as laid out: every kind of line break made U+2028, the one QTextLayout breaks at.
    QString m_shown;
    TextStyle m_style;
    ThemeColor m_color;
    int m_maxLines = 0;
    Qt::Alignment m_alignment = Qt::AlignLeading;
    std::optional<Qt::LayoutDirection> m_direction;

    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable int m_layoutWidth = -1;
    mutable QHash<int, int> m_lineCounts;
    mutable int m_naturalWidth = -1;
};

} // namespace korvath
