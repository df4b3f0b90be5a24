#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "core/net/endpoint.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>

namespace korvath {

// The record kinds of the corporate area: the registers, the documents' owners, the lookup
// and the member pages number their records this way.
enum class CorporateRecordKind : int {
    BoardTerms = 1,
    Appointments = 2,
    Elections = 3,
    Meetings = 4,
    Resolutions = 5,
    Accounts = 8,
    FinanceEntries = 9,
    Payments = 10,
    Projects = 11,
    Engagements = 12,
    Budgets = 13,
    PeriodReports = 15,
    MediaPerformance = 16,
    Assets = 18,
};

// Kinds 8 to 13 go through the finance operations; every other kind through the governance
// ones.
bool isFinanceRecordKind(int kind);

// The state of a register record.
enum class CorporateRecordState : int {
    Draft = 1,
    Confirmed = 2,
    Published = 3,
    Archived = 4,
};

// The label of a state value: "پیش‌نویس", "تأیید شده", "منتشر شده", "بایگانی"; "نامشخص" for any
// other value or none.
QString corporateRecordStateLabel(const QJsonValue &state);
// The same states as private documents and fixed reports write them: "پیش‌نویس", "تأییدشده",
// "منتشرشده", "بایگانی"; "نامشخص" for any other value or none.
QString corporatePaperStateLabel(const QJsonValue &state);
// The state of a record's value; none for anything but the whole numbers 1 to 4.
std::optional<CorporateRecordState> corporateRecordState(const QJsonValue &state);

// One register of the back office: where the console opens it, what it is called, the
// server operations behind it, its record kind, the permissions it asks for and its form. A
// constant of the tables in admin_governance.
struct GovernanceSection
{
    QString route;       // "/panel/corporate/<segment>"
    QString title;       // of its list and editor pages
    QString key;         // the save's action token is key + ".save"
    Endpoint list;       // a page of its records
    Endpoint save;       // a draft's save
    int kind = 0;        // a CorporateRecordKind
    qint64 viewPermission = 0;
    qint64 savePermission = 0;
    qint64 confirmPermission = 0;
    // The form; empty for the registers with a builder.
    QList<ContentField> fields;
    // Builds the form from the values being edited (finance entries, payments, budgets).
    std::function<QList<ContentField>(const ValueMap &values)> fieldsBuilder;

    // The form for the current values: the builder's, unless there is none or it gives
    // nothing; then the static fields.
    QList<ContentField> fieldsFor(const ValueMap &values) const;
    bool isFinance() const { return isFinanceRecordKind(kind); }
    QString saveChallenge() const { return key + QStringLiteral(".save"); }
};

// The four fields of a record's disclosure: "published", "showName", "showAmount",
// "publicSummary".
QList<ContentField> disclosureFields();
// The field "disclosure" every register carries: an object of the disclosure fields.
ContentField disclosureField();

// The caption of a register record: its data's "title", else its data's
// "personNameAtAppointment", else the register's title; written as text, its digits Persian
// unless it is code (shownDigits).
QString corporateRecordCaption(const QJsonObject &record, const QString &registerTitle);

// One label and value of a record's summary.
struct CorporateFact
{
    QString label;
    QString value;
};

// The summary of a record's data, in order and only for keys present with a value: the
// amounts ("amount", "openingBalance", "monthlyGross", "plannedAmount") as grouped Persian
// digits and " ریال", then the dates ("openedOn", "recognizedOn", "paidOn") as Solar dates,
// each labelled "تاریخ".
QList<CorporateFact> corporateSummaryFacts(const QJsonObject &data);

} // namespace korvath
