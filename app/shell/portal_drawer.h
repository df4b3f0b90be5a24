#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace korvath {

class ClockAnimation;
class FocusHints;
class FocusReturn;
class TextBlock;

// One line of the drawer: an entry with a title, an icon and an action, or a section heading.
struct DrawerItem
{
    QString title;
    QString icon;
    std::function<void()> action;
    bool selected = false;
    QString badge;   // a small badge at the end ("!"), empty for none
    bool heading = false;
    QString key;     // object name, for finding the entry
};

// The shell's drawer: a panel that slides in from the start (right) edge over a scrim, with the
// brand header and the list of entries the shell gives it.
class PortalDrawer : public QWidget
{
    Q_OBJECT

public:
    explicit PortalDrawer(QWidget *parent = nullptr);

    void setHeaderName(const QString &name);
    QString headerName() const;
    // The entries, made anew while the drawer is open too: the entries that stay keep their
    // tiles, the keyboard focus and the list's place.
    void setItems(const QList<DrawerItem> &items);
    const QList<DrawerItem> &items() const { return m_items; }
    // Titles of the entries (headings excluded), in order.
    QStringList titles() const;
    // Runs the action of the entry with this title; false when there is none.
    bool trigger(const QString &title);

    bool isOpen() const { return m_open; }
    // Opening shows the list at its top, moves the keyboard focus to the first entry and keeps
    // it in the drawer (Tab goes round its entries) until it closes; closing gives it back to
    // where it was.
    void open();
    void close();

Q_SIGNALS:
    void openChanged(bool open);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QList<QWidget *> entries() const;
    void place();
    int panelWidth() const;

    QList<DrawerItem> m_items;
    QWidget *m_panel;
    TextBlock *m_name;
    QScrollArea *m_scroll;
    QVBoxLayout *m_list;
    ClockAnimation *m_slide;
    // The focus goes back where it was when the drawer closes, and from an entry that goes to
    // the one in its place.
    FocusReturn *m_focusReturn;
    FocusHints *m_hints = nullptr;
    bool m_open = false;
};

} // namespace korvath
