#pragma once

#include "core/kit/rounded_surface.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace korvath {

class IconView;
class TextBlock;

// Colours of a fixed feedback tone in one theme.
struct ToneColors
{
    QColor foreground;
    QColor background;
    QColor border;
};

// The full-width card of ErrorFeedback and StatusFeedback: an icon (26) beside the title (14,
// bold) above the message (13), all in the tone's foreground colour on its background, with a
// thin border. Screen readers hear one live region, "<title>. <message>", when it is shown.
class ToneCard : public RoundedSurface
{
    Q_OBJECT

public:
    QString title() const { return m_title; }
    QString message() const { return m_message; }
    // The tone's colours in the active theme.
    ToneColors colors() const;
    TextBlock *titleBlock() const { return m_titleBlock; }
    TextBlock *messageBlock() const { return m_messageBlock; }
    IconView *iconView() const { return m_icon; }

protected:
    ToneCard(const QString &iconName, const QString &title, const QString &message, qreal messageLineHeight,
             QWidget *parent);
    virtual ToneColors toneColors(bool dark) const = 0;
    // Applies the tone's colours; subclasses call it once constructed.
    void restyle();

    void showEvent(QShowEvent *event) override;

private:
    QString m_title;
    QString m_message;
    IconView *m_icon;
    TextBlock *m_titleBlock;
    TextBlock *m_messageBlock;
};

} // namespace korvath
