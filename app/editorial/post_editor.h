#pragma once

#include "editorial/editorial_rows.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QComboBox;
class QVBoxLayout;

namespace korvath {

class ArticleEditorController;
class ArticleRichEditor;
class EditorFooter;
class EditorialLookup;
class FormTextField;
class IdSelection;
class KitButton;
class NetworkArtwork;
class PortalClient;
class SwitchButton;
class UnsavedEdits;

// The form in which an editor writes a new post or changes one: its texts, the rich-text body,
// the featured picture, categories and hashtags, status, priority and the comment switch. The
// whole post goes back in one request (endpoints::createPost without an "id", updatePost with
// one); what the form does not show is sent back as it was loaded. saved() follows a save the
// server took; the page around the form closes then. The save is answered at the form's footer.
class PostEditor : public QWidget
{
    Q_OBJECT

public:
    PostEditor(PortalClient *client, const QJsonObject &post, QWidget *parent = nullptr);
    ~PostEditor() override;

    static const QString &bodyEmptyText();
    static const QString &choicesMissingText();

    bool isNew() const { return !m_post.contains(QStringLiteral("id")); }
    bool saving() const { return m_saving; }
    QString error() const { return m_error; }
    const QString &imagePath() const { return m_imagePath; }
    void setImagePath(const QString &path);
    int status() const { return m_status; }
    int priority() const { return m_priority; }

    FormTextField *field(const QString &key) const { return m_fields.value(key); }
    ArticleEditorController *body() const { return m_body; }
    ArticleRichEditor *bodyEditor() const { return m_bodyEditor; }
    EditorialLookup *categoryLookup() const { return m_categoryLookup; }
    EditorialLookup *hashtagLookup() const { return m_hashtagLookup; }
    IdSelection *categoryIds() const { return m_categoryIds; }
    IdSelection *hashtagIds() const { return m_hashtagIds; }
    QComboBox *statusBox() const { return m_statusBox; }
    QComboBox *priorityBox() const { return m_priorityBox; }
    SwitchButton *commentSwitch() const { return m_comments; }
    KitButton *imageButton() const { return m_imageButton; }
    EditorFooter *footer() const { return m_footer; }
    KitButton *saveButton() const;

    // The request body of a save, keys in the order the server reads them.
    QByteArray saveBody() const;

    QCoro::Task<> selectImage();
    QCoro::Task<> save();

Q_SIGNALS:
    void saved();

private:
    void addImagePicker(QVBoxLayout *column);
    QList<QWidget *> addTexts(QVBoxLayout *column, const QJsonObject &post);
    void addChoices(QVBoxLayout *column);
    void watchEdits();
    bool allows(qint64 permission) const;
    // Marks the texts that do not pass; the first of them, else none.
    QWidget *firstInvalid();
    // Refuses the save with a message at the footer, at the field it concerns.
    void refuse(const QString &error, QWidget *field);
    void setSaving(bool saving);
    void setError(const QString &error);
    void refresh();
    void showImage();

    QPointer<PortalClient> m_client;
    QJsonObject m_post;
    QString m_imagePath;
    int m_status = 1;
    int m_priority = 1;
    bool m_saving = false;
    QString m_error;

    QHash<QString, FormTextField *> m_fields;
    ArticleEditorController *m_body;
    ArticleRichEditor *m_bodyEditor = nullptr;
    IdSelection *m_categoryIds;
    IdSelection *m_hashtagIds;
    EditorialLookup *m_categoryLookup = nullptr;
    EditorialLookup *m_hashtagLookup = nullptr;
    QWidget *m_imageFrame = nullptr;
    QPointer<NetworkArtwork> m_artwork;
    KitButton *m_imageButton = nullptr;
    QComboBox *m_statusBox = nullptr;
    QComboBox *m_priorityBox = nullptr;
    SwitchButton *m_comments = nullptr;
    EditorFooter *m_footer = nullptr;
    UnsavedEdits *m_edits = nullptr;
};


} // namespace korvath
