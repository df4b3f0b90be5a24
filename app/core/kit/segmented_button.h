#pragma once

#include "core/kit/button_styles.h"

#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;

namespace korvath {

// A row of segments of which one is selected, painted with veskSegmentedButtonStyle: a
// selected segment that is disabled keeps the container colours and still reads as selected.
class SegmentedButton : public QWidget
{
    Q_OBJECT

public:
    explicit SegmentedButton(QWidget *parent = nullptr);

    // Adds a segment and answers its index.
    int addSegment(const QString &label, const QString &iconName = {});
    int count() const { return int(m_segments.size()); }
    QAbstractButton *segment(int index) const;

    int selectedIndex() const { return m_selected; }
    // -1 selects nothing; does not emit selectionChanged.
    void setSelectedIndex(int index);

    void setSegmentEnabled(int index, bool enabled);
    bool isSegmentEnabled(int index) const;

    // The style's minimum height (48 unless a page asks for another).
    void setButtonHeight(int height);
    int buttonHeight() const { return m_height; }
    // The check mark in place of the selected segment's icon (on by default).
    void setShowSelectedIcon(bool show);

    SegmentedButtonStyle segmentedStyle() const;
    QColor segmentBackground(int index) const;
    QColor segmentForeground(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user selected another segment.
    void selectionChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Entry
    {
        QAbstractButton *button;
        QString iconName;
        bool enabled = true;
    };
    void relayout();
    void refreshStates();
    int segmentWidthHint() const;

    QList<Entry> m_segments;
    int m_selected = -1;
    int m_height = 48;
    bool m_showSelectedIcon = true;
};

} // namespace korvath
