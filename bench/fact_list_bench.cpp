// A list page of 40 user cards, each with its header and four facts, in a 460 × 740 scrolling
// column as the security pages show them: the first layout once the list is shown, and the
// layout after the window is made narrower and wide again. Medians and ranges of the rounds.
//   QT_QPA_PLATFORM=offscreen bench_fact_list

#include "core/kit/theme.h"
#include "system_admin/security_row_card.h"

#include "bench_report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>
#include <vector>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

constexpr int cardCount = 40;
constexpr int rounds = 15;

QJsonObject userRow(int i)
{
    return QJsonObject{{u"id"_s, i},
                       {u"fullName"_s, u"کاربر آزمایشی شمارهٔ %1"_s.arg(i)},
                       {u"userName"_s, u"user%1"_s.arg(i)},
                       {u"isActive"_s, i % 3 != 0},
                       {u"roles"_s, u"مدیر محتوا، ناظر نظرها و ویرایشگر بخش ورزشی"_s},
                       {u"mobile"_s, u"0912%1"_s.arg(1000000 + i)},
                       {u"nationalCode"_s, u"%1"_s.arg(1234567890 + i)},
                       {u"creationSourceTitle"_s, u"ثبت‌نام در وب‌سایت با تأیید موبایل"_s}};
}

std::unique_ptr<QScrollArea> listOfCards()
{
    auto scroll = std::make_unique<QScrollArea>();
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    for (int i = 0; i < cardCount; ++i)
        column->addWidget(securityRowCard(SecuritySection::Users, userRow(i), {}));
    column->addStretch(1);
    scroll->setWidget(list);
    scroll->resize(460, 740);
    return scroll;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    ThemeController::instance();
    bench::printMachineLoad("before");
    std::vector<double> shown;
    std::vector<double> resized;
    for (int round = 0; round < rounds; ++round) {
        const std::unique_ptr<QScrollArea> scroll = listOfCards();
        QElapsedTimer timer;
        timer.start();
        scroll->show();
        bench::settle();
        shown.push_back(bench::elapsedMs(timer));
        timer.restart();
        scroll->resize(420, 740);
        bench::settle();
        scroll->resize(460, 740);
        bench::settle();
        resized.push_back(bench::elapsedMs(timer));
    }
    std::printf("%d cards of 4 facts, shown and laid out: %s\n", cardCount,
                qPrintable(bench::describe(bench::spreadOf(shown), u"ms"_s)));
    std::printf("narrower and wide again, laid out twice: %s\n", qPrintable(bench::describe(bench::spreadOf(resized), u"ms"_s)));
    bench::printMachineLoad("after");
    return 0;
}
