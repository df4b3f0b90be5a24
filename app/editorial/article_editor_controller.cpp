#include "editorial/article_editor_controller.h"

#include "editorial/editor_html.h"
#include "editorial/rich_text_controller.h"
#include "editorial/safe_html.h"

#include <QTextDocument>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Stored Persian text as the editor starts from it.
EditorLines persianDocument(const QString &html)
{
    EditorLines lines = editorLinesFromHtml(html);
    normalisePersianLines(lines);
    return lines;
}

} // namespace

ArticleEditorController::ArticleEditorController(QString html, QObject *parent)
    : QObject(parent),
      m_initialHtml(std::move(html)),
      m_controller(new RichTextController(persianDocument(m_initialHtml), this))
{
    m_initialDelta = m_controller->deltaText();
}

ArticleEditorController::~ArticleEditorController() = default;

RichTextController *ArticleEditorController::controller() const
{
    return m_controller;
}

bool ArticleEditorController::changed() const
{
    if (!m_controller)
        return false;
    // The change list is compared only when the document has been edited since the last look.
    const quint64 edits = m_controller->editCount();
    if (edits != m_checkedEdits) {
        m_changed = m_controller->deltaText() != m_initialDelta;
        m_checkedEdits = edits;
    }
    return m_changed;
}

QString ArticleEditorController::value() const
{
    if (!changed())
        return m_initialHtml;
    return safeEditorHtml(editorHtmlFromLines(m_controller->lines()));
}

bool ArticleEditorController::hasComplexHtml() const
{
    if (!m_complex)
        m_complex = korvath::hasComplexHtml(m_initialHtml);
    return *m_complex;
}

bool ArticleEditorController::isEmpty() const
{
    if (!m_controller)
        return true;
    const EditorLines lines = m_controller->lines();
    for (const EditorLine &line : lines) {
        for (const EditorRun &run : line.runs) {
            if (run.isEmbed() || !run.text.trimmed().isEmpty())
                return false;
        }
    }
    // The document cannot carry a video, a frame or a table, but while it is unchanged the
    // stored HTML goes back with them, and they are content.
    return changed() || !hasComplexHtml();
}

void ArticleEditorController::insertImage(const QString &address, int selectionStart, int selectionEnd)
{
    if (!m_controller)
        return;
    const int n = m_controller->length();
    const int start = qBound(0, selectionStart, n - 1);
    const int length = qBound(0, selectionEnd - start, n - start - 1);
    m_controller->replaceWithBlockEmbed(start, length, QJsonObject{{u"image"_s, address}});
    const int caret = qBound(0, start + 2, m_controller->length() - 1);
    m_controller->setSelection(caret, caret);
}

void ArticleEditorController::dispose()
{
    delete m_controller;
}

} // namespace korvath
