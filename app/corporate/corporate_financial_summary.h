#pragma once

#include "corporate/corporate_resource.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace korvath {

// One card of a financial summary as it is shown: a heading, its facts and, for a breakdown
// table, its rows (a bold title and the row's amounts). `empty` marks a table without rows.
struct FinancialSummaryRow
{
    QString title;
    QList<CorporateFact> facts;
};

struct FinancialSummaryCard
{
    QString heading;
    QList<CorporateFact> facts;
    QList<FinancialSummaryRow> rows;
    bool empty = false;
};

// The cards of one computed summary: the totals card, then the monthly trend, the categories,
// payroll and projects tables. Reads any object: a missing total is "داده‌ای ثبت نشده", a
// missing count "—", a breakdown that is no list shows as empty and a row that is no object
// is left out.
QList<FinancialSummaryCard> financialSummaryCards(const QJsonObject &summary);

// The title of a breakdown row: its "name", else its "month", else its kind and category
// labels ("هزینه · بازاریابی"; "سایر" for a category its kind does not hold); digits Persian
// unless the text is code.
QString financialRowTitle(const QJsonObject &row);

} // namespace korvath
