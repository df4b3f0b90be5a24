/*
 * Makes a temporary folder with one folder for each home variable inside it and points the
 * process's environment there, so that later path lookups and child processes land in it.
 */
#include "own_home.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <utility>

namespace korvath::test {

OwnHome::OwnHome() : m_root(QDir::tempPath() + QStringLiteral("/korvath-test-home.XXXXXX"))
{
    if (!m_root.isValid()) {
        std::fprintf(stderr, "no home of its own could be made under %s\n", qPrintable(QDir::tempPath()));
        return;
    }
    static constexpr std::pair<const char *, const char *> places[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "config"},
        {"XDG_DATA_HOME", "data"},
        {"XDG_CACHE_HOME", "cache"},
        {"XDG_STATE_HOME", "state"},
    };
    for (const auto &[variable, folder] : places) {
        const QString path = m_root.filePath(QString::fromLatin1(folder));
        if (!QDir().mkpath(path)) {
            std::fprintf(stderr, "no home of its own could be made at %s\n", qPrintable(path));
            return;
        }
        qputenv(variable, QFile::encodeName(path));
    }
    // Reached only when each folder exists; an early return leaves it false, perhaps with some
    // variables already changed.
    m_made = true;
}

} // namespace korvath::test
