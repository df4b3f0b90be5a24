#pragma once

// What the benchmarks print about their rounds and the machine they ran on.

#include <QFile>
#include <QString>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace korvath::bench {

// The median and the range of a side's samples.
struct Figures
{
    double median = 0;
    double lowest = 0;
    double highest = 0;
    int samples = 0;
};

inline Figures figuresOf(std::vector<double> samples)
{
    Figures figures;
    if (samples.empty())
        return figures;
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    figures.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    figures.lowest = samples.front();
    figures.highest = samples.back();
    figures.samples = int(n);
    return figures;
}

// "12.3 [11.9–13.0]"
inline QString describe(const Figures &figures, int decimals = 2)
{
    return QStringLiteral("%1 [%2–%3]")
        .arg(figures.median, 0, 'f', decimals)
        .arg(figures.lowest, 0, 'f', decimals)
        .arg(figures.highest, 0, 'f', decimals);
}

// The 1, 5 and 15 minute load averages and how many processors this process may run on.
inline QString machineLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    QString load = QStringLiteral("unknown");
    if (file.open(QIODevice::ReadOnly))
        load = QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cpus = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 0;
    return QStringLiteral("load average %1; %2 processors allowed").arg(load).arg(cpus);
}

inline void printMachineLoad(const char *when)
{
    std::printf("%s: %s\n", when, qPrintable(machineLoad()));
}

} // namespace korvath::bench
