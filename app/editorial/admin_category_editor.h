#pragma once

#include "editorial/taxonomy_list_page.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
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
class SelectionOption;
class UnsavedEdits;

// The form in which staff create a post category or change one: its title, type, parent
// (picked among the categories of that type, never itself), display order and whether the
// site's menu shows it. It keeps the owner the list handed over; an unknown save outcome makes
// it final until it is left. Closes with true after a save, with false from "برگشت به فهرست
// برای بررسی". A failure is told where the user acted: a load's above the form, a save's at the
// footer.
class AdminCategoryEditor : public TaxonomyEditorPage
{
    Q_OBJECT

public:
    AdminCategoryEditor(PortalClient *client, std::optional<qint64> categoryId, QString owner, QWidget *parent = nullptr);

    static const QString &noParentTitle(); // "بدون والد"

    ~AdminCategoryEditor() override;

    bool allowed() const;
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    bool ready() const { return m_ready; }
    bool uncertain() const { return m_uncertain; }
    const std::optional<QString> &error() const { return m_error; }
    std::optional<qint64> typeId() const { return m_typeId; }
    std::optional<qint64> parentId() const { return m_parentId; }
    const QString &parentTitle() const { return m_parentTitle; }
    bool showInNav() const { return m_showInNav; }
    const QString &image() const { return m_image; }
    const QJsonArray &types() const { return m_types; }

    FormTextField *titleField() const { return m_title; }
    FormTextField *orderField() const { return m_order; }
    KitButton *typeButton() const { return m_typeButton; }
    KitButton *parentButton() const { return m_parentButton; }
    EditorFooter *footer() const { return m_footer; }
    KitButton *saveButton() const;
    // Shown only while a save's outcome is unknown.
    QAbstractButton *backButton() const;
    SelectionOption *navOption() const { return m_navOption; }

    QByteArray saveBody() const;

    QCoro::Task<> load();
    QCoro::Task<> pickType();
    QCoro::Task<> pickParent();
    // The pick itself, as the type sheet or the parent picker hands it over.
    void takeType(qint64 typeId);
    void takeParent(const QJsonObject &parent);
    QCoro::Task<> save();

Q_SIGNALS:
    void settled();

private:
    void render();
    // Takes the loaded category into the form; throws for a reply of the wrong shape.
    void takeCategory(const QJsonValue &reply);
    // Marks the fields that do not pass; the first of them, else none.
    QWidget *firstInvalid();
    void setSaving(bool saving);

    QPointer<PortalClient> m_client;
    std::optional<qint64> m_categoryId;
    QString m_owner;
    bool m_loading = true;
    bool m_saving = false;
    bool m_ready = false;
    bool m_showInNav = false;
    bool m_uncertain = false;
    std::optional<qint64> m_typeId;
    std::optional<qint64> m_parentId;
    QString m_parentTitle;
    QString m_image;
    QJsonArray m_types;
    std::optional<QString> m_error;

    PageLoadingGate *m_gate;
    QWidget *m_host;
    QWidget *m_form;
    QWidget *m_denied;
    LoadStateView *m_loadState;
    FormTextField *m_title;
    FormTextField *m_order;
    KitButton *m_typeButton;
    KitButton *m_parentButton;
    SelectionOption *m_navOption;
    EditorFooter *m_footer;
    AnswerPlaces *m_places;
    UnsavedEdits *m_edits = nullptr;
};

} // namespace korvath
