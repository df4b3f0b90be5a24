#pragma once

#include "core/kit/paste_guard.h"

#include <QPointer>
#include <QTextEdit>

class QMimeData;

namespace korvath {

class EditorEmbedView;
class PortalClient;
class RichTextController;

// The editing area of the rich-text editor: right to left, editing the controller's document
// and following its selection both ways. Copying and pasting carry plain text only; typing on
// a picture's line moves to a line of its own first, and what is typed goes through the
// controller's shortcuts. It draws the markers of list items and the bar of quotes, and tells
// when a picture is clicked.
class EditorTextArea : public GuardedTextEdit
{
    Q_OBJECT

public:
    EditorTextArea(RichTextController *controller, PortalClient *client, QWidget *parent = nullptr);
    ~EditorTextArea() override;

    EditorEmbedView *embeds() const { return m_embeds; }
    // The document offset of the picture at a point of the viewport, or -1.
    int pictureAt(const QPoint &viewportPoint) const;
    // The picture's area in viewport coordinates (empty when the offset holds none).
    QRect pictureRect(int position) const;

Q_SIGNALS:
    void pictureClicked(int position);

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    QMimeData *createMimeDataFromSelection() const override;
    void insertGuarded(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void followController();
    void paintMarkers();
    void applyTheme();

    QPointer<RichTextController> m_controller;
    EditorEmbedView *m_embeds;
    bool m_following = false;
};

} // namespace korvath
