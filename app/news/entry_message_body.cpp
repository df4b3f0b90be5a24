#include "news/entry_message_body.h"

#include "core/state/app_config.h"
#include "core/kit/network_artwork.h"
#include "core/net/portal_client.h"
#include "core/kit/theme.h"
#include "core/kit/public_link.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gumbo.h>

#include <cmath>
#include <memory>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QString linkScheme = u"entry-link:"_s;

// Hostile nesting stays cheap: deeper containers become plain paragraphs and deeper inline
// elements add no further runs.
constexpr int deepestBlock = 24;
constexpr int deepestSpan = 48;
constexpr int pictureHeight = 200;
constexpr int pictureRadius = 10;
constexpr int pictureSpaceBelow = 14;

TextStyle baseStyle()
{
    TextStyle style = currentTheme().bodyLarge;
    style.lineHeight = 1.9;
    return style;
}

bool isElement(const GumboNode *node)
{
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

GumboTag tagOf(const GumboNode *node)
{
    return isElement(node) ? node->v.element.tag : GUMBO_TAG_UNKNOWN;
}

const GumboVector *childrenOf(const GumboNode *node)
{
    return isElement(node) ? &node->v.element.children : nullptr;
}

const GumboNode *nodeAt(const GumboVector *children, unsigned index)
{
    return static_cast<const GumboNode *>(children->data[index]);
}

QString attributeOf(const GumboNode *node, const char *name)
{
    if (!isElement(node))
        return QString();
    const GumboAttribute *attribute = gumbo_get_attribute(&node->v.element.attributes, name);
    return attribute ? QString::fromUtf8(attribute->value) : QString();
}

bool isBlockTag(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_P:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
        return true;
    default:
        return false;
    }
}

// Whether any element below the node is one of the block tags (a walk without recursion).
bool hasBlockDescendant(const GumboNode *node)
{
    QList<const GumboNode *> pending;
    if (const GumboVector *children = childrenOf(node)) {
        for (unsigned i = 0; i < children->length; ++i)
            pending.append(nodeAt(children, i));
    }
    while (!pending.isEmpty()) {
        const GumboNode *current = pending.takeLast();
        if (!isElement(current))
            continue;
        if (isBlockTag(tagOf(current)))
            return true;
        const GumboVector *children = childrenOf(current);
        for (unsigned i = 0; i < children->length; ++i)
            pending.append(nodeAt(children, i));
    }
    return false;
}

// The inherited state of a run of text.
struct Run
{
    bool bold = false;
    bool italic = false;
    int link = -1;
};

class ParagraphWriter
{
public:
    explicit ParagraphWriter(EntryMessageParagraph *paragraph)
        : m_paragraph(paragraph), m_cursor(paragraph->document()), m_style(baseStyle())
    {
    }

    void write(const GumboNode *node, Run run, int depth)
    {
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE) {
            m_cursor.insertText(QString::fromUtf8(node->v.text.text), format(run));
            return;
        }
        if (!isElement(node))
            return; // comments and the like: an empty span
        const GumboTag tag = tagOf(node);
        if (tag == GUMBO_TAG_BR) {
            m_cursor.insertText(QString(QChar::LineSeparator), QTextCharFormat());
            return;
        }
        if (tag == GUMBO_TAG_STRONG || tag == GUMBO_TAG_B || tag == GUMBO_TAG_H2 || tag == GUMBO_TAG_H3)
            run.bold = true;
        if (tag == GUMBO_TAG_EM || tag == GUMBO_TAG_I)
            run.italic = true;
        if (tag == GUMBO_TAG_A) {
            if (const std::optional<QUrl> address = EntryMessageBody::safe(attributeOf(node, "href")))
                run.link = m_paragraph->addLink(address->toString(QUrl::FullyEncoded));
        }
        if (depth >= deepestSpan)
            return;
        const GumboVector *children = childrenOf(node);
        for (unsigned i = 0; i < children->length; ++i)
            write(nodeAt(children, i), run, depth + 1);
    }

    static QTextCharFormat plainFormat()
    {
        QTextCharFormat format;
        format.setFont(baseStyle().font());
        format.setForeground(currentTheme().colors.onSurface);
        return format;
    }

private:
    QTextCharFormat format(const Run &run) const
    {
        const ColorScheme &colors = currentTheme().colors;
        QTextCharFormat format = plainFormat();
        format.setFontWeight(run.bold ? QFont::Bold : m_style.weight);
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

    EntryMessageParagraph *m_paragraph;
    QTextCursor m_cursor;
    TextStyle m_style;
};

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
        setFixedHeight(pictureHeight + pictureSpaceBelow);
    }

    QSize sizeHint() const override { return QSize(200, pictureHeight + pictureSpaceBelow); }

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

    QWidget *block(const GumboNode *node, int depth)
    {
        // Nodes that would only show blank space (white space between tags, comments) take none.
        if (node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_COMMENT)
            return nullptr;
        const GumboTag tag = tagOf(node);
        if (tag == GUMBO_TAG_IMG)
            return picture(node);
        if (tag == GUMBO_TAG_UL || tag == GUMBO_TAG_OL)
            return list(node, depth);
        if (isElement(node) && depth < deepestBlock && hasBlockDescendant(node))
            return column(node, depth);
        return paragraph(node);
    }

private:
    QWidget *picture(const GumboNode *node)
    {
        const QString source = attributeOf(node, "src");
        std::optional<QUrl> address = m_client ? m_client->imageUri(source) : std::nullopt;
        if (!address)
            address = EntryMessageBody::safe(source);
        if (!address)
            return nullptr;
        const QString alt = attributeOf(node, "alt");
        return new BodyPicture(address->toString(QUrl::FullyEncoded), alt.isEmpty() ? m_title : alt);
    }

    QWidget *list(const GumboNode *node, int depth)
    {
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        const GumboVector *children = childrenOf(node);
        for (unsigned i = 0; i < children->length; ++i) {
            const GumboNode *child = nodeAt(children, i);
            if (!isElement(child))
                continue;
            auto *row = new QHBoxLayout;
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(0);
            // The bullet is laid out like the item's text, so the two share their first line.
            auto *bullet = new EntryMessageParagraph(nullptr, true);
            QTextCursor(bullet->document()).insertText(u"•  "_s, ParagraphWriter::plainFormat());
            bullet->finish();
            row->addWidget(bullet, 0, Qt::AlignTop);
            if (QWidget *content = block(child, depth + 1))
                row->addWidget(content, 1, Qt::AlignTop);
            else
                row->addStretch(1);
            rows->addLayout(row);
        }
        return list;
    }

    QWidget *column(const GumboNode *node, int depth)
    {
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        const GumboVector *children = childrenOf(node);
        for (unsigned i = 0; i < children->length; ++i) {
            if (QWidget *content = block(nodeAt(children, i), depth + 1))
                layout->addWidget(content);
        }
        return column;
    }

    QWidget *paragraph(const GumboNode *node)
    {
        auto *paragraph = new EntryMessageParagraph;
        ParagraphWriter writer(paragraph);
        writer.write(node, Run(), 0);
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
    updateGeometry();
}

int EntryMessageParagraph::heightForWidth(int width) const
{
    m_document->setTextWidth(qMax(1, width));
    return int(std::ceil(m_document->size().height())) + (m_marker ? 0 : spaceBelow);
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
    m_document->setTextWidth(qMax(1, width()));
}

void EntryMessageParagraph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_document->setTextWidth(qMax(1, width()));
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, currentTheme().colors.onSurface);
    m_document->documentLayout()->draw(&painter, context);
}

int EntryMessageParagraph::anchorIndexAt(const QPoint &position) const
{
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
    // An empty reference names nothing (resolved, it would be the site's front page).
    if (reference.trimmed().isEmpty())
        return std::nullopt;
    const QUrl parsed(reference, QUrl::TolerantMode);
    if (!parsed.isValid())
        return std::nullopt;
    QUrl base(AppConfig::current().publicSiteOrigin, QUrl::StrictMode);
    base.setScheme(u"https"_s);
    base.setPath(u"/"_s);
    base.setQuery(QString());
    base.setFragment(QString());
    const QUrl resolved = base.resolved(parsed);
    if (resolved.scheme() != u"https"_s || !resolved.userInfo().isEmpty())
        return std::nullopt;
    return resolved;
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
    if (m_html.isEmpty())
        return;
    const QByteArray utf8 = m_html.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_BODY;
    options.max_errors = 0;
    std::unique_ptr<GumboOutput, std::function<void(GumboOutput *)>> output(
        gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size())),
        [options](GumboOutput *parsed) { gumbo_destroy_output(&options, parsed); });
    if (!output || !output->root)
        return;
    BodyBuilder builder(m_client, m_title);
    const GumboVector *children = childrenOf(output->root);
    if (!children)
        return;
    for (unsigned i = 0; i < children->length; ++i) {
        if (QWidget *block = builder.block(nodeAt(children, i), 0)) {
            m_column->addWidget(block);
            m_blocks.append(block);
        }
    }
}

} // namespace korvath
