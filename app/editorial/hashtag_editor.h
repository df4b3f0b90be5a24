#pragma once

#include "editorial/taxonomy_list_page.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

namespace korvath {

class FormTextField;
class KitButton;
class UnsavedEdits;
class PageLoadingGate;
class PortalClient;

// The form of one hashtag: its title, created or renamed. It keeps the owner the list handed
// over. A failed save can be sent again as it is (the server applies a title once); closes with
// true after a save.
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
    KitButton *saveButton() const { return m_saveButton; }
    KitButton *reloadButton() const { return m_reload; }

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
    QPointer<QWidget> m_content;
    FormTextField *m_title;
    KitButton *m_saveButton;
    KitButton *m_reload;
    UnsavedEdits *m_edits = nullptr;
};

} // namespace korvath
