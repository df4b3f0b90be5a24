#pragma once

#include "editorial/taxonomy_list_page.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

class QAbstractButton;

namespace korvath {

class AnswerPlaces;
class EditorFooter;
class FormTextField;
class KitButton;
class LoadStateView;
class PageLoadingGate;
class PortalClient;
class UnsavedEdits;

// The form of one hashtag: its title, created or renamed. It keeps the owner the list handed
// over. A failed save can be sent again as it is (the server applies a title once); closes with
// true after a save. A failure is told where the user acted: a load's above the form, a save's
// at the footer.
class HashtagEditor : public TaxonomyEditorPage
{
    Q_OBJECT

public:
    HashtagEditor(PortalClient *client, std::optional<qint64> hashtagId, QString owner, QWidget *parent = nullptr);

    ~HashtagEditor() override;

    bool allowed() const;
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    bool ready() const { return m_ready; }
    const std::optional<QString> &error() const { return m_error; }
    FormTextField *titleField() const { return m_title; }
    EditorFooter *footer() const { return m_footer; }
    KitButton *saveButton() const;
    // The way to read the hashtag again, beside the failure shown; null while no failure is.
    QAbstractButton *reloadButton() const;

    QCoro::Task<> load();
    QCoro::Task<> save();

Q_SIGNALS:
    void settled();

private:
    void render();
    void setSaving(bool saving);

    QPointer<PortalClient> m_client;
    std::optional<qint64> m_hashtagId;
    QString m_owner;
    bool m_saving = false;
    bool m_loading = false;
    bool m_ready;
    std::optional<QString> m_error;

    PageLoadingGate *m_gate;
    QWidget *m_host;
    QWidget *m_form;
    QWidget *m_denied;
    FormTextField *m_title;
    LoadStateView *m_loadState;
    EditorFooter *m_footer;
    // The footer's answer, or none: the failure is the error line's.
    AnswerPlaces *m_places;
    UnsavedEdits *m_edits = nullptr;
};

} // namespace korvath
