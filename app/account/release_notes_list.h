#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace korvath {

// A release's notes as list items: split at line breaks and semicolons (Persian or Latin),
// trimmed, one leading list marker ("-", "•", "●" or a number with "." or ")", each followed
// by white space) removed once, empty items dropped.
QStringList releaseNoteItems(const QString &notes);

// The items of a release's notes, one row each: a small dot in the primary colour and the
// item text, right to left.
class ReleaseNotesList : public QWidget
{
    Q_OBJECT

public:
    explicit ReleaseNotesList(const QString &notes, QWidget *parent = nullptr);

    QStringList items() const { return m_items; }

private:
    QStringList m_items;
};

} // namespace korvath
