#pragma once

#include <QString>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace korvath {

class ActionAnswer;
class LoadingFeedback;
class PageLoadingGate;
class ScrollingTitle;
class TextBlock;

// The parts of a console page's one frame: the blue app bar with its title; the centred "not
// allowed" text (the content's first page); the list (its loading line, the answer at its top,
// the gap under a notice, then the body's place) in a scroll area under a pinned header that is
// hidden until used (the second page); all behind the page's loading gate.
struct ConsoleFrame
{
    // The list's margin at either side, the editing pages' own.
    static constexpr int sideMargin = 16;

    ScrollingTitle *title = nullptr;
    PageLoadingGate *gate = nullptr;
    QStackedWidget *content = nullptr;
    TextBlock *denied = nullptr;
    QWidget *headerSlot = nullptr;
    QScrollArea *scroll = nullptr;
    QVBoxLayout *column = nullptr;
    LoadingFeedback *loading = nullptr;
    ActionAnswer *topAnswer = nullptr;
    QWidget *noticeGap = nullptr;

    // Lays the frame out in the page, which has no layout yet.
    static ConsoleFrame build(QWidget *page, const QString &title, const QString &deniedText);
};

} // namespace korvath
