#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace korvath {

class KitButton;

// A group of action buttons in one or two columns: one when the text is scaled above 1.2 or
// the width is under 300. Collapsing with more than two actions shows the first one and
// "عملیات حساب", which opens a sheet of the others (a disabled one stays disabled there;
// pressing one closes the sheet and then runs it). The group does not take the buttons'
// ownership away from their actions: it shows them, or stands in for them.
class ActionButtonGroup : public QWidget
{
    Q_OBJECT

public:
    ActionButtonGroup(const QList<QAbstractButton *> &actions, bool collapse, QWidget *parent = nullptr);

    // Columns at a width.
    static int columnsAt(int width);
    int columns() const { return columnsAt(width()); }
    // The buttons shown in the group, in order.
    QList<QAbstractButton *> shownButtons() const;
    // "عملیات حساب", null when the group does not collapse.
    QAbstractButton *moreButton() const { return m_more; }
    // Opens the sheet of the other actions (what "عملیات حساب" does).
    void openMore();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int place(int width, bool apply) const;

    QList<QPointer<QAbstractButton>> m_actions;
    QAbstractButton *m_more = nullptr;
    QList<QAbstractButton *> m_shown;
};

} // namespace korvath
