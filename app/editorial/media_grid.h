#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace korvath {

class PortalClient;

struct MediaGridEntry
{
    QJsonObject entry;
    QString name;
    QString path;
    bool picture = false;
};

// The files of a media folder as cards in a grid: 2 columns, 3 from 600 wide, each card 200
// high with 10 between. A picture fills the card's top (loaded 400 wide), any other file shows
// a generic icon; the name is under it in small type, at most two lines. Tapping a picture's
// card opens it; in picker mode a picture also has "انتخاب تصویر".
class MediaGrid : public QWidget
{
    Q_OBJECT

public:
    MediaGrid(PortalClient *client, const QList<MediaGridEntry> &entries, bool picker, bool enabled,
              QWidget *parent = nullptr);

    static constexpr int cardHeight = 200;
    static constexpr int spacing = 10;
    static constexpr int wideFrom = 600;

    int columns() const;
    QList<QWidget *> cards() const { return m_cards; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void opened(const QJsonObject &entry);
    void chosen(const QJsonObject &entry);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static int columnsFor(int width);
    void place();

    QList<QWidget *> m_cards;
    int m_placedColumns = 0;
};

} // namespace korvath
