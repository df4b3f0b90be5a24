#pragma once

#include "admin_console/content_value.h"
#include "corporate/corporate_mutation.h"
#include "corporate/corporate_resource.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class ContentFields;
class CardSurface;

// One record of a register with its form: a new draft, or a record opened from the list. A
// save sends the draft; an edit of a confirmed or published record returns it to draft on
// the server. The elections register imports its candidates from a survey.
class GovernanceEditor : public CorporateMutation
{
    Q_OBJECT

public:
    GovernanceEditor(PortalClient *client, GovernanceSection section, std::optional<QJsonObject> record,
                     QWidget *parent = nullptr);

    qint64 permission() const override { return m_section.viewPermission; }
    const GovernanceSection &section() const { return m_section; }

    // The record as edited: its "data" is the map the form edits.
    QJsonObject row() const;
    QJsonValue id() const { return m_id; }
    // The value map the form edits.
    ValueMap values() const { return m_data; }
    int formVersion() const { return m_formVersion; }
    bool isEditable();

    QCoro::Task<> save() { co_await submitWrite(); }
    QCoro::Task<> importSource();

    ContentFields *form() const { return m_form; }
    CardSurface *summary() const { return m_summary; }
    QAbstractButton *importButton() const { return m_import; }
    QAbstractButton *saveButton() const { return footerMainButton(); }
    QAbstractButton *backButton() const { return footerBackButton(); }

    static QString startFailureText();   // "ذخیره آغاز نشد؛ دوباره تلاش کنید."
    static QString importedText();       // "نامزدها دریافت شدند. …"
    static QString importFailureText();  // "منبع انتخابات دریافت نشد."
    static QString candidatesHeldText(); // "ابتدا نامزدهای فعلی را بررسی و حذف کنید."

protected:
    QWidget *createBody() override;
    void refreshBody() override;
    bool maySubmit() override;
    QCoro::Task<std::optional<CorporateWrite>> prepareWrite() override;

private:
    int state() const;
    void buildForm(bool keepBaseline);
    void fillSummary();
    // The payload's data; none (with the error shown, also at the field the check concerns)
    // when a check refuses it.
    std::optional<OrderedJson> payloadData();
    OrderedJson saveBody(const OrderedJson &data, const QString &token) const;

    GovernanceSection m_section;
    std::optional<QJsonObject> m_given;
    QJsonValue m_id;
    QJsonValue m_version;
    QJsonValue m_state;
    // A record whose "data" is not an object is shown, never saved over.
    bool m_dataReadable = true;
    ValueMap m_data;
    // A new version for every new set of fields or replaced data; the form shown is made anew
    // when it was built from an older one.
    int m_formVersion = 0;
    int m_builtVersion = -1;

    QVBoxLayout *m_column = nullptr;
    CardSurface *m_summary = nullptr;
    QAbstractButton *m_import = nullptr;
    ContentFields *m_form = nullptr;
};

} // namespace korvath
