#pragma once

#include <QWidget>

namespace korvath {

// Lies over its parent while shown and takes every pointer event, so nothing below can be
// pressed or scrolled; the keyboard is not held back. It follows its parent's size.
class PointerShield : public QWidget
{
    Q_OBJECT

public:
    explicit PointerShield(QWidget *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
};

} // namespace korvath
