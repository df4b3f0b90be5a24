/*
 * Lays out the skeleton that a console page fills: an app bar with a title over a stack that holds
 * a denied text and a scrolling list. build() creates the widgets, nests them and returns plain
 * pointers to the parts the page has to reach later. ConsolePage then switches the stack, shows
 * the loading line and inserts its body into the column, so it relies on the order in which parts
 * are added here.
 */
#include "admin_console/console_frame.h"

#include "admin_console/action_answer.h"

#include "core/kit/loading_feedback.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/scrolling_title.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Fixed rather than taken from the theme, as is the white text on it.
const QColor consoleBarBlue = QColor::fromRgba(0xFF0859B9);

} // namespace

ConsoleFrame ConsoleFrame::build(QWidget *owner, const QString &title, const QString &deniedText)
{
    ConsoleFrame frame;
    frame.content = new QStackedWidget;
    auto *deniedPage = new QWidget;
    auto *deniedColumn = new QVBoxLayout(deniedPage);
    deniedColumn->setContentsMargins(24, 24, 24, 24);
    frame.denied = new TextBlock(deniedText);
    frame.denied->setAlignment(Qt::AlignCenter);
    frame.denied->setTextStyle(currentTheme().bodyLarge);
    deniedColumn->addStretch(1);
    deniedColumn->addWidget(frame.denied);
    deniedColumn->addStretch(1);
    // Added first, so it is index 0: ConsolePage selects the stack's pages by number, and
    // showsDenied() tests for 0.
    frame.content->addWidget(deniedPage);

    frame.scroll = PortalPageChrome::pageScroll();
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    frame.column = new QVBoxLayout(list);
    // The list's end stays clear of the shell's floating bottom bar.
    frame.column->setContentsMargins(sideMargin, 16, sideMargin, PortalPageChrome::bottomPadding(owner));
    frame.column->setSpacing(12);
    frame.loading = new LoadingFeedback(u"در حال دریافت اطلاعات…"_s);
    frame.loading->hide();
    frame.topAnswer = new ActionAnswer;
    frame.noticeGap = new QWidget;
    // Zero height is enough: while visible it brings in one more column spacing, so notice and
    // body stand 12 + 0 + 12 = 24 apart, and 12 once it is hidden.
    frame.noticeGap->setFixedHeight(0);
    frame.column->addWidget(frame.loading);
    frame.column->addWidget(frame.topAnswer);
    frame.column->addWidget(frame.noticeGap);
    // The body goes in just before this stretch. With the loading line, answer and gap at 0 to 2,
    // the stretch is 3 and ScrollHold's room 4, so ConsolePage inserts at 4 - 1 = 3.
    frame.column->addStretch(1);
    // QScrollArea needs the widget's layout to be in place before this call.
    frame.scroll->setWidget(list);
    // The page's pinned header, when it has one, stands above the list and never scrolls.
    auto *listPage = new QWidget;
    auto *listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    frame.headerSlot = new QWidget;
    auto *headerColumn = new QVBoxLayout(frame.headerSlot);
    // No bottom margin: the list below starts with its own 16.
    headerColumn->setContentsMargins(sideMargin, 16, sideMargin, 0);
    frame.headerSlot->hide();
    listColumn->addWidget(frame.headerSlot);
    listColumn->addWidget(frame.scroll, 1);
    frame.content->addWidget(listPage);

    frame.title = new ScrollingTitle(title);
    frame.gate = PortalPageChrome::pageFrame(owner, frame.title, frame.content,
                                             {.bar = {.backgroundColor = consoleBarBlue, .foregroundColor = QColor(Qt::white)},
                                              .gate = PageFrameGate()})
                     .gate;
    // A copy, so the theme's own titleLarge keeps its size and weight.
    TextStyle titleStyle = currentTheme().titleLarge;
    titleStyle.size = 18;
    titleStyle.weight = QFont::Bold;
    frame.title->setFont(titleStyle.font());
    return frame;
}

} // namespace korvath
