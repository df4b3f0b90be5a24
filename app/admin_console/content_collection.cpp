/*
 * Edits a list of structured items inside a larger form: one card per item, with buttons to edit,
 * move up or remove it, and an add button below. The item list is the single source, and the cards
 * hold nothing of their own. A change to the list or to the enabled state ends in rebuild(), which
 * draws the cards anew. Adding and editing go through a separate form page, awaited in a
 * coroutine, whose accepted answer is put into the list. Checking is a separate step: validate()
 * reports the first problem in a line under the add button.
 */
#include "admin_console/content_collection.h"

#include "admin_console/collection_form.h"
#include "admin_console/content_input.h"
#include "admin_console/page_closing.h"
#include "admin_console/reply_values.h"
#include "admin_console/section_heading.h"
#include "core/kit/card_surface.h"
#include "core/kit/field_message.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/layout_emptying.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/text/persian_format.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

ContentCollection::ContentCollection(PortalClient *client, ContentField field, ValueList items, bool enabled, QWidget *parent)
    : QWidget(parent), m_client(client), m_field(std::move(field)), m_items(std::move(items)), m_enabled(enabled),
      m_cards(new QVBoxLayout)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SectionHeading(m_field.label));
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(0);
    column->addLayout(m_cards);
    auto *add = new TonalButton(u"افزودن "_s + m_field.label);
    add->setIconName(u"round/add"_s);
    m_add = add;
    connect(add, &QAbstractButton::clicked, this, [this] { edit(std::nullopt); });
    column->addWidget(add);
    m_errorBlock = fieldMessageLine();
    column->addWidget(m_errorBlock);
    // Comes last because it sets the enabled state of m_add, which must exist by then.
    rebuild();
}

// The first key in this order with a non-null value gives the caption, so an item with both
// "title" and "name" shows its title. An item that is no map, or has none of these keys, is named
// by its place counted from one: position 0 gives number 1.
QString ContentCollection::cardTitle(const ContentValue &item, qsizetype position)
{
    if (const std::optional<ValueMap> map = item.map()) {
        for (const char *key : {"_label", "nameAtElection", "nameAtMeeting", "title", "name", "key", "label", "questionText",
                                "optionText"}) {
            const ContentValue caption = map->value(QLatin1String(key));
            if (!caption.isNull())
                return replyValueText(caption.toJson());
        }
    }
    return u"بخش "_s + persianNumber(qint64(position + 1));
}

void ContentCollection::setFormEnabled(bool enabled)
{
    // An unchanged state keeps the present cards and their buttons.
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    rebuild();
}

void ContentCollection::rebuild()
{
    // The button lists are cleared along with the cards, so that index i in each of them again
    // belongs to item i.
    emptyLayout(m_cards);
    m_titles.clear();
    m_editButtons.clear();
    m_upButtons.clear();
    m_removeButtons.clear();
    for (qsizetype position = 0; position < m_items.size(); ++position) {
        auto *surface = new CardSurface;
        auto *title = new TextBlock(cardTitle(m_items.at(position), position));
        TextStyle style = currentTheme().titleSmall;
        style.weight = QFont::DemiBold;
        title->setTextStyle(style);
        surface->column()->addWidget(title);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *editButton = new TonalButton(u"ویرایش"_s);
        editButton->setIconName(u"round/edit"_s);
        editButton->setEnabled(m_enabled);
        // The captured position stays right only because each move, removal or replacement
        // rebuilds the cards. A new way to change the list must call rebuild() too, or the buttons
        // would act on the wrong item.
        connect(editButton, &QAbstractButton::clicked, this, [this, position] { edit(position); });
        auto *up = new IconButton(u"round/arrow_upward"_s, u"بالاتر"_s);
        up->setEnabled(m_enabled && position > 0);
        connect(up, &QAbstractButton::clicked, this, [this, position] { moveUp(position); });
        auto *removeButton = new IconButton(u"round/delete"_s, u"حذف"_s);
        removeButton->setEnabled(m_enabled);
        connect(removeButton, &QAbstractButton::clicked, this, [this, position] { remove(position); });
        row->addWidget(editButton, 1);
        row->addWidget(up);
        row->addWidget(removeButton);
        surface->column()->addLayout(row);
        m_cards->addWidget(surface);
        m_titles.append(title);
        m_editButtons.append(editButton);
        m_upButtons.append(up);
        m_removeButtons.append(removeButton);
    }
    // With maxItems 3, the third item disables adding, and removing one enables it again at the
    // next rebuild.
    m_add->setEnabled(m_enabled && m_items.size() < m_field.maxItems);
}

// Swaps the item with the one before it: position 2 of A, B, C gives A, C, B. The first item has
// nothing above it and stays.
void ContentCollection::moveUp(qsizetype position)
{
    if (!m_enabled || position <= 0 || position >= m_items.size())
        return;
    m_items.swapItems(position, position - 1);
    rebuild();
}

void ContentCollection::remove(qsizetype position)
{
    if (!m_enabled || position < 0 || position >= m_items.size())
        return;
    m_items.removeAt(position);
    rebuild();
}

// An empty required list is refused first; otherwise the items are checked in order and the loop
// stops at the first refusal, whose message is prefixed with that card's title. Items that are no
// map are passed over. The message stays until the next call, as rebuild() leaves it alone.
bool ContentCollection::validate()
{
    m_error = m_field.required && m_items.isEmpty() ? content_texts::atLeastOneItem() : QString();
    for (qsizetype position = 0; m_error.isEmpty() && m_field.itemCheck && position < m_items.size(); ++position) {
        const std::optional<ValueMap> item = m_items.at(position).map();
        if (const std::optional<ContentRefusal> refused = item ? m_field.itemCheck(*item) : std::nullopt)
            m_error = cardTitle(m_items.at(position), position) + u": "_s + refused->message;
    }
    m_errorBlock->setText(m_error);
    m_errorBlock->setVisible(!m_error.isEmpty());
    return m_error.isEmpty();
}

// Without a position it adds an item, starting from empty values; with one it edits that item.
QCoro::Task<> ContentCollection::edit(std::optional<qsizetype> position)
{
    if (!m_enabled)
        co_return;
    if (position && (*position < 0 || *position >= m_items.size()))
        co_return;
    // A copy of the item: nothing the form changes reaches the list before it is accepted.
    ValueMap values;
    if (position) {
        if (const std::optional<ValueMap> item = m_items.at(*position).map())
            values = item->deepCopy();
    }
    // The list the answer goes into, taken now: it stays the same list while the form is open.
    const ValueList items = m_items;
    auto *form = new CollectionForm(m_client, m_field.label, m_field.fields, values, m_field.itemCheck);
    // Taken before the wait, so the result is read through this handle and not through the form
    // once its page has closed.
    const auto answer = form->answer();
    QPointer<ContentCollection> self(this);
    co_await pushAndWait(this, form, u"/panel/collection-item"_s);
    // The wait may outlive this widget, so self is tested before any member is touched. The answer
    // is also dropped when the form gave none, when editing was disabled meanwhile, or when
    // m_items is no longer the list the form was opened for, where the position could mean another
    // item.
    if (!self || !*answer || !m_enabled || !items.sameAs(m_items))
        co_return;
    if (position && *position < m_items.size())
        m_items.replace(*position, ContentValue(**answer));
    else if (!position)
        m_items.append(ContentValue(**answer));
    rebuild();
}

} // namespace korvath
