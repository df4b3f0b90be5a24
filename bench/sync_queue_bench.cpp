// The transfer queue's list with 5,000 loaded events (the Select-all cap) on the UI thread:
// toggling a row, Select all, and the rebuild after a confirmed batch, each through to the
// painted frame. Prints the median and the worst of 25 rounds. Run offscreen:
//   QT_QPA_PLATFORM=offscreen bench_sync_queue

#include "channel_sync/sync_queue_list.h"
#include "channel_sync/sync_queue_state.h"
#include "core/kit/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace korvath;

namespace {

QList<QJsonObject> sampleEvents(int count, qint64 first)
{
    static const QStringList texts = {
        QStringLiteral("ترکیب اصلی تیم برای دیدار امشب اعلام شد؛ دو تغییر نسبت به بازی قبل."),
        QStringLiteral("بلیت‌فروشی دیدار هفتهٔ آینده از ساعت ۱۰ صبح فردا آغاز می‌شود و هواداران می‌توانند از سامانهٔ رسمی باشگاه بلیت تهیه کنند."),
        QString(),
        QStringLiteral("گزارش تصویری از سفر تیم به اردوی زمستانی."),
    };
    QList<QJsonObject> events;
    for (int i = 0; i < count; ++i) {
        QJsonObject event{{QStringLiteral("id"), first + i}, {QStringLiteral("sourceMessageId"), 50000 + first + i},
                          {QStringLiteral("media"), i % 3 == 0 ? QStringLiteral("photo") : QStringLiteral("text")},
                          {QStringLiteral("createdTimeUtc"), QStringLiteral("2026-12-14T09:30:00Z")}};
        if (!texts.at(i % texts.size()).isEmpty())
            event.insert(QStringLiteral("preview"), texts.at(i % texts.size()));
        if (i % 50 < 10)
            event.insert(QStringLiteral("groupId"), QStringLiteral("album-%1").arg(i / 50));
        events.append(event);
    }
    return events;
}

void report(const char *what, std::vector<double> &ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s median %6.2f ms, worst %6.2f ms\n", what, ms[ms.size() / 2], ms.back());
}

double timed(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    QCoreApplication::processEvents(); // the repaint
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    ThemeController::instance();
    SyncQueueState state;
    state.append(sampleEvents(5000, 1));
    SyncQueueModel model(&state);
    SyncQueueView view;
    view.resize(460, 560);
    view.setModel(&model);
    view.show();
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    std::printf("%lld events in %lld rows\n", qint64(state.items().size()), qint64(state.rows().size()));

    std::vector<double> toggles, selects, batches, appends, reloads;
    for (int round = 0; round < 25; ++round) {
        const int row = round * 37 % int(state.rows().size());
        toggles.push_back(timed([&] {
            state.toggle(row);
            Q_EMIT model.dataChanged(model.index(row), model.index(row), {SyncQueueModel::SelectedRole});
        }));
        selects.push_back(timed([&] {
            state.selectAll();
            model.selectionChanged();
        }));
        // A confirmed batch leaves the selection, and the rows show it.
        const QList<QList<qint64>> sent = state.batches();
        batches.push_back(timed([&] {
            state.deselect(sent.at(round % sent.size()));
            model.selectionChanged();
        }));
        state.clearSelection();
        model.selectionChanged();
    }
    // Select all reads the queue a page at a time (the server's pages stay under the reply cap).
    for (int round = 0; round < 25; ++round) {
        SyncQueueState growing;
        growing.append(sampleEvents(4500, 1));
        SyncQueueModel grown(&growing);
        view.setModel(&grown);
        QCoreApplication::processEvents();
        appends.push_back(timed([&] {
            growing.append(sampleEvents(500, 4501));
            grown.reload();
        }));
        // After the action the list is read afresh: the server's first page.
        reloads.push_back(timed([&] {
            growing.clear();
            growing.append(sampleEvents(50, 10000));
            grown.reload();
        }));
        view.setModel(&model);
    }
    report("toggle a row", toggles);
    report("Select all", selects);
    report("after a confirmed batch", batches);
    report("a page of 500 onto 4,500", appends);
    report("the list read afresh", reloads);
    return 0;
}
