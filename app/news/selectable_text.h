#pragma once

#include "core/kit/paste_guard.h"
#include "core/kit/theme.h"
#include "core/kit/theme_color.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QTextEdit>

namespace korvath {

// Server text that the reader can select and copy: one or more paragraphs, each in a text
// style, at a line height, with space between them. Built from plain text only: nothing is ever
// read as markup, so no link, picture or style of the server reaches it, and Tab passes it by:
// the mouse selects, and the keyboard copies what it selected. As tall as its text at the width
// it gets; it never scrolls by itself.
class SelectableText : public GuardedTextEdit
{
    Q_OBJECT

public:
    struct Paragraph
    {
        QString text;
        TextStyle style;
    };

    explicit SelectableText(QWidget *parent = nullptr);
    SelectableText(const QString &text, const TextStyle &style, qreal lineHeight, QWidget *parent = nullptr);

    // Replaces the text. Line breaks inside a paragraph stay line breaks of that paragraph.
    void setParagraphs(const QList<Paragraph> &paragraphs, qreal lineHeight, int spaceBetween);
    QList<Paragraph> paragraphs() const { return m_paragraphs; }
    // The paragraphs' texts, one per line.
    QString plainText() const;

    // The colour, read from the theme on every theme change (default: on-surface).
    void setColor(ThemeColor color);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void restyle();

    QList<Paragraph> m_paragraphs;
    qreal m_lineHeight = 2.0;
    int m_spaceBetween = 0;
    ThemeColor m_color;
    mutable QHash<int, int> m_heights;
};

} // namespace korvath
