#pragma once

#include "account/release_note_items.h"

#include <QWidget>

namespace korvath {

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
