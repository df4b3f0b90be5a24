#pragma once

#include "admin_console/content_resource.h"
#include "admin_console/content_value.h"
#include "admin_console/console_page.h"

#include <QCoroTask>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class AdminFact;
class ContentFields;
class UnsavedEdits;

// Adds a record of a content resource or edits one: the resource's form over the loaded
// record, checked date order, and one save (Create or Update) through mutate. A locked record
// ("canEdit" false) is shown but can be neither edited nor saved.
class ContentEditPage : public ConsolePage
{
    Q_OBJECT

public:
    ContentEditPage(PortalClient *client, const ContentResource &resource, std::optional<qint64> id, QWidget *parent = nullptr);

    qint64 permission() const override;
    std::optional<qint64> recordId() const { return m_id; }
    ValueMap values() const { return m_values; }

    void load() override;
    QCoro::Task<> save();
    // Whether the values are those of the page's record (always for a new one).
    bool holdsRecord() const;
    bool locked() const;

    ContentFields *form() const { return m_form; }
    QAbstractButton *saveButton() const { return m_save; }
    QAbstractButton *cancelButton() const { return m_cancel; }
    AdminFact *lockFact() const { return m_lock; }

    static QString dateOrderText(); // "زمان پایان باید پس از آغاز باشد."

protected:
    QWidget *createBody() override;
    void refreshBody() override;

private:
    ContentResource m_resource;
    std::optional<qint64> m_id;
    ValueMap m_values;

    QVBoxLayout *m_column = nullptr;
    ContentFields *m_form = nullptr;
    AdminFact *m_lock = nullptr;
    UnsavedEdits *m_edits = nullptr;
    QAbstractButton *m_save = nullptr;
    QAbstractButton *m_cancel = nullptr;
};

} // namespace korvath
