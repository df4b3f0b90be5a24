#pragma once

#include <QList>
#include <QMargins>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class IconView;

// A collapsible panel of an administration form: a header of at least 52 (a tune icon, the
// title, a chevron pointing down while open and to the left while closed) that toggles the
// children below it. The panel keeps the state the user left it in; initiallyExpanded only
// decides the first one.
class CollapsibleSection : public QWidget
{
    Q_OBJECT

public:
    CollapsibleSection(QWidget *title, const QList<QWidget *> &children, bool initiallyExpanded,
                      std::optional<QMargins> padding = std::nullopt, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void toggle();
    QAbstractButton *header() const { return m_header; }
    QWidget *childArea() const { return m_children; }
    IconView *chevron() const { return m_chevron; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    bool m_expanded;
    QAbstractButton *m_header;
    IconView *m_chevron;
    QWidget *m_children;
};

} // namespace korvath
