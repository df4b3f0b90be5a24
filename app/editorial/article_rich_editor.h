#pragma once

#include "editorial/editor_embed_view.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace korvath {

class ArticleEditorController;
class EditorTextArea;
class EditorToolbar;
class KitButton;
class PortalClient;
class TextBlock;

// Lets the user pick a picture of the media library: a server path, or nothing when cancelled.
using ChooseImage = std::function<QCoro::Task<std::optional<QString>>()>;

struct ArticleRichEditorOptions
{
    // The heading above the box: the post's body unless the field has a label of its own.
    QString heading = QStringLiteral("متن مطلب");
    bool enabled = true;
    bool allowImages = false;
    ChooseImage chooseImage;
};

// The editor of one HTML rich-text field: its heading, a rounded box with the
// formatting toolbar (while editing is allowed), the button that inserts a server picture
// (when pictures are allowed), and a right-to-left editing area 320 high; below the box, the
// last failure of a link or picture. It edits through an ArticleEditorController that its user
// creates, owns and reads when saving.
class ArticleRichEditor : public QWidget
{
    Q_OBJECT

public:
    using Options = ArticleRichEditorOptions;

    ArticleRichEditor(ArticleEditorController *controller, PortalClient *client, Options options = {},
                      QWidget *parent = nullptr);
    ~ArticleRichEditor() override;

    static constexpr int areaHeight = 320;
    static const QString &imageFailedText();
    static const QString &linkRefusedText();

    // Whether editing is allowed: without it there is no toolbar, the area is read-only, the
    // picture button is off and every action is refused.
    void setEditingEnabled(bool enabled);
    bool editingEnabled() const { return m_options.enabled; }
    void setChooseImage(ChooseImage chooseImage) { m_options.chooseImage = std::move(chooseImage); }

    bool picking() const { return m_picking; }
    // The message under the box; empty when none.
    QString error() const { return m_error; }

    TextBlock *heading() const { return m_heading; }
    EditorToolbar *toolbar() const { return m_toolbar; }
    EditorTextArea *area() const { return m_area; }
    KitButton *imageButton() const { return m_imageButton; }
    TextBlock *errorText() const { return m_errorText; }
    // How the area shows the embed at a document offset.
    EditorEmbedView::Description embedView(int position) const;

    // The flows behind the controls, for the buttons and for tests.
    QCoro::Task<> chooseAndInsertImage();
    QCoro::Task<> editLink();
    QCoro::Task<> arrangeImage(int position);

private:
    void setError(const QString &error);
    void refresh();

    QPointer<ArticleEditorController> m_controller;
    QPointer<PortalClient> m_client;
    Options m_options;
    bool m_picking = false;
    QString m_error;
    TextBlock *m_heading = nullptr;
    EditorToolbar *m_toolbar = nullptr;
    KitButton *m_imageButton = nullptr;
    QWidget *m_divider = nullptr;
    EditorTextArea *m_area = nullptr;
    TextBlock *m_errorText = nullptr;
};

} // namespace korvath
