#pragma once

#include "account/held_file.h"

#include <QString>

namespace korvath {

// The private folder of downloaded installers, "Korvath/Updates" under the user's cache
// location, with its two fixed names "latest.part" (the download) and "latest.exe" (the
// checked installer). The folder is reached one part at a time without following a link, so no
// link anywhere on the way can redirect it; what is missing is made private to the user.
// Failures throw UpdateInstallerError with the installer's internal texts.
class UpdateCache
{
public:
    static constexpr char partName[] = "latest.part";
    static constexpr char installerName[] = "latest.exe";

    // "Windows app-data unavailable" for an empty or relative location, "Invalid cache" when a
    // part of the path is a link, not a folder, or the folder is another user's.
    static UpdateCache open(const QString &location);

    UpdateCache() = default;
    UpdateCache(UpdateCache &&other) noexcept;
    UpdateCache &operator=(UpdateCache &&other) noexcept;
    ~UpdateCache();

    // Removes both files; "Invalid cache file" when either name is a link.
    void clear();
    // "latest.part" made new (never an existing file or a link), private to the user.
    HeldFile createPart();
    // Renames "latest.part" to "latest.exe".
    void promotePart();
    // Whether "latest.exe", not followed, is still this very file.
    bool names(const HeldFile &file) const;
    // Removes whichever of the two is a regular file; errors are ignored.
    void removeQuietly();

    QString path() const { return m_path; }

private:
    explicit UpdateCache(int folder, QString path) : m_folder(folder), m_path(std::move(path)) {}

    int m_folder = -1;
    QString m_path;
};

} // namespace korvath
