#pragma once

#include "core/net/picture_want.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTextObjectInterface>
#include <QUrl>

#include <optional>

class QTextDocument;

namespace korvath {

class PortalClient;

// How the editing area draws the document's embeds: a rule as a divider line; a picture from
// its source (turned into an address by the client), fitted inside 260 logical pixels of
// height and 80 % of the line's width with 12 above and below, placed by its line's
// alignment, or a broken-picture box 100 high when it cannot be loaded, or the text "نشانی
// تصویر معتبر نیست." when its source gives no address; anything else as "محتوای ضمیمه".
// Pictures are fetched without credentials through the application's one image loader, and
// only while the document holds them: one taken out of the text lets its download go.
class EditorEmbedView : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    EditorEmbedView(QTextDocument *document, PortalClient *client, QObject *parent = nullptr);

    static constexpr int maxImageHeight = 260;
    static constexpr qreal maxImageWidthShare = 0.8;
    static constexpr int imageSpacing = 12;
    static constexpr int brokenHeight = 100;

    static const QString &invalidAddressText();
    static const QString &otherEmbedText();

    enum class Kind { Rule, Picture, InvalidAddress, Other };
    enum class Picture { Loading, Loaded, Failed };

    // What an embed at a document offset shows; its identity reads "editor-image-" and the
    // offset.
    struct Description
    {
        QString key;
        Kind kind = Kind::Other;
        std::optional<Picture> picture;
        QString text;
    };
    Description describe(int position) const;

    QSizeF intrinsicSize(QTextDocument *document, int positionInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int positionInDocument,
                    const QTextFormat &format) override;

Q_SIGNALS:
    // A picture arrived or failed: the area lays out and repaints.
    void pictureSettled();

private:
    struct Entry
    {
        Picture state = Picture::Loading;
        QImage image;
        // While the picture loads: the entry dropped, the download goes.
        PictureWant want;
    };

    std::optional<QUrl> addressOf(const QTextFormat &format) const;
    Kind kindOf(const QTextFormat &format) const;
    const Entry &entryFor(const QUrl &address);
    qreal lineWidth() const;
    // Drops the pictures the document no longer holds.
    void dropLeftPictures();

    QPointer<QTextDocument> m_document;
    QPointer<PortalClient> m_client;
    QHash<QUrl, Entry> m_pictures;
    bool m_dropQueued = false;
};

} // namespace korvath
