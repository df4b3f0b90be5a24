#pragma once

#include <QWidget>

#include <functional>

namespace korvath {

class TextButton;

// The previous/next row of the editorial lists: "قبلی" at one end, enabled off the first page,
// "بعدی" at the other, enabled while there is a next page; each calls back with the new
// zero-based page index.
class Pager : public QWidget
{
    Q_OBJECT

public:
    Pager(int pageIndex, bool hasNext, std::function<void(int pageIndex)> onChange, QWidget *parent = nullptr);

    TextButton *previousButton() const { return m_previous; }
    TextButton *nextButton() const { return m_next; }

private:
    TextButton *m_previous;
    TextButton *m_next;
};

} // namespace korvath
