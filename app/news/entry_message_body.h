#pragma once

#include "core/kit/heights_by_width.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <optional>

class QTextDocument;
class QVBoxLayout;

namespace korvath {

class PortalClient;

// One paragraph of an entry message: runs of text, bold, italic and links, written right to
// left in the large body style (line height 1.9), 12 below. The text is laid out from plain
// runs: nothing in it is read as markup. Tapping a link opens it with openPublicLink; each link
// is a stop of Tab as well: a child "entry-link" over its text, in the links' order, named by
// the text, hidden while the link shows none; Enter or Space opens it.
class EntryMessageParagraph : public QWidget
{
    Q_OBJECT

public:
    // A marker (a list's bullet) is as wide as its text and leaves no space below.
    explicit EntryMessageParagraph(QWidget *parent = nullptr, bool marker = false);

    static constexpr int spaceBelow = 12;

    bool isMarker() const { return m_marker; }

    QTextDocument *document() const { return m_document; }
    QString plainText() const;
    // The addresses of the paragraph's links, in the order they were made.
    QStringList linkAddresses() const { return m_links; }
    // The link under a point of the widget, or none.
    std::optional<QString> linkAt(const QPoint &position) const;
    // What tapping a link does.
    void activateLink(int index);

    // Building: text in the current style, a line break, and link registration.
    int addLink(const QString &address);
    void finish();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void linkActivated(const QString &address);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int anchorIndexAt(const QPoint &position) const;
    void layOutAt(int width) const;
    void placeLinkStops();

    QTextDocument *m_document;
    QStringList m_links;
    QList<QWidget *> m_linkStops;
    bool m_marker;
    mutable HeightsByWidth m_heights;
};

// The body of an entry message, rendered from the small HTML set the editor produces:
// paragraphs and containers, "h2"/"h3" (bold), lists (bulleted), pictures, bold and italic,
// line breaks and safe links; every other tag only contributes its text. Rebuilt when the
// theme changes (the link handlers of the previous build are released then).
class EntryMessageBody : public QWidget
{
    Q_OBJECT

public:
    EntryMessageBody(PortalClient *client, const QString &html, const QString &title, QWidget *parent = nullptr);

    // A link or picture reference resolved against the public web site (https, path "/");
    // accepted only as https without user information. An empty reference gives none.
    static std::optional<QUrl> safe(const QString &reference);

    // The widgets of the top-level nodes, in order (a node that shows nothing has none).
    QList<QWidget *> blocks() const { return m_blocks; }
    // Every paragraph of the body, in reading order (list bullets are not paragraphs).
    QList<EntryMessageParagraph *> paragraphs() const;

private:
    void build();

    QPointer<PortalClient> m_client;
    QString m_html;
    QString m_title;
    QVBoxLayout *m_column;
    QList<QWidget *> m_blocks;
};

} // namespace korvath
