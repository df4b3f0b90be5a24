#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"

#include <QList>

namespace korvath {

// The forms of the three finance registers whose fields follow the values being edited. Each
// reads only "kind" and "category" of the map (a missing or unreadable "kind" counts as 1)
// and never changes it.

// Finance entries: always ten fields; the counterparty "shareholderId" is required unless the
// entry is an expense (kind 2) outside the category 10 (salaries and fees).
QList<ContentField> financeEntryFields(const ValueMap &values);
// Payments: a receipt (1) names a confirmed incoming entry and the receiving account, a
// payment (2) a confirmed outgoing entry and the paying account, an internal transfer (3)
// both accounts and no entry.
QList<ContentField> paymentFields(const ValueMap &values);
// Budgets: always nine fields, the categories of the budget kind (income or expense).
QList<ContentField> budgetFields(const ValueMap &values);

// The "category" choice of the entry kind in the map (1 when absent); a kind without
// categories of its own offers those of income. Its default stays 1 whatever the kind, so an
// expense budget selects no category until the user picks one.
ContentField governanceCategoryField(const ValueMap &values);

} // namespace korvath
