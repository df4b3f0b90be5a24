#pragma once

// What every bench prints besides its own figures: medians with their ranges, and how busy the
// machine was while it ran; and the few steps the timing benches share.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QString>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sched.h>
#include <sys/resource.h>

namespace korvath::bench {

struct Spread
{
    double median = 0;
    double low = 0;
    double high = 0;
    int count = 0;
};

inline Spread spreadOf(std::vector<double> values)
{
    Spread spread;
    if (values.empty())
        return spread;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    spread.median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    spread.low = values.front();
    spread.high = values.back();
    spread.count = int(values.size());
    return spread;
}

// "12.3 ms (11.0–14.2)": the median, then the lowest and the highest.
inline QString describe(const Spread &spread, const QString &unit, int decimals = 1)
{
    const QString suffix = unit.isEmpty() ? QString() : QStringLiteral(" ") + unit;
    return QStringLiteral("%1%4 (%2–%3)")
        .arg(spread.median, 0, 'f', decimals)
        .arg(spread.low, 0, 'f', decimals)
        .arg(spread.high, 0, 'f', decimals)
        .arg(suffix);
}

// The 1, 5 and 15 minute load averages of the machine, as the kernel gives them.
inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    return QString::fromLatin1(fields.mid(0, 3).join(' '));
}

// The priority and the processors this run has (both pass to the programs it starts), e.g.
// "nice -10 on 4 of 8 processors" under `nice -n -10 taskset -c 4-7`.
inline QString scheduling()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int allowed = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    return QStringLiteral("nice %1 on %2 of %3 processors")
        .arg(getpriority(PRIO_PROCESS, 0))
        .arg(allowed)
        .arg(sysconf(_SC_NPROCESSORS_ONLN));
}

// One line saying how busy the machine was, e.g. before and after a bench's rounds.
inline void printMachineLoad(const char *when)
{
    std::printf("%s: load average %s; %s\n", when, qPrintable(loadAverage()), qPrintable(scheduling()));
}

// The milliseconds a timer has run.
inline double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Runs the layouts the last change asked for, as the next frames would.
inline void settle()
{
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

} // namespace korvath::bench
