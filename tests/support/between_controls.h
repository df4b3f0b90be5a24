#pragma once

#include "core/kit/kit_buttons.h"

#include <QVBoxLayout>
#include <QWidget>

namespace korvath::test {

// A page's column in a window of its own: a control, the widget under test, a control, so that
// the test can tell where Tab and a lost focus go. Shown once made.
struct BetweenControls
{
    explicit BetweenControls(QWidget *middle)
    {
        auto *column = new QVBoxLayout(&window);
        column->addWidget(first);
        column->addWidget(middle);
        column->addWidget(last);
        window.show();
    }

    QWidget window;
    OutlinedButton *first = new OutlinedButton(QStringLiteral("پیشین"));
    OutlinedButton *last = new OutlinedButton(QStringLiteral("پسین"));
};

} // namespace korvath::test
