/*
 * Supplies the category-specific part of a shared editor page: the form's widgets, how its data is
 * read, when it is valid and what is sent. Reading fetches the category types first and then, for
 * an existing category, the record itself, which takeCategory copies into the members. The type
 * and parent are changed through takeType and takeParent, whether a dialog or other code makes the
 * choice. Widgets are redrawn from the members by refreshFields, and saveBody builds the request
 * from the same members and the two text fields. The parent depends on the type, so the type has
 * to be chosen first.
 */
#include "editorial/admin_category_editor.h"

#include "admin_console/action_answer.h"
#include "admin_console/answer_places.h"
#include "admin_console/editor_footer.h"
#include "admin_console/page_closing.h"
#include "core/kit/dialog_service.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/load_state_view.h"
#include "core/kit/selection_option.h"
#include "core/kit/theme.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/account_binding.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/account_form_values.h"
#include "core/text/json_values.h"
#include "core/text/ordered_json.h"
#include "core/text/whole_characters.h"
#include "editorial/category_parent_picker.h"
#include "editorial/editorial_endpoints.h"

#include <QVBoxLayout>


namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QString categoryFormLoadFailed = u"اطلاعات فرم دریافت نشد؛ دوباره تلاش کنید."_s;
const QString categorySaveFailed = u"ذخیره انجام نشد؛ داده‌ها و اتصال را بررسی کنید."_s;

// The description handed to the base page: titles, permissions, endpoints and texts for this kind
// of record.
TaxonomyFormShape categoryForm()
{
    TaxonomyFormShape shape;
    shape.objectName = u"category-editor"_s;
    shape.newTitle = u"دسته‌بندی جدید"_s;
    shape.editTitle = u"ویرایش دسته‌بندی"_s;
    shape.addPermission = Permission::categoriesAdd;
    shape.editPermission = Permission::categoriesEdit;
    shape.create = &editorial::endpoints::createCategory;
    shape.update = &editorial::endpoints::updateCategory;
    shape.saveLabel = u"ذخیره دسته‌بندی"_s;
    shape.saveIcon = u"round/check"_s;
    shape.backLabel = TaxonomyEditorPage::checkListLabel();
    shape.loadFailedText = categoryFormLoadFailed;
    // The types the form offers are read for a new category too.
    shape.readsNewRecord = true;
    // A save with an unknown outcome may have gone through, so it gets the shared text for that
    // case; other failures get one fixed text.
    shape.saveRules.words = [](const GuardedWrite::Failure &failure) {
        return failure.outcomeUnknown ? TaxonomyEditorPage::uncertainSaveText() : categorySaveFailed;
    };
    return shape;
}

// What the order field keeps of what is typed: ASCII digits (Persian and Arabic-Indic ones
// converted), at most nine.
QString orderDigits(const QString &text)
{
    // Anything that is not a digit is dropped rather than refused, so "12a3" becomes "123".
    QString digits;
    for (QChar c : accountDigits(text)) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    // Nine digits give at most 999999999, so the later conversion to a number cannot overflow.
    return wholeCharactersLeft(digits, 9);
}

} // namespace

const QString &AdminCategoryEditor::noParentTitle()
{
    static const QString text = u"بدون والد"_s;
    return text;
}

AdminCategoryEditor::AdminCategoryEditor(PortalClient *client, std::optional<qint64> categoryId,
                                         std::optional<QString> owner, QWidget *parent)
    : TaxonomyEditorPage(client, categoryId, std::move(owner), categoryForm(), parent), m_categoryId(categoryId),
      m_parentTitle(noParentTitle()),
      m_loadState(new LoadStateView({.loading = LoadStateLook::Loading::Line,
                                     .loadingLabel = u"در حال دریافت اطلاعات دسته‌بندی…"_s,
                                     .failure = LoadStateLook::Failure::ErrorCard,
                                     .failureMark = ActionAnswer::failureTitle(),
                                     .retryVariant = ButtonVariant::Filled,
                                     .spacing = 12})),
      m_title(new FormTextField(u"عنوان دسته‌بندی"_s)),
      m_order(new FormTextField(u"ترتیب نمایش"_s)), m_typeButton(new TonalButton), m_parentButton(new TonalButton),
      m_navOption(nullptr)
{
    m_title->setTextDirection(Qt::RightToLeft);
    m_title->setMaxLength(200);
    m_order->setTextDirection(Qt::LeftToRight);
    m_order->setInputHints(Qt::ImhDigitsOnly);
    m_order->setInputFilter(orderDigits);
    // A new category starts with a valid number, so the order field passes the check untouched.
    m_order->setText(u"0"_s);
    m_typeButton->setIconName(u"round/layers"_s);
    m_parentButton->setIconName(u"round/account_tree"_s);
    // The member is the source here, not the widget: refreshFields sets the option from it and
    // saveBody sends it.
    m_navOption = new SelectionOption(u"نمایش در منوی سایت"_s, false, [this](bool on) {
        m_showInNav = on;
        render();
    });
    column()->addWidget(m_loadState);
    for (QWidget *field : fields())
        column()->addWidget(field);

    QPointer<AdminCategoryEditor> self(this);
    connect(m_typeButton, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->pickType();
    });
    connect(m_parentButton, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->pickParent();
    });
    connect(m_loadState, &LoadStateView::retryRequested, this, [self] {
        if (!self)
            return;
        self->places()->takenAt(nullptr);
        self->load();
    });
    // Comes last, once the widgets exist, because the overridden hooks use them. A virtual call
    // from the base constructor would not reach those overrides.
    start();
}

AdminCategoryEditor::~AdminCategoryEditor() = default;

// The constructor lays the widgets out in this order and refreshFields shows or hides them through
// it. A widget added here still needs its own enabling in refreshFields.
QList<QWidget *> AdminCategoryEditor::fields() const
{
    return {m_title, m_typeButton, m_parentButton, m_order, m_navOption};
}

// The raw texts are added because saveBody evens them out: an order of "" and one of "0" both send
// 0, and a title with a trailing space is sent without it. With them such edits still change the
// snapshot.
QByteArray AdminCategoryEditor::formSnapshot() const
{
    return QByteArray(saveBody() + '\0' + m_title->text().toUtf8() + '\0' + m_order->text().toUtf8());
}

void AdminCategoryEditor::refreshFields()
{
    // After an unknown outcome the form stays locked, just as it is during a save.
    const bool editing = !saving() && !uncertain();
    for (QWidget *field : fields())
        field->setVisible(ready());
    if (!ready())
        return;
    m_title->setEnabled(editing);
    // This prompt remains when no type is chosen or the chosen one is not among the loaded types.
    QString typeTitle = u"انتخاب نوع دسته‌بندی"_s;
    for (const QJsonValue &type : std::as_const(m_types)) {
        // Without the test of m_typeId, a type lacking a usable id would match an empty choice,
        // since two empty optionals compare equal.
        if (m_typeId && jsonWholeNumber(type.toObject().value(u"id"_s)) == m_typeId)
            typeTitle = jsonTextForm(type.toObject().value(u"title"_s));
    }
    m_typeButton->setText(typeTitle);
    m_typeButton->setEnabled(editing);
    m_parentButton->setText(u"والد: "_s + m_parentTitle);
    // The picker lists the parents of one type, so there is nothing to open before a type is set.
    m_parentButton->setEnabled(editing && m_typeId.has_value());
    m_order->setEnabled(editing);
    m_navOption->setSelected(m_showInNav);
    m_navOption->setEnabled(editing);
}

void AdminCategoryEditor::refreshReadState(bool)
{
    // A load's failure stands in place of the form, whose footer is hidden until it has loaded.
    m_loadState->setVisible(loading() || !ready());
    // Calls repeated during one load leave a running indicator alone; a retry after a failure
    // switches it back to loading.
    if (loading() && m_loadState->phase() != LoadStateView::Phase::Loading)
        m_loadState->showLoading();
    else if (!loading() && !ready())
        m_loadState->showFailure(error());
}

// Returns true once the form has its data and false when the page is gone or no longer allowed; a
// malformed reply throws. Both conditions are tested again after each wait, before members are
// touched.
QCoro::Task<bool> AdminCategoryEditor::read()
{
    QPointer<AdminCategoryEditor> self(this);
    const QJsonValue types = co_await client()->read(editorial::endpoints::categoryTypes);
    if (!self || !allowed())
        co_return false;
    if (!types.isArray())
        throw PortalFailure(categoryFormLoadFailed);
    // Collected apart, so one malformed entry throws before m_types has been changed.
    QJsonArray copies;
    for (const QJsonValue &type : types.toArray()) {
        if (!type.isObject())
            throw PortalFailure(categoryFormLoadFailed);
        copies.append(type);
    }
    m_types = copies;
    // A new category needs nothing but the types.
    if (!m_categoryId)
        co_return true;
    const QueryItems query{{u"id"_s, QString::number(*m_categoryId)}};
    const QJsonValue reply = co_await client()->read(editorial::endpoints::category, query);
    if (!self || !allowed())
        co_return false;
    takeCategory(reply);
    co_return true;
}

void AdminCategoryEditor::takeCategory(const QJsonValue &reply)
{
    // For a reply that is not an object Qt gives an empty one here, so reading it ahead of the
    // check below is harmless. That check comes before the form changes, so a wrong reply leaves
    // it as it was.
    const QJsonObject category = reply.toObject();
    // Only this category, with a title, makes the form.
    if (!reply.isObject() || jsonWholeNumber(category.value(u"id"_s)) != m_categoryId || !category.value(u"title"_s).isString())
        throw PortalFailure(categoryFormLoadFailed);
    m_title->setText(category.value(u"title"_s).toString());
    const QJsonValue order = category.value(u"order"_s);
    m_order->setText(order.isUndefined() || order.isNull() ? u"0"_s : orderDigits(jsonTextForm(order)));
    m_typeId = jsonIntegerPartWithin(category.value(u"categoryTypeId"_s));
    m_parentId = jsonIntegerPartWithin(category.value(u"parentId"_s));
    const QJsonValue parent = category.value(u"parent"_s);
    // A parent object gives its own title. With an id alone a general text stands for the current
    // parent, and with neither the form says there is none.
    if (parent.isObject())
        m_parentTitle = jsonTextForm(parent.toObject().value(u"title"_s));
    else
        m_parentTitle = m_parentId ? u"دستهٔ والد فعلی"_s : noParentTitle();
    // Just a JSON true counts; 1 or "true" reads as off.
    m_showInNav = category.value(u"showInNav"_s) == QJsonValue(true);
    // The form has no field for the image. It is kept so that saveBody can send it back unchanged.
    const QJsonValue image = category.value(u"image"_s);
    m_image = image.isUndefined() || image.isNull() ? QString() : jsonTextForm(image);
}

void AdminCategoryEditor::takeType(qint64 typeId)
{
    if (!allowed() || saving())
        return;
    // Another type's parents are not this one's.
    if (m_typeId != typeId) {
        // With type 3 and parent 12, picking type 5 clears the parent, while picking 3 again keeps
        // it.
        m_parentId.reset();
        m_parentTitle = noParentTitle();
    }
    m_typeId = typeId;
    edited();
}

void AdminCategoryEditor::takeParent(const QJsonObject &parent)
{
    if (!allowed())
        return;
    // The id and title come from the same object. An id that is not a whole number leaves the
    // parent empty, and the save then sends null.
    m_parentId = jsonWholeNumber(parent.value(u"id"_s));
    m_parentTitle = jsonTextForm(parent.value(u"title"_s));
    edited();
}

QCoro::Task<> AdminCategoryEditor::pickType()
{
    if (!allowed() || saving())
        co_return;
    QList<SheetChoice> choices;
    // Runs parallel to the choices, so the picked index finds its id. Types without a usable id
    // are left out of both: for ids 4, none and 9 the sheet has two rows, and index 1 means 9.
    QList<qint64> ids;
    for (const QJsonValue &value : std::as_const(m_types)) {
        const QJsonObject type = value.toObject();
        const std::optional<qint64> id = jsonWholeNumber(type.value(u"id"_s));
        if (!id)
            continue;
        ids.append(*id);
        choices.append(SheetChoice{jsonTextForm(type.value(u"title"_s)), m_typeId == id ? u"round/check_circle"_s : QString()});
    }
    QPointer<AdminCategoryEditor> self(this);
    const std::optional<int> picked = co_await DialogService::current().sheet(this, u"نوع دسته‌بندی"_s, choices);
    // A dismissed sheet gives no index. The page may also have closed or lost its permission while
    // the sheet was open, and takeType itself turns the pick down if a save has begun.
    if (self && picked && *picked >= 0 && *picked < ids.size() && allowed())
        takeType(ids.at(*picked));
}

QCoro::Task<> AdminCategoryEditor::pickParent()
{
    if (!allowed() || saving() || !m_typeId)
        co_return;
    auto *picker = new CategoryParentPicker(client(), *m_typeId, m_categoryId, accountBinding().account());
    // Shared between the coroutine and the picker's handler, so the choice is still there after
    // the picker has closed. It stays empty when the picker is left without a choice.
    auto picked = std::make_shared<std::optional<QJsonObject>>();
    connect(picker, &CategoryParentPicker::picked, picker, [picked](const QJsonObject &parent) { *picked = parent; });
    QPointer<AdminCategoryEditor> self(this);
    co_await pushAndWait(this, picker, u"/panel/base-info/category/parent"_s);
    if (self && *picked && allowed())
        takeParent(**picked);
}

// Marks both text fields, then returns the first widget at fault in the order title, number, type;
// null means the form can be saved.
QWidget *AdminCategoryEditor::firstInvalid()
{
    const bool titleMissing = m_title->text().trimmed().isEmpty();
    m_title->setErrorText(titleMissing ? u"عنوان را وارد کنید."_s : QString());
    bool number = false;
    // The filter lets only digits through, so what fails here is an emptied field; "0" passes.
    m_order->text().toLongLong(&number);
    m_order->setErrorText(number ? QString() : u"عدد معتبر وارد کنید."_s);
    if (titleMissing)
        return m_title;
    if (!number)
        return m_order;
    // The type has to be among those loaded, so a stored type that the list no longer holds must
    // be chosen anew.
    bool knownType = false;
    for (const QJsonValue &type : std::as_const(m_types))
        knownType = knownType || (m_typeId && jsonWholeNumber(type.toObject().value(u"id"_s)) == m_typeId);
    if (knownType)
        return nullptr;
    // The type is picked on a button, so its message goes to the page's error instead of a
    // field's.
    setError(u"نوع دسته‌بندی را انتخاب کنید."_s);
    return m_typeButton;
}

// Also called through formSnapshot on an unfinished form, so it must cope with gaps: a missing
// type or parent becomes null and an empty order becomes 0.
QByteArray AdminCategoryEditor::saveBody() const
{
    OrderedJson body = OrderedJson::object();
    // A new category is sent without an id.
    if (m_categoryId)
        body["id"] = *m_categoryId;
    body["title"] = m_title->text().trimmed().toStdString();
    body["parentId"] = m_parentId ? OrderedJson(*m_parentId) : OrderedJson(nullptr);
    body["categoryTypeId"] = m_typeId ? OrderedJson(*m_typeId) : OrderedJson(nullptr);
    body["showInNav"] = m_showInNav;
    body["order"] = m_order->text().toLongLong();
    body["image"] = m_image.toStdString();
    return orderedJsonText(body);
}

} // namespace korvath
