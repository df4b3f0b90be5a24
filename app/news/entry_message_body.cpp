#include "news/entry_message_body.h"

#include "core/kit/accessibility.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/network_artwork.h"
#include "core/net/portal_client.h"
#include "core/kit/theme.h"
#include "core/kit/public_link.h"
#include "news/entry_message_markup.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QString linkScheme = u"entry-link:"_s;

constexpr int pictureHeight = 200;
constexpr int pictureRadius = 10;
constexpr int entryPictureSpaceBelow = 14;
// Room between a link's text and the focus ring around it.
constexpr int linkRingRoom = 4;

TextStyle baseStyle()
{
    TextStyle style = currentTheme().bodyLarge;
    style.lineHeight = 1.9;
    return style;
}

QTextCharFormat plainRunFormat()
{
    QTextCharFormat format;
    format.setFont(baseStyle().font());
    format.setForeground(currentTheme().colors.onSurface);
    return format;
}

QTextCharFormat runFormat(const EntryMessageRun &run)
{
    const ColorScheme &colors = currentTheme().colors;
    QTextCharFormat format = plainRunFormat();
    format.setFontWeight(run.bold ? QFont::Bold : baseStyle().weight);
    format.setFontItalic(run.italic);
    if (run.link >= 0) {
        format.setAnchor(true);
        format.setAnchorHref(linkScheme + QString::number(run.link));
        format.setForeground(colors.primary);
        format.setFontUnderline(true);
    } else {
        format.setForeground(colors.onSurface);
    }
    return format;
}

// Where a link's text lies in the laid-out document (its lines, united) and what it reads.
struct LinkExtent
{
    QRectF box;
    QString text;
};

LinkExtent linkExtent(const QTextDocument *document, const QString &anchor)
{
    LinkExtent extent;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        const QPointF origin = document->documentLayout()->blockBoundingRect(block).topLeft();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.charFormat().anchorHref() != anchor)
                continue;
            extent.text += fragment.text();
            const int from = fragment.position() - block.position();
            const int to = from + fragment.length();
            for (int i = 0; layout && i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const int start = qMax(from, line.textStart());
                const int end = qMin(to, line.textStart() + line.textLength());
                if (start >= end)
                    continue;
                const qreal a = line.cursorToX(start);
                const qreal b = line.cursorToX(end);
                extent.box |= QRectF(qMin(a, b), line.y(), qAbs(b - a), line.height()).translated(origin);
            }
        }
    }
    return extent;
}

// Paints the corners outside a rounded rectangle in the surface colour around it, so that
// the picture below looks rounded (antialiased, unlike a widget mask).
class RoundedCorners : public QWidget
{
public:
    explicit RoundedCorners(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath inside;
        inside.addRoundedRect(QRectF(rect()), pictureRadius, pictureRadius);
        painter.fillPath(outside.subtracted(inside), currentTheme().colors.surfaceContainerHigh);
    }
};

// A picture 200 high across the body, rounded, with 14 below it.
class BodyPicture : public QWidget
{
public:
    BodyPicture(const QString &address, const QString &label)
    {
        NetworkArtwork::Options options;
        options.height = pictureHeight;
        options.fit = ArtworkFit::Contain;
        options.decorative = true;
        options.semanticLabel = label;
        m_artwork = new NetworkArtwork(address, options, this);
        m_corners = new RoundedCorners(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(pictureHeight + entryPictureSpaceBelow);
    }

    QSize sizeHint() const override { return QSize(200, pictureHeight + entryPictureSpaceBelow); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        m_artwork->setGeometry(0, 0, width(), pictureHeight);
        m_corners->setGeometry(0, 0, width(), pictureHeight);
        m_corners->raise();
    }

private:
    NetworkArtwork *m_artwork;
    RoundedCorners *m_corners;
};

class BodyBuilder
{
public:
    BodyBuilder(PortalClient *client, QString title) : m_client(client), m_title(std::move(title)) {}

    // Null for a block that shows nothing (a picture without an acceptable address).
    QWidget *widget(const EntryMessageBlock &block) const
    {
        switch (block.kind) {
        case EntryMessageBlock::Kind::Picture:
            return picture(block);
        case EntryMessageBlock::Kind::List:
            return list(block);
        case EntryMessageBlock::Kind::Column:
            return column(block);
        case EntryMessageBlock::Kind::Paragraph:
            break;
        }
        return paragraph(block);
    }

private:
    QWidget *picture(const EntryMessageBlock &block) const
    {
        std::optional<QUrl> address = m_client ? m_client->imageUri(block.source) : std::nullopt;
        if (!address)
            address = safeEntryMessageLink(block.source);
        if (!address)
            return nullptr;
        return new BodyPicture(address->toString(QUrl::FullyEncoded), block.alt.isEmpty() ? m_title : block.alt);
    }

    QWidget *list(const EntryMessageBlock &block) const
    {
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (const EntryMessageBlock &item : block.children) {
            auto *row = new QHBoxLayout;
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(0);
            // The bullet is laid out like the item's text, so the two share their first line.
            auto *bullet = new EntryMessageParagraph(nullptr, true);
            QTextCursor(bullet->document()).insertText(u"•  "_s, plainRunFormat());
            bullet->finish();
            row->addWidget(bullet, 0, Qt::AlignTop);
            if (QWidget *content = widget(item))
                row->addWidget(content, 1, Qt::AlignTop);
            else
                row->addStretch(1);
            rows->addLayout(row);
        }
        return list;
    }

    QWidget *column(const EntryMessageBlock &block) const
    {
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (const EntryMessageBlock &child : block.children) {
            if (QWidget *content = widget(child))
                layout->addWidget(content);
        }
        return column;
    }

    static QWidget *paragraph(const EntryMessageBlock &block)
    {
        auto *paragraph = new EntryMessageParagraph;
        for (const QString &address : block.links)
            paragraph->addLink(address);
        QTextCursor cursor(paragraph->document());
        for (const EntryMessageRun &run : block.runs)
            cursor.insertText(run.text, run.lineBreak ? QTextCharFormat() : runFormat(run));
        paragraph->finish();
        return paragraph;
    }

    PortalClient *m_client;
    QString m_title;
};

} // namespace

EntryMessageParagraph::EntryMessageParagraph(QWidget *parent, bool marker)
    : QWidget(parent), m_document(new QTextDocument(this)), m_marker(marker)
{
    setSizePolicy(marker ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMouseTracking(true);
    m_document->setDocumentMargin(0);
    m_document->setDefaultFont(baseStyle().font());
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_document->setDefaultTextOption(option);
    connect(m_document, &QTextDocument::contentsChanged, this, [this] { m_heights.forget(); });
}

QString EntryMessageParagraph::plainText() const
{
    return m_document->toPlainText();
}

int EntryMessageParagraph::addLink(const QString &address)
{
    m_links.append(address);
    return int(m_links.size() - 1);
}

void EntryMessageParagraph::finish()
{
    const TextStyle style = baseStyle();
    QTextCursor cursor(m_document);
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        cursor.setPosition(block.position());
        QTextBlockFormat format = block.blockFormat();
        format.setLayoutDirection(Qt::RightToLeft);
        format.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        format.setLineHeight(style.lineSpacing(), QTextBlockFormat::FixedHeight);
        cursor.setBlockFormat(format);
    }
    setAccessibleName(plainText());
    if (m_marker) {
        m_document->setTextWidth(-1);
        setFixedWidth(int(std::ceil(m_document->idealWidth())) + 1);
    }
    // The pointer finds a link under it; the keyboard goes to each link in turn. The stops take
    // no pointer: a click still reaches the paragraph, which opens what lies under it.
    for (int index = int(m_linkStops.size()); index < m_links.size(); ++index) {
        auto *stop = new QWidget(this);
        stop->setObjectName(u"entry-link"_s);
        setAccessibleRole(stop, QAccessible::Link);
        stop->setAttribute(Qt::WA_TransparentForMouseEvents);
        stop->setAttribute(Qt::WA_NoSystemBackground);
        makeKeyboardPressable(stop, [this, index] { activateLink(index); }, {Qt::TabFocus, 6});
        m_linkStops.append(stop);
    }
    placeLinkStops();
    updateGeometry();
}

void EntryMessageParagraph::placeLinkStops()
{
    if (m_linkStops.isEmpty())
        return;
    layOutAt(width());
    for (int index = 0; index < m_linkStops.size(); ++index) {
        QWidget *stop = m_linkStops.at(index);
        const LinkExtent extent = linkExtent(m_document, linkScheme + QString::number(index));
        stop->setAccessibleName(extent.text.trimmed());
        // A link without text shows nothing to press.
        if (extent.box.isEmpty()) {
            stop->hide();
            continue;
        }
        stop->setGeometry(extent.box.adjusted(-linkRingRoom, 0, linkRingRoom, 0).toAlignedRect());
        stop->show();
    }
}

int EntryMessageParagraph::heightForWidth(int width) const
{
    return m_heights.at(width, [this](int measured) {
        layOutAt(measured);
        return int(std::ceil(m_document->size().height())) + (m_marker ? 0 : spaceBelow);
    });
}

// Setting the document's width lays it all out again, even at the width it has.
void EntryMessageParagraph::layOutAt(int width) const
{
    const qreal textWidth = qMax(1, width);
    if (m_document->textWidth() != textWidth)
        m_document->setTextWidth(textWidth);
}

QSize EntryMessageParagraph::sizeHint() const
{
    const int width = m_marker ? this->width() : qMax(this->width(), 200);
    return QSize(width, heightForWidth(width));
}

QSize EntryMessageParagraph::minimumSizeHint() const
{
    const int width = m_marker ? this->width() : 40;
    return QSize(width, heightForWidth(qMax(this->width(), width)));
}

void EntryMessageParagraph::resizeEvent(QResizeEvent *)
{
    layOutAt(width());
    placeLinkStops();
}

void EntryMessageParagraph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    layOutAt(width());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, currentTheme().colors.onSurface);
    m_document->documentLayout()->draw(&painter, context);
}

int EntryMessageParagraph::anchorIndexAt(const QPoint &position) const
{
    // Measured at another width meanwhile, the text is found where it is shown.
    layOutAt(width());
    const QString anchor = m_document->documentLayout()->anchorAt(position);
    if (!anchor.startsWith(linkScheme))
        return -1;
    bool ok = false;
    const int index = anchor.mid(linkScheme.size()).toInt(&ok);
    return ok && index >= 0 && index < m_links.size() ? index : -1;
}

std::optional<QString> EntryMessageParagraph::linkAt(const QPoint &position) const
{
    const int index = anchorIndexAt(position);
    if (index < 0)
        return std::nullopt;
    return m_links.at(index);
}

void EntryMessageParagraph::mouseMoveEvent(QMouseEvent *event)
{
    if (anchorIndexAt(event->position().toPoint()) >= 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void EntryMessageParagraph::mouseReleaseEvent(QMouseEvent *event)
{
    const int index = event->button() == Qt::LeftButton ? anchorIndexAt(event->position().toPoint()) : -1;
    if (index >= 0) {
        activateLink(index);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void EntryMessageParagraph::activateLink(int index)
{
    if (index < 0 || index >= m_links.size())
        return;
    const QString address = m_links.at(index);
    Q_EMIT linkActivated(address);
    openPublicLink(this, address);
}

EntryMessageBody::EntryMessageBody(PortalClient *client, const QString &html, const QString &title, QWidget *parent)
    : QWidget(parent), m_client(client), m_html(html), m_title(title), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    build();
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &EntryMessageBody::build);
}

std::optional<QUrl> EntryMessageBody::safe(const QString &reference)
{
    return safeEntryMessageLink(reference);
}

QList<EntryMessageParagraph *> EntryMessageBody::paragraphs() const
{
    // findChildren walks depth first in creation order, which is the reading order here.
    QList<EntryMessageParagraph *> found = findChildren<EntryMessageParagraph *>();
    found.removeIf([](const EntryMessageParagraph *paragraph) { return paragraph->isMarker(); });
    return found;
}

void EntryMessageBody::build()
{
    // The handlers of the previous build go with its widgets.
    for (QWidget *block : std::as_const(m_blocks))
        delete block;
    m_blocks.clear();
    BodyBuilder builder(m_client, m_title);
    for (const EntryMessageBlock &block : parseEntryMessage(m_html)) {
        if (QWidget *widget = builder.widget(block)) {
            m_column->addWidget(widget);
            m_blocks.append(widget);
        }
    }
}

} // namespace korvath
