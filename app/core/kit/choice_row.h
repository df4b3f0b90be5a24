#pragma once

#include <QAbstractButton>
#include <QString>

namespace korvath {

// One full-width choice of a list (a bottom sheet's row, a dialog's option): an optional icon
// on the start side and the label, 56 high.
class ChoiceRow : public QAbstractButton
{
    Q_OBJECT

public:
    ChoiceRow(const QString &label, const QString &iconName = {}, bool destructive = false, QWidget *parent = nullptr);

    QColor foregroundColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QString m_iconName;
    bool m_destructive;
};

} // namespace korvath
