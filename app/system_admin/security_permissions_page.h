#pragma once

#include "admin_console/console_page.h"
#include "core/net/permissions.h"
#include "system_admin/security_rows.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QSet>

class QAbstractButton;

namespace korvath {

class SecurityPermissionPicker;
class UnsavedEdits;

// Switches permissions on and off for the whole system (fullAccess only): every permission with
// the active ones marked; saving sends only the entries whose mark differs from what was
// loaded, after a confirmation, and reads both lists again.
class SecurityPermissionsPage : public ConsolePage
{
    Q_OBJECT

public:
    explicit SecurityPermissionsPage(PortalClient *client, QWidget *parent = nullptr);
    ~SecurityPermissionsPage() override;

    qint64 permission() const override { return Permission::fullAccess; }

    void load() override;
    // The load as a task: both lists are asked for before either is awaited.
    QCoro::Task<> reload();
    QCoro::Task<> save();

    bool isReady() const { return m_ready; }
    const QList<QJsonObject> &permissions() const { return m_permissions; }
    const QSet<qint64> &active() const { return m_active; }
    const OrderedIdSet &selection() const { return m_selection; }

    SecurityPermissionPicker *picker() const { return m_picker; }
    QAbstractButton *saveButton() const { return footerMainButton(); }

protected:
    QWidget *createBody() override;
    void refreshBody() override;

private:
    void apply(const QJsonValue &replies);
    void selectionChanged();

    bool m_ready = false;
    QList<QJsonObject> m_permissions;
    QSet<qint64> m_active;
    OrderedIdSet m_selection;
    bool m_pickerStale = true;

    QWidget *m_content = nullptr;
    SecurityPermissionPicker *m_picker = nullptr;
    UnsavedEdits *m_edits = nullptr;
};

} // namespace korvath
