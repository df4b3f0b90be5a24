#pragma once

#include "core/net/portal_client.h"
#include "system_admin/security_rows.h"
#include "system_admin/security_section.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <optional>

class QWidget;

namespace korvath {

class Chip;
class FormTextField;
class CollapsibleSection;
class AdminDateField;

// What a security list is asked for: the search text and, for the accounts and the system
// log, the filters folded under "فیلترهای بیشتر" (texts, dates and the log level). The fields
// are made with it, before the page's body that places them.
class SecurityListFilters : public QObject
{
    Q_OBJECT

public:
    explicit SecurityListFilters(SecuritySection section, QObject *parent = nullptr);
    ~SecurityListFilters() override;

    // The log levels of the chips after "همه", in order.
    static const QStringList &logLevels();

    // Every field, for the page to hand to its body: the search field, then the filters.
    QList<QWidget *> fields() const;
    FormTextField *searchField() const { return m_search; }
    // A filter input by key ("name" … "category"; the dates are dateField()).
    FormTextField *filterField(const QString &key) const { return m_filters.value(key); }
    AdminDateField *dateField(const QString &key) const { return m_dates.value(key); }

    // Makes the folding panel of the filters, closed, with its "اعمال فیلترها"; none for a
    // list without filters.
    CollapsibleSection *makePanel();
    CollapsibleSection *panel() const { return m_panel; }
    // Folds the panel if it is open; its texts and the level stay.
    void fold();

    QList<Chip *> levelChips() const { return m_levelChips; }
    std::optional<QString> level() const { return m_level; }
    // Chooses a log level chip (none is "همه").
    void setLevel(std::optional<QString> level);

    // The trimmed search text.
    QString searchText() const;
    // The trimmed texts of the filters named, in that order, leaving out the empty ones.
    QueryItems query(const QStringList &keys) const;
    // The system log's filters as typed, for its request body.
    SecurityLogQuery logQuery(int pageIndex) const;

Q_SIGNALS:
    // Enter in a filter, or "اعمال فیلترها".
    void applyRequested();

private:
    void addFilter(const QString &key, const QString &label, bool digits, bool ltr);
    QWidget *panelContent();

    SecuritySection m_section;
    std::optional<QString> m_level;
    FormTextField *m_search = nullptr;
    QList<QWidget *> m_fields;
    QHash<QString, FormTextField *> m_filters;
    QHash<QString, AdminDateField *> m_dates;
    CollapsibleSection *m_panel = nullptr;
    QList<Chip *> m_levelChips;
};

} // namespace korvath
