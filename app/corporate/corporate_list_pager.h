#pragma once

#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class TextBlock;

// The pager row under a corporate list: "قبلی", the page number in Persian digits and "بعدی".
// The owner moves its page and loads when a button asks.
class CorporatePager : public QWidget
{
    Q_OBJECT

public:
    explicit CorporatePager(QWidget *parent = nullptr);

    // "قبلی" is enabled from page 2, "بعدی" while page × page size is less than the total;
    // neither while the page is busy (enabled false).
    void showPage(int page, qint64 total, int pageSize, bool enabled);

    QAbstractButton *previousButton() const { return m_previous; }
    QAbstractButton *nextButton() const { return m_next; }
    TextBlock *pageNumber() const { return m_page; }

Q_SIGNALS:
    void previousRequested();
    void nextRequested();

private:
    QAbstractButton *m_previous;
    TextBlock *m_page;
    QAbstractButton *m_next;
};

// Empties a column of cards. A card may hold the button whose click empties it, so each card
// leaves the column now and is deleted later.
void clearCorporateColumn(QVBoxLayout *column);

} // namespace korvath
