// The focus ring's cost on the UI thread, on a page of the window's size with twelve of the kit's
// controls: a Tab press, where the ring pictures what lies under the control and chooses its
// ink, and the marked control painted anew (as a state of its own repaints it), where the ink is
// checked again; in turn with them, the same moves of the focus given by the pointer, which
// shows no ring. Medians and ranges of 300 moves each.
//   QT_QPA_PLATFORM=offscreen bench_focus_ring

#include "core/kit/chip.h"
#include "core/kit/focus_mark.h"
#include "core/kit/icon_row.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/theme.h"
#include "core/kit/vesk_surface.h"

#include "bench_report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <cstdio>
#include <vector>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

constexpr int presses = 300;

// The window's page with twelve controls the focus goes round, in `controls`.
QWidget *page(QList<QWidget *> &controls)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    for (int i = 0; i < 3; ++i) {
        controls += {new FilledButton(u"ذخیرهٔ تغییرات"_s), new OutlinedButton(u"جدول کامل"_s), new Chip(u"فوتبال"_s),
                     new IconRow(u"حساب کاربری"_s, u"round/person"_s)};
    }
    for (QWidget *control : std::as_const(controls))
        layout->addWidget(control);
    layout->addStretch();
    return new VeskSurface(column, true);
}

void press(int key)
{
    QWidget *focused = QApplication::focusWidget();
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(focused, &down);
    QApplication::sendEvent(QApplication::focusWidget(), &up);
}

struct Figures
{
    std::vector<double> moves;
    std::vector<double> repaints;
};

struct Round
{
    Figures marked;
    Figures pointed;
    // The first move that did not land where it should, empty when all did.
    QString fault;
};

// Moves the focus round the page, the two ways in turn, so that both meet the machine alike: by
// Tab to the next control, which the ring marks; then as a click gives it, to the control after,
// which shows no ring. Each move must land on the control it is meant for.
Round goRound()
{
    QWidget window;
    auto *outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    QList<QWidget *> controls;
    outer->addWidget(page(controls));
    window.resize(460, 740);
    window.show();
    window.activateWindow();
    bench::settle();
    controls.last()->setFocus(Qt::MouseFocusReason);
    bench::settle();
    Round round;
    for (int i = 0; i < 2 * presses && round.fault.isEmpty(); ++i) {
        const bool keyboard = i % 2 == 0;
        QWidget *next = controls.at(i % controls.size());
        QElapsedTimer timer;
        timer.start();
        if (keyboard)
            press(Qt::Key_Tab);
        else
            next->setFocus(Qt::MouseFocusReason);
        bench::settle();
        const double moved = bench::elapsedMs(timer);
        QWidget *marked = FocusMarks::markedControl();
        if (QApplication::focusWidget() != next || marked != (keyboard ? next : nullptr)) {
            round.fault = u"move %1 (%2) did not land on control %3 as it should"_s.arg(i).arg(
                keyboard ? u"Tab"_s : u"pointer"_s).arg(i % controls.size());
            break;
        }
        timer.restart();
        next->repaint();
        bench::settle();
        Figures &figures = keyboard ? round.marked : round.pointed;
        figures.moves.push_back(moved);
        figures.repaints.push_back(bench::elapsedMs(timer));
    }
    return round;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    ThemeController::instance();
    bench::printMachineLoad("before");
    const Round round = goRound();
    if (!round.fault.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(round.fault));
        return 1;
    }
    const Figures &marked = round.marked;
    const Figures &pointed = round.pointed;
    std::printf("Tab to the next control, the ring choosing its ink: %s\n",
                qPrintable(bench::describe(bench::spreadOf(marked.moves), u"ms"_s, 2)));
    std::printf("the same moves given by the pointer, no ring: %s\n",
                qPrintable(bench::describe(bench::spreadOf(pointed.moves), u"ms"_s, 2)));
    std::printf("the marked control painted anew, the ink checked again: %s\n",
                qPrintable(bench::describe(bench::spreadOf(marked.repaints), u"ms"_s, 2)));
    std::printf("the focused control painted anew, no ring: %s\n",
                qPrintable(bench::describe(bench::spreadOf(pointed.repaints), u"ms"_s, 2)));
    bench::printMachineLoad("after");
    return 0;
}
