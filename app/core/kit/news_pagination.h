#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QScrollArea;

namespace korvath {

// A page set: page numbers, with none standing for an ellipsis.
using PageSet = QList<std::optional<int>>;

// The pages shown by the full-width row for the current page c of t pages.
PageSet newsPageWindow(int current, int total);
// The shorter set of a narrow row (under 500 wide) with more than three pages.
PageSet compactPageWindow(int current, int total);

// Another page of a paged list was asked for (a pager's button, by a key or the pointer, or the
// retry of a page): `list` goes back to its top now, and once `area` (the part a FocusHints
// keeps, which shows the page when it has come) settles on it, a focus inside the area goes to
// the page's first item, which `first` finds then, else to the area's first stop, never back
// to the pager down the list. `list` is null where each page comes in a list of its own, `area`
// null where nothing new comes (the same page asked for again).
void showPageFromTop(QWidget *area, QScrollArea *list, std::function<QWidget *()> first);

// The page-navigation row of every paged list: previous and next around page numbers, "…"
// for pages left out, a shorter set when narrow. It keeps no page of its own: the owner
// reloads on pageRequested and calls setPages with the new current page.
class NewsPagination : public QWidget
{
    Q_OBJECT

public:
    NewsPagination(int currentPage, int totalPages, QWidget *parent = nullptr);

    static constexpr int narrowBelow = 500;

    int currentPage() const { return m_current; }
    int totalPages() const { return m_total; }
    void setPages(int currentPage, int totalPages);

    // The set shown at a width.
    PageSet pageSetFor(int width) const;
    PageSet shownPages() const { return m_shown; }
    QAbstractButton *previousButton() const { return m_previous; }
    QAbstractButton *nextButton() const { return m_next; }
    // The button of page n, when shown.
    QAbstractButton *pageButton(int page) const;

Q_SIGNALS:
    // The user chose a page.
    void pageRequested(int page);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();

    int m_current;
    int m_total;
    PageSet m_shown;
    bool m_built = false;
    QHBoxLayout *m_row;
    QAbstractButton *m_previous;
    QAbstractButton *m_next;
    QList<QPointer<QWidget>> m_items;
};

} // namespace korvath
