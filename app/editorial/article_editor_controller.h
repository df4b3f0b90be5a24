#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace korvath {

class RichTextController;

// The editing state of one rich-text field whose stored form is HTML (a post's body, a
// form's rich field, an announcement's body). The stored HTML is read into the editor's
// document with every line made right-to-left and, when it had no alignment, aligned right;
// that reading is the starting point. value() gives the stored HTML back untouched while the
// document equals it, and the sanitised HTML of the document once it differs. The page that
// edits the field creates it and deletes it (or calls dispose()) when it goes.
class ArticleEditorController : public QObject
{
    Q_OBJECT

public:
    explicit ArticleEditorController(QString html, QObject *parent = nullptr);
    ~ArticleEditorController() override;

    // The inner editing controller; null after dispose().
    RichTextController *controller() const;
    const QString &initialHtml() const { return m_initialHtml; }
    // The change list of the document as loaded.
    const QByteArray &initialDelta() const { return m_initialDelta; }

    bool changed() const;
    QString value() const;
    // Whether the stored HTML holds what the document cannot carry (a table, a frame, media,
    // an embedded object); it never changes while editing.
    bool hasComplexHtml() const;
    // Neither visible text nor an embed; an unchanged field whose stored HTML holds what the
    // document cannot carry (a video, a frame, a table) is not empty either.
    bool isEmpty() const;
    // Puts a picture in place of the selection [start, end) (clamped to the document) and
    // leaves the caret just behind it.
    void insertImage(const QString &address, int selectionStart, int selectionEnd);

    void dispose();

private:
    QString m_initialHtml;
    QPointer<RichTextController> m_controller;
    QByteArray m_initialDelta;
    mutable std::optional<bool> m_complex;
    mutable quint64 m_checkedEdits = 0;
    mutable bool m_changed = false;
};

} // namespace korvath
