/*
 * Lets a form choose categories or hashtags through a card of chips and a sheet of options. Three
 * pieces share the work: an id set that signals its changes, the option list that edits such a
 * set, and the card that shows the form's own set. Opening the sheet copies the ids and the known
 * names; marking rows touches those copies alone, and a confirmation writes them back. Writing
 * back emits changed, which redraws the chips, so names have to be stored before ids.
 */
#include "editorial/editorial_lookup.h"

#include "admin_console/admin_sheet.h"
#include "admin_console/list_pager.h"
#include "admin_console/list_reply.h"
#include "admin_console/lookup_sheet.h"
#include "core/kit/card_button.h"
#include "core/kit/chip.h"
#include "core/kit/data_section.h"
#include "core/kit/flow_layout.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/layout_emptying.h"
#include "core/kit/request_state.h"
#include "core/kit/selection_option.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/json_values.h"
#include "editorial/editorial_endpoints.h"
#include "editorial/editorial_rows.h"
#include "editorial/search_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// A sheet's working names, kept with the sheet.
class LookupNames : public QObject
{
public:
    using QObject::QObject;
    // LookupOptions receives the address of this hash, so the object holding it has to live as
    // long as the option list; both hang under the sheet's body.
    QHash<qint64, QString> names;
};

// The parameters are taken by value because the coroutine outlives the call that starts it. A
// client that is already gone becomes an ordinary load failure. Category mode fetches everything
// at once and leaves the search and the page index unused.
QCoro::Task<QJsonValue> loadLookupOptions(QPointer<PortalClient> client, bool categoryMode, QString search, int pageIndex)
{
    if (!client)
        throw PortalFailure(RequestState::generalFailureText());
    if (categoryMode) {
        const QList<SiteCategory> tree = co_await client->categories();
        co_return QJsonValue(flattenedCategories(tree));
    }
    // The page index goes out counted from zero, unlike the pager's page numbers, which start at
    // one.
    const QueryItems query{{u"title"_s, search}, {u"pageCount"_s, u"20"_s}, {u"pageIndex"_s, QString::number(pageIndex)}};
    co_return co_await client->read(editorial::endpoints::hashtagChoices, query);
}

} // namespace

IdSelection::IdSelection(QList<qint64> ids, QObject *parent) : QObject(parent)
{
    setIds(ids);
}

// New ids go to the end, so the order is the order of choosing. Adding an id that is already there
// changes nothing and emits nothing, which spares listeners a redraw.
void IdSelection::add(qint64 id)
{
    if (m_ids.contains(id))
        return;
    m_ids.append(id);
    Q_EMIT changed();
}

void IdSelection::remove(qint64 id)
{
    if (m_ids.removeAll(id) > 0)
        Q_EMIT changed();
}

// Keeps the first occurrence of each id: {5, 3, 5} is stored as {5, 3}. The comparison minds
// order, so {3, 5} in place of {5, 3} counts as a change and is signalled, while an equal list
// stays silent.
void IdSelection::setIds(const QList<qint64> &ids)
{
    QList<qint64> unique;
    for (qint64 id : ids) {
        if (!unique.contains(id))
            unique.append(id);
    }
    if (unique == m_ids)
        return;
    m_ids = unique;
    Q_EMIT changed();
}

// The id set and the name hash are borrowed as plain pointers and are used for as long as rows can
// be marked, so the caller has to keep both alive. The search row exists in hashtag mode alone.
LookupOptions::LookupOptions(PortalClient *client, IdSelection *workingIds, bool enabled, bool categoryMode,
                             QHash<qint64, QString> *workingNames, QWidget *parent)
    : QWidget(parent), m_client(client), m_working(workingIds), m_enabled(enabled), m_categoryMode(categoryMode),
      m_names(workingNames)
{
    setObjectName(u"lookup-options"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (!categoryMode) {
        auto *search = new SearchRow(u"جستجوی هشتگ"_s, u"جستجو"_s);
        connect(search, &SearchRow::submitted, this, &LookupOptions::submitSearch);
        column->addWidget(search);
    }
    // The section's callbacks hold the widget weakly. With the widget gone, the loader passes a
    // null client, which ends in a load failure, and the builder returns an empty widget instead
    // of null.
    QPointer<LookupOptions> self(this);
    m_section = new DataSection(DataSection::Options<QJsonValue>{
        .loader = [self] {
            // The search and page are read when the load starts, not when the section is made, so
            // a later load uses the current values. The key has to list the same values, or a
            // change to one of them would go unnoticed.
            return loadLookupOptions(self ? self->m_client : nullptr, self && self->m_categoryMode,
                                     self ? self->m_search : QString(), self ? self->m_pageIndex : 0);
        },
        .builder = [self](const QJsonValue &reply) -> QWidget * { return self ? self->build(reply) : new QWidget; },
        .key = QVariantList{m_search, m_pageIndex},
    });
    column->addWidget(m_section);
    column->addStretch(1);
}

// A new search starts at the first page, since the old index could lie past the end of a shorter
// result.
void LookupOptions::submitSearch(const QString &text)
{
    m_search = text.trimmed();
    m_pageIndex = 0;
    reload();
}

// A negative index is raised to 0; there is no upper bound here.
void LookupOptions::setPageIndex(int index)
{
    m_pageIndex = qMax(0, index);
    reload();
}

void LookupOptions::reload()
{
    m_section->setKey(QVariantList{m_search, m_pageIndex});
}

// Makes a fresh list for each reply, with marks taken from the working ids. That is how choices
// made on one page are still marked after paging away and back.
QWidget *LookupOptions::build(const QJsonValue &reply)
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    int shown = 0;
    QPointer<LookupOptions> self(this);
    for (const QJsonObject &row : editorialRows(reply)) {
        const std::optional<qint64> id = jsonWholeNumber(row.value(u"id"_s));
        // A row without a whole-number id could not be selected, so it is left out and not
        // counted. If this drops every row, the "nothing found" text appears.
        if (!id)
            continue;
        const QString title = jsonTextForm(row.value(u"title"_s));
        auto *option = new SelectionOption(title, m_working->contains(*id), {});
        // While disabled, no handler is attached, so the rows show their marks but cannot alter
        // the working ids.
        if (m_enabled) {
            QPointer<SelectionOption> guard(option);
            const qint64 key = *id;
            // Unmarking removes the id but leaves its name in the hash, which does no harm because
            // names are looked up by chosen id. The row itself is tested separately, after the id
            // set has signalled its change.
            option->setOnChanged([self, guard, key, title](bool marked) {
                if (!self)
                    return;
                if (marked) {
                    self->m_working->add(key);
                    self->m_names->insert(key, title);
                } else {
                    self->m_working->remove(key);
                }
                if (guard)
                    guard->setSelected(marked);
            });
        }
        column->addWidget(option);
        ++shown;
    }
    if (shown == 0) {
        auto *none = new TextBlock(u"موردی پیدا نشد."_s);
        none->setTextStyle(currentTheme().bodyMedium);
        none->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
        column->addWidget(none);
    }
    if (reply.isObject()) {
        // The reply counts pages, not rows: a list of one-row pages. No count reads as none.
        const qint64 pages = listCount(reply.toObject().value(u"totalPages"_s)).value_or(0);
        auto *pager = new ListPager(PagerLook::ends());
        // With a page size of 1 the page count serves as the row count. For index 2 and totalPages
        // 7 the pager gets page 3 of 7, and a request for page 4 comes back as index 3.
        pager->showPage(m_pageIndex + 1, 1, pages);
        connect(pager, &ListPager::pageRequested, this, [self](int page) {
            if (self)
                self->setPageIndex(page - 1);
        });
        column->addWidget(pager);
    }
    return list;
}

const QString &EditorialLookup::chosenWithoutName()
{
    static const QString text = u"انتخاب‌شده"_s;
    return text;
}

// The initial rows supply names only; which chips appear depends on the ids in the selection. A
// null selection is accepted: the card then shows its hint and opens no sheet.
EditorialLookup::EditorialLookup(PortalClient *client, const QString &label, IdSelection *selected, bool enabled,
                                 bool categoryMode, const QJsonArray &initialRows, QWidget *parent)
    : QWidget(parent), m_client(client), m_label(label), m_selected(selected), m_enabled(enabled),
      m_categoryMode(categoryMode), m_card(new CardButton), m_chips(new QWidget)
{
    setObjectName(categoryMode ? u"category-lookup"_s : u"hashtag-lookup"_s);
    for (const QJsonValue &value : initialRows) {
        if (!value.isObject())
            continue;
        const QJsonObject row = value.toObject();
        const std::optional<qint64> id = jsonWholeNumber(row.value(u"id"_s));
        const QString title = jsonTextForm(row.value(u"title"_s));
        // A row without a name leaves its chip the stand-in text.
        if (id && !title.trimmed().isEmpty())
            m_names.insert(*id, title);
    }
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);
    m_card->setAccessibleName(label);
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    auto *icon = new IconView(categoryMode ? u"round/folder"_s : u"round/tag"_s, 22,
                              [](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    // The card's children let mouse events through, so a click on the icon or the label reaches
    // the card button beneath.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    head->addWidget(icon);
    auto *title = new TextBlock(label);
    TextStyle titleStyle = currentTheme().titleSmall;
    titleStyle.weight = QFont::Bold;
    title->setTextStyle(titleStyle);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    head->addWidget(title, 1);
    auto *add = new IconView(u"round/add"_s, 22, [](const Theme &theme) { return theme.colors.primary; });
    add->setAttribute(Qt::WA_TransparentForMouseEvents);
    head->addWidget(add);
    column->addLayout(head);
    new FlowLayout(m_chips, 6, 6);
    column->addWidget(m_chips);
    QPointer<EditorialLookup> self(this);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_card, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->choose();
    });
    if (selected)
        connect(selected, &IdSelection::changed, this, &EditorialLookup::render);
    render();
}

// Chips get their delete control when they are built, so a change of this flag needs a full
// render.
void EditorialLookup::setEnabledChoice(bool enabled)
{
    m_enabled = enabled;
    render();
}

// The hint shown for an empty selection has another object name, so it is not reported as a chip.
QStringList EditorialLookup::chipTexts() const
{
    // From the layout: chips replaced by a render are only deleted later.
    QStringList texts;
    QLayout *flow = m_chips->layout();
    for (int i = 0; i < flow->count(); ++i) {
        QWidget *chip = flow->itemAt(i)->widget();
        if (chip && chip->objectName() == u"lookup-chip"_s)
            texts.append(chip->accessibleName());
    }
    return texts;
}

// Rebuilds the chip area from the selection each time instead of patching it. It runs on each
// change of the ids, on an enabled change and after a confirmed sheet.
void EditorialLookup::render()
{
    m_card->setEnabled(m_enabled);
    QLayout *flow = m_chips->layout();
    emptyLayout(flow);
    const QList<qint64> ids = m_selected ? m_selected->ids() : QList<qint64>{};
    if (ids.isEmpty()) {
        auto *hint = new TextBlock(u"برای انتخاب "_s + m_label + u" لمس کنید"_s, m_chips);
        hint->setObjectName(u"lookup-hint"_s);
        hint->setTextStyle(currentTheme().bodySmall);
        hint->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
        hint->setAttribute(Qt::WA_TransparentForMouseEvents);
        flow->addWidget(hint);
        return;
    }
    QPointer<EditorialLookup> self(this);
    for (qint64 id : ids) {
        const QString text = m_names.contains(id) ? m_names.value(id) : chosenWithoutName();
        std::function<void()> onDelete;
        if (m_enabled) {
            // Removing the id emits changed, which renders and replaces the very chip whose
            // handler is running; this is why old chips must not be deleted on the spot. The state
            // is tested again at the click, as it may differ from when the chip was built.
            onDelete = [self, id] {
                if (self && self->m_enabled && self->m_selected)
                    self->m_selected->remove(id);
            };
        }
        auto *chip = Chip::chosenItem(text, onDelete, m_chips);
        chip->setObjectName(u"lookup-chip"_s);
        chip->setAccessibleName(text);
        flow->addWidget(chip);
    }
}

// Shows the options over copies and waits for the sheet to close. Closing it without confirming
// drops the copies with the sheet, and the form's selection stays as it was.
QCoro::Task<> EditorialLookup::choose()
{
    if (!m_enabled || !m_selected)
        co_return;
    // The sheet works on a copy that lives with it; only a confirmation makes it the selection.
    auto *body = new QWidget;
    auto *working = new IdSelection(m_selected->ids(), body);
    auto *names = new LookupNames(body);
    names->names = m_names;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 0, 16, 8);
    column->addWidget(new LookupOptions(m_client, working, m_enabled, m_categoryMode, &names->names), 1);
    auto *confirm = new FilledButton(u"تأیید انتخاب‌ها"_s);
    column->addWidget(confirm);
    auto *sheet = new AdminSheet(u"انتخاب "_s + m_label, body, 0.85);
    connect(confirm, &QAbstractButton::clicked, sheet, [sheet] { sheet->done(1); });
    QPointer<EditorialLookup> self(this);
    // The working copy goes with the sheet: a sheet taken down under the wait leaves nothing to take.
    QPointer<IdSelection> held(working);
    // The form, the selection or the sheet can disappear during this wait, and the picker can be
    // disabled. All of that is tested before any pointer from above is used again.
    const int answer = co_await showAdminSheet(this, sheet);
    if (!held || !self || answer != 1 || !m_enabled || !m_selected)
        co_return;
    m_names = names->names;
    m_selected->setIds(working->ids());
    // Needed when the ids come back unchanged: setIds is then silent, yet a name may have been
    // learnt in the sheet.
    render();
}

EditorialHashtagLookup::EditorialHashtagLookup(PortalClient *client, IdSelection *selected, bool enabled,
                                               const QJsonArray &initialRows, QWidget *parent)
    : EditorialLookup(client, u"هشتگ‌ها"_s, selected, enabled, false, initialRows, parent)
{
}

} // namespace korvath
