/*
 * Builds a card for each entry and places the cards by hand, with no Qt layout on the grid itself.
 * The constructor creates them in entry order and turns their clicks into opened and chosen, which
 * carry the entry's JSON. place() then sets the geometry, at construction and on each resize,
 * while heightForWidth() tells the parent how tall the grid is. Both take the column count from
 * columnsFor(), so rows and height agree for the same width.
 */
#include "editorial/media_grid.h"

#include "core/kit/card_button.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/network_artwork.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"

#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

QWidget *brokenThumbnail()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(new IconView(u"round/broken_image"_s, 32, [](const Theme &theme) { return theme.colors.onSurfaceVariant; }),
                      0, Qt::AlignCenter);
    return box;
}

} // namespace

MediaGrid::MediaGrid(PortalClient *client, const QList<MediaGridEntry> &entries, bool picker, bool enabled,
                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"media-grid"_s);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const MediaGridEntry &file : entries) {
        auto *card = new CardButton(this);
        card->setObjectName(u"media-card"_s);
        card->setAccessibleName(file.name);
        card->setProperty("path", file.path);
        // Only a picture's card does something when tapped.
        card->setEnabled(enabled && file.picture);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(6);
        if (file.picture) {
            NetworkArtwork::Options options;
            options.cacheWidth = 400;
            options.fit = ArtworkFit::Cover;
            options.errorBuilder = brokenThumbnail;
            options.semanticLabel = file.name;
            const QString address = client ? client->imageUri(file.path).value_or(QUrl()).toString() : QString();
            auto *artwork = new NetworkArtwork(address, options);
            // Artwork, icon and name let the mouse through, so a press on them reaches the card;
            // the picker's button does not, and takes its own clicks.
            artwork->setAttribute(Qt::WA_TransparentForMouseEvents);
            column->addWidget(artwork, 1);
        } else {
            auto *icon = new IconView(u"round/insert_drive_file"_s, 48,
                                      [](const Theme &theme) { return theme.colors.onSurfaceVariant; });
            icon->setAttribute(Qt::WA_TransparentForMouseEvents);
            column->addWidget(icon, 1, Qt::AlignCenter);
        }
        auto *name = new TextBlock(file.name);
        // A file name reads in its own direction ("1001.jpg" stays as it is).
        name->setTextDirection(file.name.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        name->setAlignment(Qt::AlignCenter);
        name->setTextStyle(currentTheme().bodySmall);
        name->setMaxLines(2);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(name);
        if (picker && file.picture) {
            auto *choose = new TextButton(u"انتخاب تصویر"_s);
            choose->setEnabled(enabled);
            const QJsonObject entry = file.entry;
            connect(choose, &QAbstractButton::clicked, this, [this, entry] { Q_EMIT chosen(entry); });
            column->addWidget(choose);
        }
        // The lambda holds its own copy of the entry, since the list passed in need not outlive
        // the constructor.
        const QJsonObject entry = file.entry;
        connect(card, &QAbstractButton::clicked, this, [this, entry] { Q_EMIT opened(entry); });
        m_cards.append(card);
    }
    place();
}

int MediaGrid::columnsFor(int width)
{
    return width >= wideFrom ? 3 : 2;
}

int MediaGrid::columns() const
{
    return columnsFor(width());
}

// Rounds the rows up: 7 cards at 400 wide make (7 + 2 - 1) / 2 = 4 rows, so 4 * 200 + 3 * 10 =
// 830. With no cards, returning 0 early avoids a height of -10.
int MediaGrid::heightForWidth(int width) const
{
    const int rows = (int(m_cards.size()) + columnsFor(width) - 1) / columnsFor(width);
    return rows == 0 ? 0 : rows * cardHeight + (rows - 1) * spacing;
}

QSize MediaGrid::sizeHint() const
{
    return QSize(400, heightForWidth(400));
}

// Goes by the present width: 7 cards at 600 wide need 3 rows, 620 high, not the 830 of two
// columns.
QSize MediaGrid::minimumSizeHint() const
{
    return QSize(200, heightForWidth(qMax(width(), 200)));
}

void MediaGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void MediaGrid::place()
{
    const int count = columns();
    // The gaps come off before the division: 620 wide in 3 columns gives (620 - 20) / 3 = 200. A
    // grid narrower than its gaps gets cards of width 0, not a negative one.
    const int cardWidth = qMax(0, (width() - (count - 1) * spacing) / count);
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < m_cards.size(); ++i) {
        const int column = i % count;
        const int row = i / count;
        int x = column * (cardWidth + spacing);
        // Mirrors the column: at 620 wide, a first card 200 wide moves from x 0 to 420.
        if (rightToLeft)
            x = width() - x - cardWidth;
        m_cards.at(i)->setGeometry(x, row * (cardHeight + spacing), cardWidth, cardHeight);
    }
    // The height depends on the number of columns.
    if (count != m_placedColumns) {
        // The field starts at 0, so the first placement announces its height too; a resize that
        // keeps the column count does not ask the parent for a new layout.
        m_placedColumns = count;
        updateGeometry();
    }
}

} // namespace korvath
