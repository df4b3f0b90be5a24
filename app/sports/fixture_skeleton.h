#pragma once

#include <QWidget>

namespace korvath {

// The placeholder of a fixture card while the first list loads: the card's outline on a fixed
// blue gradient with light bars where the competition, the teams, the date and the time go.
// Screen readers read only "بارگذاری پیش‌بازی".
class FixtureSkeleton : public QWidget
{
    Q_OBJECT

public:
    explicit FixtureSkeleton(QWidget *parent = nullptr);

    static QString label();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace korvath
