#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace korvath {

class ArticleEditorController;
class ArticleRichEditor;
class PortalClient;

// The rich-text editor as a form's rich field uses it: headed by the field's label (the
// editor's own heading when that is empty), it keeps its own controller over the field's
// HTML, hands the HTML to save to `onHtml` on every notification of the editing controller,
// picks pictures in the media library, and allows editing only while the widget is enabled.
class FormRichEditor : public QWidget
{
    Q_OBJECT

public:
    FormRichEditor(PortalClient *client, const QString &label, const QString &html, bool allowImages,
                   std::function<void(const QString &html)> onHtml, QWidget *parent = nullptr);

    ArticleEditorController *controller() const { return m_controller; }
    ArticleRichEditor *editor() const { return m_editor; }

protected:
    void changeEvent(QEvent *event) override;

private:
    ArticleEditorController *m_controller;
    ArticleRichEditor *m_editor;
};

} // namespace korvath
