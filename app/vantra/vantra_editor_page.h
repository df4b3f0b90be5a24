#pragma once

#include "admin_console/guarded_write.h"
#include "vantra/vantra_vesk.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QComboBox;
class QScrollArea;
class QVBoxLayout;

namespace korvath {

class AccountBinding;
class AnswerPlaces;
class EditorFooter;
class EditorialHashtagLookup;
class FormTextField;
class IdSelection;
class PortalClient;
class UnsavedEdits;

// Writes a new short-news item or changes one: the text (required, at most the settings'
// limit in user-perceived characters), the title, a picture from the media library, up to ten
// hashtags and, with shortNewsPublish, the status. One request id per body: a failed save
// repeated unchanged is applied once by the server.
class VantraEditorPage : public QWidget
{
    Q_OBJECT

public:
    VantraEditorPage(PortalClient *client, std::optional<VantraNews> item, QWidget *parent = nullptr);

    bool owns() const;
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_write.isBusy(); }
    bool settingsLoaded() const { return m_settings.has_value(); }
    int maximum() const;
    int status() const { return m_status; }
    void setStatus(int status);
    QString errorText() const { return m_write.error().value_or(QString()); }
    QString requestId() const { return m_requestId; }
    QString picture() const { return m_picture; }
    void setPicture(const QString &reference);
    QList<qint64> hashtagIds() const;
    void setHashtagIds(const QList<qint64> &ids);
    bool canSave() const;
    FormTextField *textField() const { return m_text; }
    FormTextField *titleField() const { return m_title; }
    QComboBox *statusChoice() const { return m_statusChoice; }
    EditorialHashtagLookup *hashtagPicker() const { return m_hashtagPicker; }
    // The save's button and the answer to it.
    EditorFooter *footer() const { return m_footer; }

    QCoro::Task<> load();
    QCoro::Task<> save();
    QCoro::Task<> choosePicture();

Q_SIGNALS:
    // The save succeeded; the page closes with the result true.
    void saved();
    void changed();

private:
    QJsonObject body() const;
    void refresh();
    // The hashtag picker anew, knowing these hashtags by title.
    void placeHashtagPicker(const QList<QJsonObject> &known);

    QPointer<PortalClient> m_client;
    AccountBinding *m_account;
    std::optional<VantraNews> m_opened;
    std::optional<VantraNews> m_loaded;
    std::optional<QJsonObject> m_settings;
    bool m_loading = true;
    QString m_picture;
    IdSelection *m_hashtags;
    int m_status = 1;
    // The save, and the answer to the last load or save.
    GuardedWrite m_write;
    // The save's error stands at its footer; a load's above the form.
    AnswerPlaces *m_places = nullptr;
    QString m_requestId;
    QJsonObject m_sentBody;

    QVBoxLayout *m_body;
    QWidget *m_form;
    QWidget *m_state = nullptr;
    QVBoxLayout *m_formColumn;
    QWidget *m_errorNotice = nullptr;
    FormTextField *m_text;
    FormTextField *m_title;
    QWidget *m_pictureBox;
    EditorialHashtagLookup *m_hashtagPicker = nullptr;
    QComboBox *m_statusChoice = nullptr;
    EditorFooter *m_footer;
    QScrollArea *m_scroll = nullptr;
    UnsavedEdits *m_edits = nullptr;
};

} // namespace korvath
