#pragma once

#include <QString>
#include <QWidget>

class QAbstractButton;

namespace korvath {

class TextBlock;

// How a list's pager reads: its buttons and whether the page number stands between them.
struct PagerLook
{
    enum class Buttons {
        Tonal,    // tonal buttons with their texts
        Outlined, // outlined buttons with their texts
        Text,     // text buttons with their texts
        Arrows    // chevron icon buttons; the texts are their tooltips
    };
    Buttons buttons = Buttons::Tonal;
    QString previous;
    QString next;
    bool showsNumber = true;
    // Written before the number ("صفحهٔ ").
    QString numberPrefix;
    // The two buttons share the free width and the number keeps its own, 10 from each.
    bool buttonsShareWidth = false;

    // "قبلی", the page number, "بعدی": the console's and the corporate lists'.
    static PagerLook plain();
    // "صفحهٔ قبل", the page number, "صفحهٔ بعد": the security lists'.
    static PagerLook pageWords();
    // Tonal "صفحه قبل", "صفحه " and the number, "صفحه بعد": the entry announcements'.
    static PagerLook pageWordsUnmarked();
    // Arrows with the tooltips "قبل" and "بعد" around "صفحهٔ " and the number: the role picker's.
    static PagerLook arrows();
    // Tonal "قبلی" and "بعدی" without a number: the report pages'.
    static PagerLook withoutNumber();
    // Text buttons "قبلی" and "بعدی" at the two ends, no number: the editorial desk's.
    static PagerLook ends();
    // Text buttons "قبلی" and "بعدی" around "صفحهٔ " and the number: the taxonomy lists'.
    static PagerLook endsWithPage();
    // Outlined "صفحهٔ قبل" and "صفحهٔ بعد" sharing the line around the bare number: short news'.
    static PagerLook outlinedPageWords();
};

// The previous/next row under a paged list, with the page number centred on the buttons' line
// in Persian digits. It keeps no page of its own: the owner moves its page when a button asks,
// loads, and shows the new page here.
class ListPager : public QWidget
{
    Q_OBJECT

public:
    explicit ListPager(const PagerLook &look = PagerLook::plain(), QWidget *parent = nullptr);

    // Page counted from 1. The previous button is enabled from page 2, the next one while
    // listHasNext(page, pageSize, total); neither while the list is busy (enabled false).
    void showPage(int page, int pageSize, qint64 total, bool enabled = true);
    // The same for a list that says whether a further page exists instead of counting its rows.
    void showPageWithNext(int page, bool hasNext, bool enabled = true);

    int page() const { return m_page; }
    QAbstractButton *previousButton() const { return m_previous; }
    QAbstractButton *nextButton() const { return m_next; }
    TextBlock *pageNumber() const { return m_number; }

Q_SIGNALS:
    void previousRequested();
    void nextRequested();
    // Either button, with the page it asks for (counted from 1).
    void pageRequested(int page);

private:
    PagerLook m_look;
    int m_page = 1;
    QAbstractButton *m_previous;
    TextBlock *m_number;
    QAbstractButton *m_next;
};

} // namespace korvath
