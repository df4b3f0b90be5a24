/*
 * Draws the embed characters of a text document and keeps the pictures they show. During layout
 * the document asks for a size, which classifies the embed from its format and, for a picture,
 * looks up an entry by address, requesting the image the first time. When the image settles, the
 * whole document is laid out again, so the size and the painting follow the new state. Edits that
 * remove characters queue one pass that drops the entries no embed refers to any longer. Measuring
 * and painting share the same classification, font and spacing, and must change together.
 */
#include "editorial/editor_embed_view.h"

#include "core/kit/icons.h"
#include "core/kit/network_artwork.h"
#include "core/kit/theme.h"
#include "core/net/network_image_loader.h"
#include "core/net/portal_client.h"
#include "editorial/editor_document.h"
#include "editorial/editor_lines.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Used both to build the sized address and as the loader's decode width; the cache lookup and the
// request must pass the same pair to mean the same picture.
constexpr int pictureDecodeWidth = 800;
constexpr int loadingHeight = 140;
// The line is painted at the middle of this height, which leaves 12 above and 12 below it.
constexpr int ruleHeight = 24;

// Shared by intrinsicSize() and drawObject(), so the text is painted in the font it was measured
// with.
QFont embedTextFont(const QTextDocument *document)
{
    QFont font = document->defaultFont();
    font.setItalic(true);
    return font;
}

} // namespace

EditorEmbedView::EditorEmbedView(QTextDocument *document, PortalClient *client, QObject *parent)
    : QObject(parent), m_document(document), m_client(client)
{
    // A picture can leave the text only with characters removed (or replaced); the document is
    // looked through once the edit is over, however many steps it took.
    connect(document, &QTextDocument::contentsChange, this, [this](int, int removed, int) {
        // A pure insertion cannot take a picture away, and a pass already queued will also cover
        // this edit.
        if (removed == 0 || m_dropQueued)
            return;
        m_dropQueued = true;
        // Queued to run from the event loop, after the edit has finished. With the view as
        // context, the call is discarded if the view is destroyed first.
        QMetaObject::invokeMethod(this, [this] {
            // Cleared before the pass, so a removal that comes later queues a new one.
            m_dropQueued = false;
            dropLeftPictures();
        }, Qt::QueuedConnection);
    });
    // Released before the view, the document takes its pictures along.
    connect(document, &QObject::destroyed, this, [this] { m_pictures.clear(); });
}

const QString &EditorEmbedView::invalidAddressText()
{
    static const QString text = u"نشانی تصویر معتبر نیست."_s;
    return text;
}

const QString &EditorEmbedView::otherEmbedText()
{
    static const QString text = u"محتوای ضمیمه"_s;
    return text;
}

// Picture is returned only when addressOf() yields an address, and the callers dereference
// addressOf() without a check on the strength of that. A divider is tested first, so an embed
// holding both keys counts as a rule.
EditorEmbedView::Kind EditorEmbedView::kindOf(const QTextFormat &format) const
{
    const QJsonObject embed = editorEmbed(format.toCharFormat());
    if (embed.contains(EditorKey::divider))
        return Kind::Rule;
    if (embed.contains(EditorKey::image))
        return addressOf(format) ? Kind::Picture : Kind::InvalidAddress;
    return Kind::Other;
}

// Gives nothing when the client is gone, the source is empty or the client makes no address of it;
// kindOf() turns each of these into InvalidAddress.
std::optional<QUrl> EditorEmbedView::addressOf(const QTextFormat &format) const
{
    const QString source = editorEmbed(format.toCharFormat()).value(EditorKey::image).toString();
    if (!m_client || source.isEmpty())
        return std::nullopt;
    return m_client->imageUri(source);
}

// Finds the picture's entry or creates it and starts its load, so asking for a size or painting is
// what begins a download. The reference points into the hash and holds only until the hash
// changes.
const EditorEmbedView::Entry &EditorEmbedView::entryFor(const QUrl &address)
{
    auto found = m_pictures.find(address);
    if (found != m_pictures.end())
        return *found;
    Entry &entry = m_pictures[address];
    const QUrl sized(NetworkArtwork::sizedSource(address.toString(), pictureDecodeWidth));
    NetworkImageLoader &loader = NetworkImageLoader::instance();
    if (const std::optional<QImage> cached = loader.cached(sized, pictureDecodeWidth)) {
        // A null image in the cache stands for a load that failed, so it is not requested again
        // here.
        entry.state = cached->isNull() ? Picture::Failed : Picture::Loaded;
        entry.image = *cached;
        return entry;
    }
    // The loader may answer after the view is gone, so the callback holds a guarded pointer
    // instead of the bare one.
    QPointer<EditorEmbedView> self(this);
    loader.request(sized, pictureDecodeWidth, entry.want.renew(), [self, address](const QImage &image) {
        if (!self || !self->m_document)
            return;
        // Looked up again by address: the entry may have been dropped since the request, and a
        // reference taken then could have been moved by other insertions.
        const auto settled = self->m_pictures.find(address);
        if (settled == self->m_pictures.end())
            return;
        settled->state = image.isNull() ? Picture::Failed : Picture::Loaded;
        settled->image = image;
        // Sizes depend on the picture: lay the document out again (no edit, no history).
        self->m_document->markContentsDirty(0, self->m_document->characterCount());
        Q_EMIT self->pictureSettled();
    });
    return entry;
}

void EditorEmbedView::dropLeftPictures()
{
    if (!m_document || m_pictures.isEmpty())
        return;
    // Collects the addresses still in the text, then removes the rest. Entries are keyed by
    // address, so a picture that appears twice stays until its last copy is gone.
    QSet<QUrl> held;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        for (auto piece = block.begin(); !piece.atEnd(); ++piece) {
            const QTextCharFormat format = piece.fragment().charFormat();
            if (format.objectType() != kEditorEmbedObject)
                continue;
            if (const std::optional<QUrl> address = addressOf(format))
                held.insert(*address);
        }
    }
    m_pictures.removeIf([&held](const std::pair<const QUrl &, Entry &> &entry) { return !held.contains(entry.first); });
}

// Falls back to 400 while the document has no usable width: an unset text width is -1, which gives
// a negative result once the margins are taken off.
qreal EditorEmbedView::lineWidth() const
{
    const qreal width = m_document->textWidth() - 2 * m_document->documentMargin();
    return width > 0 ? width : 400;
}

EditorEmbedView::Description EditorEmbedView::describe(int position) const
{
    Description description;
    description.key = u"editor-image-"_s + QString::number(position);
    if (!m_document)
        return description;
    QTextCursor probe(m_document);
    // A cursor reports the format of the character before it, hence the position after the embed,
    // kept within the document's valid cursor positions.
    probe.setPosition(qBound(0, position + 1, m_document->characterCount() - 1));
    const QTextCharFormat format = probe.charFormat();
    if (m_document->characterAt(position) != QChar::ObjectReplacementCharacter || format.objectType() != kEditorEmbedObject)
        return description;
    description.kind = kindOf(format);
    switch (description.kind) {
    case Kind::Picture: {
        // A plain lookup rather than entryFor(), so describing an embed never starts a download; a
        // picture not yet asked for reads as loading.
        const auto found = m_pictures.constFind(*addressOf(format));
        description.picture = found == m_pictures.constEnd() ? Picture::Loading : found->state;
        break;
    }
    case Kind::InvalidAddress:
        description.text = invalidAddressText();
        break;
    case Kind::Other:
        description.text = otherEmbedText();
        break;
    case Kind::Rule:
        break;
    }
    return description;
}

QSizeF EditorEmbedView::intrinsicSize(QTextDocument *document, int, const QTextFormat &format)
{
    const qreal width = lineWidth();
    switch (kindOf(format)) {
    case Kind::Rule:
        return QSizeF(width, ruleHeight);
    case Kind::InvalidAddress:
    case Kind::Other: {
        const QFontMetricsF metrics(embedTextFont(document));
        const QString &text = kindOf(format) == Kind::Other ? otherEmbedText() : invalidAddressText();
        // The text gets 16 of extra width, and the line's width caps the result.
        return QSizeF(qMin(width, metrics.horizontalAdvance(text) + 16), metrics.height() + 2 * imageSpacing);
    }
    case Kind::Picture:
        break;
    }
    const Entry &entry = entryFor(*addressOf(format));
    const qreal widest = width * maxImageWidthShare;
    switch (entry.state) {
    case Picture::Loading:
        return QSizeF(qMin(widest, 260.0), loadingHeight + 2 * imageSpacing);
    case Picture::Failed:
        return QSizeF(qMin(widest, 260.0), brokenHeight + 2 * imageSpacing);
    case Picture::Loaded:
        break;
    }
    QSizeF size = entry.image.deviceIndependentSize();
    // An empty size would make the divisions below divide by zero.
    if (size.isEmpty())
        return QSizeF(qMin(widest, 260.0), brokenHeight + 2 * imageSpacing);
    const qreal scale = std::min({1.0, widest / size.width(), maxImageHeight / size.height()});
    size *= scale;
    return QSizeF(size.width(), size.height() + 2 * imageSpacing);
}

void EditorEmbedView::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int,
                                 const QTextFormat &format)
{
    const Theme &theme = currentTheme();
    // Balanced by a restore() on each way out, so the pen, font and clip set here do not leak into
    // the text painted next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const Kind kind = kindOf(format);
    if (kind == Kind::Rule) {
        painter->setPen(QPen(theme.divider, 1));
        const qreal y = rect.center().y();
        painter->drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
        painter->restore();
        return;
    }
    if (kind != Kind::Picture) {
        painter->setFont(embedTextFont(document));
        painter->setPen(kind == Kind::InvalidAddress ? theme.colors.error : theme.colors.onSurfaceVariant);
        painter->drawText(rect, Qt::AlignCenter, kind == Kind::InvalidAddress ? invalidAddressText() : otherEmbedText());
        painter->restore();
        return;
    }
    // Takes off the spacing that intrinsicSize() added: a height of 284 leaves a picture 260 high.
    const QRectF box = rect.adjusted(0, imageSpacing, 0, -imageSpacing);
    const Entry &entry = entryFor(*addressOf(format));
    QPainterPath rounded;
    rounded.addRoundedRect(box, 10, 10);
    switch (entry.state) {
    case Picture::Loaded:
        if (!entry.image.isNull()) {
            painter->setClipPath(rounded);
            painter->drawImage(box, entry.image);
            break;
        }
        [[fallthrough]];
    case Picture::Failed: {
        painter->fillPath(rounded, theme.colors.surfaceContainerHigh);
        const int icon = 40;
        // Asked for at the device's pixel ratio so that it stays sharp; the target rectangle below
        // remains 40 logical pixels wide and high.
        const QPixmap broken = iconPixmap(u"round/broken_image"_s, theme.colors.onSurfaceVariant, icon,
                                          painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
        painter->drawPixmap(QRectF(box.center() - QPointF(icon / 2.0, icon / 2.0), QSizeF(icon, icon)), broken,
                            QRectF(broken.rect()));
        break;
    }
    case Picture::Loading:
        painter->fillPath(rounded, theme.colors.surfaceContainer);
        break;
    }
    painter->restore();
}

} // namespace korvath
