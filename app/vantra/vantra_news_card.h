#pragma once

#include "vantra/vantra_text_measure.h"
#include "vantra/vantra_vesk.h"

#include <QPointer>
#include <QWidget>

namespace korvath {

class PortalClient;

// What one item's card needs in height at a card width: the square picture plus the measured
// stamp, title, text and hashtags and the card's spacing. The home strip sizes every card of a
// strip to the tallest of these, measured from the texts, never from laid-out cards.
int vantraCardHeight(const VantraNews &item, int cardWidth, qreal textScale = 1.0,
                     VantraWordWidths widths = VantraWordWidths::Modelled);
// The strip's card width at an available width: 94 % of it, at most 420.
int vantraCardWidth(int availableWidth);

// One short-news card: the square picture (or the packaged placeholder), the accent bar with
// the stamp and "فوری", the title, the whole text and the hashtags. Tapping it does nothing.
class VantraNewsCard : public QWidget
{
    Q_OBJECT

public:
    // fill: stretch to the height given (the home strip) or take the natural height.
    VantraNewsCard(PortalClient *client, VantraNews item, bool fill, QWidget *parent = nullptr);

    const VantraNews &item() const { return m_item; }
    // The picture address loaded, empty when the placeholder shows.
    QString pictureAddress() const { return m_address; }

    bool hasHeightForWidth() const override { return !m_fill; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    VantraNews m_item;
    bool m_fill;
    QString m_address;
    QWidget *m_picture;
};

} // namespace korvath
