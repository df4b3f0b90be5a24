#pragma once

#include "core/kit/shaped_dialog.h"

#include <QList>
#include <QString>

class QScrollArea;
class QVBoxLayout;

namespace korvath {

class ChoiceRow;

struct SheetChoice
{
    QString label;
    QString iconName;
    bool destructive = false;
};

// A modal sheet of choices that rises from the bottom of its window: a drag handle, the
// optional title, one row per choice and a cancel button "انصراف". Open it through
// DialogService; chosenIndex() tells which row was taken. The sheet always lies inside its
// window: content taller than the window scrolls between the title and the cancel button.
class BottomSheet : public ShapedDialog
{
    Q_OBJECT

public:
    BottomSheet(const QString &title, const QList<SheetChoice> &choices, QWidget *parent = nullptr);

    // The row taken, or -1.
    int chosenIndex() const { return m_chosen; }
    QList<ChoiceRow *> rows() const { return m_rows; }
    // The scrolling column under the title that holds the rows (and a derived sheet's body).
    QVBoxLayout *contentColumn() const { return m_content; }
    QScrollArea *contentScroll() const { return m_scroll; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void place();

    QList<ChoiceRow *> m_rows;
    QScrollArea *m_scroll;
    QVBoxLayout *m_content;
    int m_chosen = -1;
};

} // namespace korvath
