#pragma once

#include "core/kit/theme.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace korvath {

class ClockAnimation;
class HomeCarousel;
class PortalClient;

// The slider's measures for one available width.
struct SlideLayout
{
    bool wide = false;
    TextStyle titleStyle;
    TextStyle labelStyle;
    TextStyle descriptionStyle;
    qreal titleHeight = 0;
    qreal labelHeight = 0;
    qreal descriptionHeight = 0;
    qreal buttonHeight = 0;
    qreal captionHeight = 0;
    qreal imageWidth = 0;
    qreal height = 0;
    qreal imageHeight = 0;

    static SlideLayout make(const Theme &theme, bool anyDescription, qreal width, qreal textScale = 1.0);
};

// The slider's page view: cards side by side, one per page, moved by an animated page position
// and dragged sideways; a card is built when it comes near the view.
class SlidePager : public QWidget
{
public:
    SlidePager(HomeCarousel *owner, PortalClient *client, QList<QJsonObject> slides);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }

    QWidget *card(int index) const;
    void showPage(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    QWidget *buildCard(int index);
    void dragStarted();
    qreal draggedPosition(int dx) const;
    void dragMoved(int dx);
    void dragEnded(int dx);

    HomeCarousel *m_owner;
    PortalClient *m_client;
    QList<QJsonObject> m_slides;
    bool m_anyDescription = false;
    ClockAnimation *m_position;
    QList<QPointer<QWidget>> m_cards;
    SlideLayout m_layout;
    int m_builtWidth = -1;
    qreal m_dragFrom = 0;
};

} // namespace korvath
