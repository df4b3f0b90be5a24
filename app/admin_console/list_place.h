#pragma once

#include <QObject>

#include <optional>

class QScrollArea;
class QWidget;

namespace korvath {

class ScrollHold;

// Where a console page's list stands across its writes and the reloads that make its rows
// anew: the place it had when the last write began, and the one the next load puts it back to
// when that load starts before the event loop runs again (the reload after a child page closed
// or after a row's write).
class ListPlace : public QObject
{
    Q_OBJECT

public:
    // The page's list in its scroll area, put back by the scroll area's hold.
    ListPlace(QWidget *page, QScrollArea *scroll, ScrollHold *hold);

    // A write begins: where the list stands now is noted.
    void noteWrite();
    // The next load, if it starts before the event loop runs again, ends with the list where
    // it stands now; or where it stood when the last write began.
    void keepCurrent();
    void keepLastWrite();
    // Puts the list back where it stood when the last write began, at once.
    void backToLastWrite();
    // The place kept for a load that starts now; none once taken.
    std::optional<int> take();
    // Brings the list to its top, and once more after the next frame, when what came above it
    // (the busy banner) has been laid out.
    void toTop();

private:
    void keep(int place);

    QWidget *m_page;
    QScrollArea *m_scroll;
    ScrollHold *m_hold;
    std::optional<int> m_kept;
    int m_writePlace = 0;
};

} // namespace korvath
