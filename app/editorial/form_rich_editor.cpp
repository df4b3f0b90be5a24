/*
 * Embeds the article editor in a form field: edits travel from the rich-text controller's changed
 * signal to `onHtml`, and Qt's enabled state travels down to the editor.
 */
#include "editorial/form_rich_editor.h"

#include "core/net/portal_client.h"
#include "editorial/article_editor_controller.h"
#include "editorial/article_rich_editor.h"
#include "editorial/media_library.h"
#include "editorial/rich_text_controller.h"

#include <QEvent>
#include <QVBoxLayout>

namespace korvath {

FormRichEditor::FormRichEditor(PortalClient *client, const QString &label, const QString &html, bool allowImages,
                               std::function<void(const QString &html)> onHtml, QWidget *parent)
    : QWidget(parent), m_controller(new ArticleEditorController(html, this))
{
    // Held weakly: the chooser outlives this constructor, and these turn null, not dangling, once
    // the widget or client is destroyed.
    QPointer<FormRichEditor> self(this);
    QPointer<PortalClient> guard(client);
    ArticleRichEditorOptions options;
    if (!label.isEmpty())
        options.heading = label;
    // Only the starting value; changeEvent passes on later changes.
    options.enabled = isEnabled();
    options.allowImages = allowImages;
    options.chooseImage = [self, guard]() -> QCoro::Task<std::optional<QString>> {
        return chooseCmsImage(self, guard);
    };
    m_editor = new ArticleRichEditor(m_controller, client, options);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
    if (onHtml) {
        ArticleEditorController *controller = m_controller;
        connect(controller->controller(), &RichTextController::changed, this,
                [controller, onHtml] { onHtml(controller->value()); });
    }
}

void FormRichEditor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Qt sends this also when an ancestor is enabled or disabled, and isEnabled() takes ancestors
    // into account.
    if (event->type() == QEvent::EnabledChange)
        m_editor->setEditingEnabled(isEnabled());
}

} // namespace korvath
