#pragma once

#include "news/social_links.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QAbstractButton;
class QBoxLayout;
class QScrollArea;

namespace korvath {

class BrandLogo;
class TextBlock;

// The banner of the about page: logo, title and subtitle in a row from 260 wide on, stacked
// and centred when narrower (a smaller logo then).
class AboutBanner : public QWidget
{
    Q_OBJECT

public:
    explicit AboutBanner(QWidget *parent = nullptr);

    static constexpr int rowFrom = 260;
    static constexpr int padding = 18;

    bool isStacked() const { return m_stacked; }
    QSize logoSize() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int contentWidth);

    QBoxLayout *m_layout;
    QBoxLayout *m_texts;
    BrandLogo *m_logo;
    TextBlock *m_title;
    TextBlock *m_subtitle;
    bool m_stacked = false;
    bool m_arranged = false;
};

// One channel of the outlet: its badge (the service's picture drawn white on its colour, or a
// globe for the web site) over its name; the whole tile opens the channel.
class SocialTile : public QAbstractButton
{
    Q_OBJECT

public:
    SocialTile(const SocialLink &link, QWidget *parent = nullptr);

    const SocialLink &link() const { return m_link; }
    QColor badgeColor() const;
    // The Material symbol drawn on the badge: the globe for the web site, else the service's
    // stand-in symbol unless its packaged picture is at hand; empty when the picture is used.
    QString badgeSymbol() const;
    // Height the tile needs at a width (badge, name and padding).
    int neededHeight(int width) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int nameHeight(int width) const;

    SocialLink m_link;
};

// The grid of the outlet's public channels: 4 columns from 650 wide, 3 from 450, else 2;
// tiles 12 apart and at least 104 high. A tile opens its channel through openPublicLink.
class SocialGrid : public QWidget
{
    Q_OBJECT

public:
    explicit SocialGrid(QWidget *parent = nullptr);

    static constexpr int gap = 12;
    static constexpr int minimumTileHeight = 104;
    static int columnsFor(int width);

    QList<SocialTile *> tiles() const { return m_tiles; }
    int columns() const { return columnsFor(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int tileHeight(int tileWidth) const;

    QList<SocialTile *> m_tiles;
};

// The shell's about tab: the banner, the outlet's mission and its public channels. Reads
// nothing from the server.
class AboutPage : public QWidget
{
    Q_OBJECT

public:
    explicit AboutPage(QWidget *parent = nullptr);

    AboutBanner *banner() const { return m_banner; }
    SocialGrid *grid() const { return m_grid; }
    QScrollArea *scrollArea() const { return m_scroll; }

private:
    QScrollArea *m_scroll;
    AboutBanner *m_banner;
    SocialGrid *m_grid;
};

} // namespace korvath
