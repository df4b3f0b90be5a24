#pragma once

#include "core/kit/button_styles.h"
#include "core/kit/theme_color.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>

namespace korvath {

// The design kit's push buttons, painted from the active theme. Filled and tonal buttons are
// at least 52 high with corner radius 12 and stretch across their column unless a caller
// limits them; outlined and text buttons are 40 high and as wide as their caption. Disabled
// buttons stay readable (see buttonColors).
class KitButton : public QAbstractButton
{
    Q_OBJECT

public:
    KitButton(ButtonVariant variant, const QString &text = {}, QWidget *parent = nullptr);

    ButtonVariant variant() const { return m_variant; }

    // A Material icon ("round/add") before the caption, in the caption's colour.
    void setIconName(const QString &name);
    QString iconName() const { return m_iconName; }

    // Error colours in place of the primary ones (a destructive confirmation).
    void setDestructive(bool destructive);
    bool isDestructive() const { return m_destructive; }

    // A caption colour of the caller's while enabled (a button on a dark or branded surface).
    void setForegroundColor(ThemeColor color);

    // Shows a widget in place of the caption (a busy label while the action runs); null brings
    // the caption back. The button owns the widget; it is transparent for the mouse.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // The colours of the current state.
    ButtonColors colors() const;
    int cornerRadius() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void restyle();
    // Gives the content its size, centred.
    void placeContent();
    int horizontalPadding() const;
    int minimumHeight() const;
    int contentWidth() const;

    ButtonVariant m_variant;
    QString m_iconName;
    bool m_destructive = false;
    ThemeColor m_foreground;
    QPointer<QWidget> m_content;
};

class FilledButton : public KitButton
{
    Q_OBJECT

public:
    explicit FilledButton(const QString &text = {}, QWidget *parent = nullptr)
        : KitButton(ButtonVariant::Filled, text, parent)
    {
    }
};

class TonalButton : public KitButton
{
    Q_OBJECT

public:
    explicit TonalButton(const QString &text = {}, QWidget *parent = nullptr)
        : KitButton(ButtonVariant::Tonal, text, parent)
    {
    }
};

class OutlinedButton : public KitButton
{
    Q_OBJECT

public:
    explicit OutlinedButton(const QString &text = {}, QWidget *parent = nullptr)
        : KitButton(ButtonVariant::Outlined, text, parent)
    {
    }
};

class TextButton : public KitButton
{
    Q_OBJECT

public:
    explicit TextButton(const QString &text = {}, QWidget *parent = nullptr)
        : KitButton(ButtonVariant::Text, text, parent)
    {
    }
};

// A round 48 × 48 button with a 24 icon; its tooltip is also its screen-reader name.
class IconButton : public QAbstractButton
{
    Q_OBJECT

public:
    IconButton(const QString &iconName, const QString &tooltip, QWidget *parent = nullptr);

    void setIconName(const QString &name);
    QString iconName() const { return m_iconName; }
    // The icon colour (default: on-surface-variant; white on the app bar).
    void setIconColor(ThemeColor color);
    QColor iconColor() const;
    void setGlyphSize(int size);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QString m_iconName;
    ThemeColor m_color;
    int m_glyphSize = 24;
};

} // namespace korvath
