#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace korvath::tools {

// One include that crosses a line the table does not allow.
struct LayeringViolation
{
    QString file; // relative to the source root
    int line = 0;
    QString include;
    QString fromUnit;
    QString toUnit;

    QString describe() const;
};

// The table of allowed edges between units (see app/layering.txt for the format).
class LayeringTable
{
public:
    // Null with an error text when the table does not parse.
    static std::optional<LayeringTable> parse(const QString &text, QString *error);

    // The unit of a file path relative to the source root ("app/news/x.h", "host/main.cpp"),
    // or an empty text for a file under app/ that no unit holds.
    QString unitOf(const QString &relativePath) const;
    bool allows(const QString &from, const QString &to) const;

private:
    QStringList m_appUnits; // longest first
    QHash<QString, QSet<QString>> m_allowed;
};

// Reads every #include "…" and #include <…> of the .h and .cpp files under app/, host/ and
// devserver/ of the source root. A quoted include is looked up beside the including file, then
// under app/, then under the root; an angle-bracket one under app/, then under the root; one that names no file there (a system or generated header) is not checked. A file
// under app/ that belongs to no unit is reported too (toUnit empty).
QList<LayeringViolation> checkLayering(const QString &sourceRoot, const LayeringTable &table);

} // namespace korvath::tools
