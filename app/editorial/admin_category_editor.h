#pragma once

#include "editorial/taxonomy_editor_page.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class QAbstractButton;

namespace korvath {

class FormTextField;
class KitButton;
class LoadStateView;
class PortalClient;
class SelectionOption;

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
    AdminCategoryEditor(PortalClient *client, std::optional<qint64> categoryId, std::optional<QString> owner,
                        QWidget *parent = nullptr);

    static const QString &noParentTitle(); // "بدون والد"

    ~AdminCategoryEditor() override;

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
    SelectionOption *navOption() const { return m_navOption; }

    QByteArray saveBody() const override;

    QCoro::Task<> pickType();
    QCoro::Task<> pickParent();
    // The pick itself, as the type sheet or the parent picker hands it over.
    void takeType(qint64 typeId);
    void takeParent(const QJsonObject &parent);

protected:
    QCoro::Task<bool> read() override;
    QWidget *firstInvalid() override;
    QByteArray formSnapshot() const override;
    void refreshFields() override;
    void refreshReadState(bool atFooter) override;

private:
    // Takes the loaded category into the form; throws for a reply of the wrong shape.
    void takeCategory(const QJsonValue &reply);
    // The fields of the form, in their order.
    QList<QWidget *> fields() const;

    std::optional<qint64> m_categoryId;
    bool m_showInNav = false;
    std::optional<qint64> m_typeId;
    std::optional<qint64> m_parentId;
    QString m_parentTitle;
    QString m_image;
    QJsonArray m_types;

    LoadStateView *m_loadState;
    FormTextField *m_title;
    FormTextField *m_order;
    KitButton *m_typeButton;
    KitButton *m_parentButton;
    SelectionOption *m_navOption;
};

} // namespace korvath
