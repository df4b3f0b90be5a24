#pragma once

#include "admin_console/console_page.h"
#include "system_admin/security_rows.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class FormTextField;
class SecurityPermissionPicker;
class AdminDateField;
class SegmentedButton;
class SelectionOption;
class TextBlock;
class UnsavedEdits;

// The one page that creates and edits both user accounts and roles; which of the two is fixed
// when it opens. A user form: the account's details, its roles (chosen on the role picker),
// its user types and, when creating, its password and shareholder file. A role form: the
// title and the permissions the administrator may hand on. Saving asks first, sends the body
// with its members in the server's order, and closes the page with saved().
class SecurityIdentityEditor : public ConsolePage
{
    Q_OBJECT

public:
    SecurityIdentityEditor(PortalClient *client, bool isUser, std::optional<qint64> id, QWidget *parent = nullptr);
    ~SecurityIdentityEditor() override;

    qint64 permission() const override;
    bool isUser() const { return m_isUser; }
    std::optional<qint64> recordId() const { return m_id; }

    void load() override;
    QCoro::Task<> save();
    QCoro::Task<> pickRoles();

    // The body a save sends now (members in the server's order).
    OrderedJson saveBody();
    // Runs the form's checks and shows their texts; true when there is none.
    bool validate();

    // The checks of two fields, on the text as typed (after the field's own filter).
    static QString mobileError(const QString &text, const QString &countryCode);
    static QString emailError(const QString &text);

    bool isReady() const { return m_ready; }
    const OrderedIdSet &selectedIds() const { return m_selectedIds; }
    const OrderedIdSet &userTypeIds() const { return m_userTypeIds; }
    QString roleTitle(qint64 id) const;
    int gender() const { return m_gender; }
    QString countryCode() const { return m_countryCode; }

    // The text inputs by key ("title", "userName", "name", "family", "email", "mobile",
    // "nationalCode", "password", "rePassword", "initialShares").
    FormTextField *field(const QString &key) const { return m_fields.value(key); }
    AdminDateField *birthDateField() const { return m_birthDate; }
    SegmentedButton *genderChoice() const { return m_genderChoice; }
    SelectionOption *passwordChangeOption() const { return m_passwordChange; }
    SelectionOption *shareholderOption() const { return m_shareholder; }
    // The user-type options in table order.
    QList<SelectionOption *> userTypeOptions() const { return m_userTypeOptions; }
    QAbstractButton *rolesButton() const { return m_rolesButton; }
    // The role chips' texts in order.
    QStringList roleChipTexts() const;
    // Removes a role as its chip's delete action does.
    void removeRole(qint64 id);
    SecurityPermissionPicker *permissionPicker() const { return m_picker; }
    // The role form's line above the permissions, shown when a save finds none chosen.
    TextBlock *permissionsMessage() const { return m_permissionsMessage; }
    QAbstractButton *saveButton() const { return footerMainButton(); }

Q_SIGNALS:
    // The server took the save; the page is closing.
    void saved();

protected:
    QWidget *createBody() override;
    void refreshBody() override;

private:
    FormTextField *makeField(const QString &key, const QString &label, int max, bool ltr, bool digits, bool secret);
    QWidget *userForm();
    QWidget *roleForm();
    void apply(const QJsonValue &replies);
    void fill(const UserFormValues &values);
    void refreshRoles();
    void formChanged();
    QByteArray formState();
    void withdrawAfterUnknownOutcome();
    // The first text input that shows an error, in the form's order.
    QWidget *firstInvalidField() const;

    bool m_isUser;
    std::optional<qint64> m_id;
    bool m_ready = false;
    bool m_formStale = true;
    QHash<QString, FormTextField *> m_fields;
    AdminDateField *m_birthDate = nullptr;
    OrderedIdSet m_selectedIds;
    OrderedIdSet m_userTypeIds;
    QList<QJsonObject> m_activePermissions;
    QHash<qint64, QString> m_roleTitles;
    bool m_requirePasswordChange = true;
    bool m_createShareholder = false;
    int m_gender = -1;
    QString m_countryCode = QStringLiteral("+98");
    // Tells edits from what the form held after the last load.
    UnsavedEdits *m_edits = nullptr;
    bool m_filling = false;

    QWidget *m_content = nullptr;
    SegmentedButton *m_genderChoice = nullptr;
    SelectionOption *m_passwordChange = nullptr;
    QWidget *m_shareholderSection = nullptr;
    SelectionOption *m_shareholder = nullptr;
    QList<SelectionOption *> m_userTypeOptions;
    QAbstractButton *m_rolesButton = nullptr;
    QWidget *m_roleChips = nullptr;
    QList<QWidget *> m_roleChipList;
    QWidget *m_permissions = nullptr;
    TextBlock *m_permissionsMessage = nullptr;
    SecurityPermissionPicker *m_picker = nullptr;
};

} // namespace korvath
