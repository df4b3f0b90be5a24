/*
 * Edits one item of a collection in memory and hands the result to whoever opened the page. The
 * constructor calls start(), which builds the body through createBody() if the page is allowed;
 * the unsaved-edits snapshot, the item rule and the payload all read m_values. submit() checks the
 * input, assembles a new map and stores it in the shared m_answer before closing, while cancel()
 * leaves without storing anything.
 */
#include "admin_console/collection_form.h"

#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/editor_footer.h"
#include "admin_console/page_closing.h"
#include "core/kit/focus.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/account_binding.h"
#include "core/net/portal_client.h"

#include <QJsonDocument>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

CollectionForm::CollectionForm(PortalClient *client, const QString &title, QList<ContentField> fields, ValueMap values,
                               std::function<std::optional<ContentRefusal>(const ValueMap &)> itemCheck, QWidget *parent)
    : ConsolePage(client, title, parent), m_fields(std::move(fields)), m_values(std::move(values)),
      m_itemCheck(std::move(itemCheck)), m_answer(std::make_shared<std::optional<ValueMap>>())
{
    // Has to run here, not in the base constructor, where allowed() and createBody() would not yet
    // resolve to this class's overrides.
    start();
    // Taken once the form has filled in its defaults.
    m_edits = new UnsavedEdits(this, [this]() -> QByteArray {
        // There is no form while the page has been denied from the start; the snapshot is then
        // empty.
        return m_form ? QJsonDocument(m_values.toJson()).toJson(QJsonDocument::Compact) : QByteArray();
    });
}

bool CollectionForm::allowed()
{
    return api() && api()->canAdmin() && accountBinding().holds();
}

QWidget *CollectionForm::createBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_form = new ContentFields(api(), m_fields, m_values, true, [this] {
        // start() builds the body before m_edits is made, so a change reported during that build
        // finds it null.
        if (m_edits)
            m_edits->check();
    });
    column->addWidget(m_form);
    EditorFooter *footer = makeFooter(u"ثبت در فرم"_s, QString(), EditorFooter::cancelText());
    m_submit = footer->mainButton();
    m_cancel = footer->backButton();
    connect(footer, &EditorFooter::mainClicked, this, &CollectionForm::submit);
    column->addWidget(footer);
    return body;
}

void CollectionForm::submit()
{
    // The session may have changed since the form was built, so permission is asked again at the
    // press.
    if (!m_form || !allowed())
        return;
    if (!m_form->validate()) {
        showRefusal();
        refuseAt(m_form->firstInvalid());
        return;
    }
    // Reached only when the fields have passed; an empty itemCheck refuses nothing. Either refusal
    // returns with m_answer untouched.
    if (const std::optional<ContentRefusal> refused = m_itemCheck ? m_itemCheck(m_values) : std::nullopt) {
        showRefusal();
        refuseAt(m_form->refuse(refused->key, refused->message));
        return;
    }
    // The id is carried over separately from the fields' payload; a null one leaves the key out.
    ValueMap item;
    const ContentValue id = m_values.value(u"id"_s);
    if (!id.isNull())
        item.insert(u"id"_s, id);
    // The item keeps its fields in their order, as the page's payload sends them.
    const ValueMap payload = contentPayloadMap(m_fields, m_values);
    for (const QString &key : payload.keys())
        item.insert(key, payload.value(key));
    // The first of these that is not null becomes the caption: with shareholderIdLabel null and
    // both _label and nameAtElection set, _label wins.
    for (const char *key : {"shareholderIdLabel", "_label", "nameAtElection", "nameAtMeeting"}) {
        const ContentValue caption = m_values.value(QLatin1String(key));
        if (!caption.isNull()) {
            item.insert(u"_label"_s, caption);
            break;
        }
    }
    *m_answer = item;
    // Resetting the edits keeps the close from asking about unsaved changes.
    m_edits->reset();
    closePage(this);
}

void CollectionForm::cancel()
{
    leavePage(this);
}

} // namespace korvath
