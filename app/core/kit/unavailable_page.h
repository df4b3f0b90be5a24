#pragma once

#include <QWidget>

namespace korvath {

// What a page of an area that this version does not include yet shows: one plain notice.
class UnavailablePage : public QWidget
{
    Q_OBJECT

public:
    explicit UnavailablePage(QWidget *parent = nullptr);

    static const QString &text();
};

} // namespace korvath
