#pragma once

#include "core/kit/supporter_mosaic.h"

#include <QPointer>
#include <QWidget>

namespace korvath {

// The branded background. As a page background (`page`) it fills what its parent offers with
// the theme's page colour; otherwise it takes its child's size and paints the brand gradient
// (0xFF0066CC top-left to 0xFF004499 bottom-right). The supporter mosaic goes over the
// background, the child over both.
class VeskSurface : public QWidget
{
    Q_OBJECT

public:
    explicit VeskSurface(QWidget *child = nullptr, bool page = false, QWidget *parent = nullptr);

    bool isPage() const { return m_page; }
    QWidget *child() const { return m_child; }
    // Replaces the child (the old one is deleted).
    void setChild(QWidget *child);

    // The mosaic as last painted or about to be.
    const SupporterMosaic &mosaic() const { return m_mosaic; }
    // Number of times the mosaic changed since construction (a repaint was asked for).
    int mosaicRepaints() const { return m_mosaicRepaints; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void followTheme();

    bool m_page;
    QPointer<QWidget> m_child;
    SupporterMosaic m_mosaic;
    int m_mosaicRepaints = 0;
};

} // namespace korvath
