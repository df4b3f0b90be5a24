/*
 * Creates the inputs of a security list and turns what they hold into request data. The
 * constructor makes the fields for its section, and makePanel() later places the filters in a
 * folding panel. Filter texts are kept by key, with the dates in a map of their own, while the
 * level chips only mirror m_level. The page reads the result through searchText() with query(), or
 * through logQuery() for the log. Editing a field or choosing a level sends nothing;
 * applyRequested tells the page that the filters should be used.
 */
#include "system_admin/security_list_filters.h"

#include "admin_console/admin_date_field.h"
#include "admin_console/collapsible_section.h"
#include "core/kit/chip.h"
#include "core/kit/flow_layout.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/line_rewrite.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/text/account_form_values.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The switch covers the four sections without a default, so the empty label is reached only by a
// value outside the enum.
QString searchLabel(SecuritySection section)
{
    switch (section) {
    case SecuritySection::Users:
        return u"جست‌وجوی نام کاربری"_s;
    case SecuritySection::Roles:
        return u"جست‌وجوی نقش"_s;
    case SecuritySection::Sessions:
        return u"جست‌وجوی نام کاربری نشست"_s;
    case SecuritySection::Logs:
        return u"جست‌وجوی متن رویداد"_s;
    }
    return {};
}

} // namespace

// The position matters: chip i stands for entry i - 1, so a level added or moved here needs the
// same change in the chip labels of panelContent().
const QStringList &SecurityListFilters::logLevels()
{
    static const QStringList levels{u"Information"_s, u"Warning"_s, u"Error"_s, u"Fatal"_s, u"Debug"_s, u"Trace"_s};
    return levels;
}

// The fields are made without a parent and this class does not delete them, so whoever takes
// fields() has to give them an owner. Enter in the search field is not connected here, unlike
// Enter in the filters.
SecurityListFilters::SecurityListFilters(SecuritySection section, QObject *parent) : QObject(parent), m_section(section)
{
    m_search = new FormTextField(searchLabel(section));
    m_search->setTextDirection(Qt::RightToLeft);
    m_search->setMaxLength(200);
    m_fields.append(m_search);
    if (section == SecuritySection::Users) {
        addFilter(u"name"_s, u"نام"_s, false, false);
        addFilter(u"family"_s, u"نام خانوادگی"_s, false, false);
        addFilter(u"nationalCode"_s, u"کد ملی"_s, true, true);
        addFilter(u"mobile"_s, u"شماره موبایل"_s, true, true);
    } else if (section == SecuritySection::Logs) {
        addFilter(u"correlationId"_s, u"شناسه پیگیری"_s, false, true);
        addFilter(u"traceId"_s, u"شناسه ردگیری"_s, false, true);
        addFilter(u"userId"_s, u"شناسه کاربر"_s, true, true);
        addFilter(u"ipAddress"_s, u"آدرس IP"_s, false, true);
        addFilter(u"source"_s, u"منبع"_s, false, false);
        addFilter(u"category"_s, u"دسته"_s, false, false);
        // The dates go into m_dates, not m_filters, so query() does not find them and only
        // logQuery() passes them on.
        for (const auto &[key, label] : {std::pair{u"startDate"_s, u"از تاریخ"_s}, std::pair{u"endDate"_s, u"تا تاریخ"_s}}) {
            auto *date = new AdminDateField(label);
            m_dates.insert(key, date);
            m_fields.append(date);
        }
    }
}

SecurityListFilters::~SecurityListFilters() = default;

QList<QWidget *> SecurityListFilters::fields() const
{
    return m_fields;
}

void SecurityListFilters::addFilter(const QString &key, const QString &label, bool digits, bool ltr)
{
    auto *field = new FormTextField(label);
    field->setTextDirection(ltr ? Qt::LeftToRight : Qt::RightToLeft);
    // The hint speaks to input methods and does not by itself filter typed or pasted text; the
    // rewrite is attached to the line edit separately.
    if (digits) {
        field->setInputHints(Qt::ImhDigitsOnly);
        LineRewrite::attach(field->lineEdit(), LineRewrite::accountDigits());
    }
    field->setMaxLength(200);
    connect(field->lineEdit(), &QLineEdit::returnPressed, this, &SecurityListFilters::applyRequested);
    m_filters.insert(key, field);
    m_fields.append(field);
}

// To be called once. For the log, a second call would append seven more chips to m_levelChips, and
// setLevel() would then index past the six entries of logLevels(). Roles and sessions get null,
// which leaves m_panel null as well.
CollapsibleSection *SecurityListFilters::makePanel()
{
    if (m_section != SecuritySection::Users && m_section != SecuritySection::Logs)
        return nullptr;
    auto *title = new TextBlock(u"فیلترهای بیشتر"_s);
    title->setAccessibleName(title->text());
    title->setColor([](const Theme &theme) { return theme.colors.onPrimaryContainer; });
    m_panel = new CollapsibleSection(title, {panelContent()}, false);
    return m_panel;
}

QWidget *SecurityListFilters::panelContent()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Adding a field to the column makes content its parent, so from here on the fields live and
    // die with the panel's content.
    if (m_section == SecuritySection::Users) {
        for (const char *key : {"name", "family", "nationalCode", "mobile"})
            column->addWidget(m_filters.value(QLatin1String(key)));
    } else {
        auto *levels = new QWidget;
        auto *flow = new FlowLayout(levels, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        // Seven labels for six levels: the first one means no level at all, the rest follow the
        // order of logLevels().
        const QStringList labels{u"همه"_s, u"اطلاعات"_s, u"هشدار"_s, u"خطا"_s, u"بحرانی"_s, u"اشکال‌زدایی"_s, u"ردیابی"_s};
        for (qsizetype i = 0; i < labels.size(); ++i) {
            auto *chip = new Chip(labels.at(i));
            chip->setCheckable(true);
            // Chip 0 carries no value and chip 2 carries entry 1, "Warning".
            const std::optional<QString> value = i == 0 ? std::nullopt : std::optional(logLevels().at(i - 1));
            // A checkable button flips itself before clicked is emitted, so a click on the chosen
            // chip would uncheck it; setLevel() sets all the chips again and keeps it checked.
            connect(chip, &QAbstractButton::clicked, this, [this, value] { setLevel(value); });
            flow->addWidget(chip);
            m_levelChips.append(chip);
        }
        column->addWidget(levels);
        for (const char *key : {"correlationId", "traceId", "userId", "ipAddress", "source", "category"})
            column->addWidget(m_filters.value(QLatin1String(key)));
        column->addWidget(m_dates.value(u"startDate"_s));
        column->addWidget(m_dates.value(u"endDate"_s));
        // A level set before the chips existed is shown on them now.
        setLevel(m_level);
    }
    auto *apply = new FilledButton(u"اعمال فیلترها"_s);
    apply->setIconName(u"round/filter_list"_s);
    connect(apply, &QAbstractButton::clicked, this, &SecurityListFilters::applyRequested);
    column->addWidget(apply);
    return content;
}

// toggle() would open a closed panel, hence the test for an expanded one; a list without a panel
// is left alone.
void SecurityListFilters::fold()
{
    if (m_panel && m_panel->isExpanded())
        m_panel->toggle();
}

// Exactly one chip ends up checked for a level from logLevels(): "Error" checks chip 3, no level
// checks chip 0. A level outside the list is kept in m_level but leaves every chip unchecked.
void SecurityListFilters::setLevel(std::optional<QString> level)
{
    m_level = std::move(level);
    for (qsizetype i = 0; i < m_levelChips.size(); ++i)
        m_levelChips.at(i)->setChecked(i == 0 ? !m_level : m_level == logLevels().at(i - 1));
}

QString SecurityListFilters::searchText() const
{
    return m_search->text().trimmed();
}

// A key without a text filter is treated like an empty one and left out, so the caller may not
// rely on one item per key.
QueryItems SecurityListFilters::query(const QStringList &keys) const
{
    QueryItems items;
    for (const QString &key : keys) {
        const QString text = m_filters.contains(key) ? m_filters.value(key)->text().trimmed() : QString();
        if (!text.isEmpty())
            items.append({key, text});
    }
    return items;
}

SecurityLogQuery SecurityListFilters::logQuery(int pageIndex) const
{
    SecurityLogQuery query;
    query.pageIndex = pageIndex;
    query.message = searchText();
    query.level = m_level;
    // Unlike in query(), the texts go in untrimmed and the empty ones are included; only the
    // message has been trimmed by searchText().
    for (auto field = m_filters.cbegin(); field != m_filters.cend(); ++field)
        query.filters.insert(field.key(), field.value()->text());
    for (auto field = m_dates.cbegin(); field != m_dates.cend(); ++field)
        query.filters.insert(field.key(), field.value()->text());
    return query;
}

} // namespace korvath
