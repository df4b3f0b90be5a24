#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace korvath {

class IconView;
class TextBlock;

// The heading band of a home section: icon (20) and title (18, bold) in the primary colour,
// the optional action at the end; tinted with the primary colour at 7 %, rounded top corners,
// a bottom border at 50 %, 24 of space above and 12 below.
class HomeSectionHeading : public QWidget
{
    Q_OBJECT

public:
    HomeSectionHeading(const QString &title, const QString &icon, QWidget *action = nullptr, QWidget *parent = nullptr);

    TextBlock *titleBlock() const { return m_title; }
    IconView *iconView() const { return m_icon; }
    QWidget *action() const { return m_action; }
    // The band inside the outer spacing.
    QRect bandRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    IconView *m_icon;
    TextBlock *m_title;
    QPointer<QWidget> m_action;
};

} // namespace korvath
