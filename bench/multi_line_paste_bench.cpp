// A paste of 3.46 million characters (lines of words) into the shareholder's message, whose
// limit is 2,000: from the paste key to the window settled, in the message form as the client
// builds it, where the kit's guard cuts the paste before it goes in; and, in turn with it, into
// a multi-line input of Qt's own under the same limit, where the whole text goes in and the
// limit cuts it afterwards. Medians and ranges of 7 pastes each.
//   QT_QPA_PLATFORM=offscreen bench_multi_line_paste

#include "core/kit/form_text_field.h"
#include "core/kit/length_limit.h"
#include "core/kit/theme.h"
#include "corporate/members/shareholder_message.h"

#include "bench_report.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>
#include <vector>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

constexpr int pastes = 7;
constexpr qsizetype pastedLength = 3'460'000;

QString pastedText()
{
    const QString line = u"گل دوم دیدنی بود و تماشاگران ایستاده تشویق کردند.\n"_s;
    return line.repeated(pastedLength / line.size() + 1).left(pastedLength);
}

// One paste by the key into `input`, shown in `window`: the milliseconds to the window settled,
// or -1 when the input does not end at the limit.
double pasteInto(QWidget &window, QPlainTextEdit *input)
{
    window.resize(460, 740);
    window.show();
    window.activateWindow();
    bench::settle();
    input->setFocus(Qt::OtherFocusReason);
    bench::settle();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier);
    QElapsedTimer timer;
    timer.start();
    QApplication::sendEvent(input, &down);
    QApplication::sendEvent(input, &up);
    bench::settle();
    const double took = bench::elapsedMs(timer);
    return input->document()->characterCount() - 1 == ShareholderMessage::bodyLimit ? took : -1;
}

double guarded()
{
    ShareholderMessage form(nullptr);
    return pasteInto(form, form.bodyField()->textEdit());
}

double unguarded()
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *input = new QPlainTextEdit;
    input->setLayoutDirection(Qt::RightToLeft);
    column->addWidget(input);
    auto *limit = new LengthLimit(input, ShareholderMessage::bodyLimit);
    limit->setCount(LengthLimit::Count::Always);
    column->addWidget(limit->note());
    column->addStretch(1);
    return pasteInto(window, input);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    ThemeController::instance();
    QGuiApplication::clipboard()->setText(pastedText());
    bench::printMachineLoad("before");
    std::vector<double> cutFirst;
    std::vector<double> cutAfter;
    for (int i = 0; i < pastes; ++i) {
        const double after = unguarded();
        const double first = guarded();
        if (after < 0 || first < 0) {
            std::fprintf(stderr, "a paste did not end at the limit\n");
            return 1;
        }
        cutAfter.push_back(after);
        cutFirst.push_back(first);
    }
    std::printf("%lld characters pasted into the shareholder's message (limit %d)\n", qlonglong(pastedLength),
                ShareholderMessage::bodyLimit);
    std::printf("the message form, the paste cut before it goes in: %s\n",
                qPrintable(bench::describe(bench::spreadOf(cutFirst), u"ms"_s, 1)));
    std::printf("a multi-line input of Qt's own, the whole paste in, then cut: %s\n",
                qPrintable(bench::describe(bench::spreadOf(cutAfter), u"ms"_s, 1)));
    bench::printMachineLoad("after");
    return 0;
}
