#include "system_admin/admin_security_editors.h"

#include "admin_console/admin_date_field.h"
#include "admin_console/editor_footer.h"
#include "admin_console/page_closing.h"
#include "admin_console/reply_values.h"
#include "admin_console/section_heading.h"
#include "core/kit/card_surface.h"
#include "core/kit/flow_layout.h"
#include "core/kit/focus.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/line_rewrite.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/segmented_button.h"
#include "core/kit/selection_option.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/account_form_values.h"
#include "core/text/display_text.h"
#include "core/text/ordered_json.h"
#include "core/text/persian_format.h"
#include "system_admin/security_permission_picker.h"
#include "system_admin/security_role_picker.h"
#include "system_admin/system_admin_endpoints.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The user types an account can have, in the form's order.
const QList<QPair<qint64, QString>> &editorUserTypes()
{
    static const QList<QPair<qint64, QString>> types{{1, u"نویسنده"_s}, {2, u"منتشرکننده"_s}, {3, u"ویراستار"_s}};
    return types;
}

QString editorRoleFallback(qint64 id)
{
    return u"نقش "_s + persianDigits(id);
}

OrderedJson editorIdList(const OrderedIdSet &ids)
{
    OrderedJson list = OrderedJson::array();
    for (qint64 id : ids.values())
        list.push_back(id);
    return list;
}

// A chosen role on the form: its title and a delete control.
class EditorRoleChip : public RoundedSurface
{
public:
    EditorRoleChip(const QString &text, std::function<void()> onDelete)
        : RoundedSurface({.fill = [](const Theme &theme) { return theme.colors.secondaryContainer; }, .radius = 14})
    {
        setAccessibleName(text);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 2, 2, 2);
        row->setSpacing(2);
        m_label = new TextBlock(text);
        m_label->setTextStyle(currentTheme().labelLarge);
        m_label->setMaxLines(1);
        row->addWidget(m_label);
        auto *remove = new IconButton(u"round/close"_s, u"حذف "_s + text);
        remove->setGlyphSize(16);
        remove->setFixedSize(28, 28);
        connect(remove, &QAbstractButton::clicked, this, std::move(onDelete));
        row->addWidget(remove);
    }

    QString text() const { return m_label->text(); }

private:
    TextBlock *m_label;
};

} // namespace

SecurityIdentityEditor::SecurityIdentityEditor(PortalClient *client, bool isUser, std::optional<qint64> id, QWidget *parent)
    : ConsolePage(client,
                    (id ? u"ویرایش"_s : u"افزودن"_s) + u' ' + (isUser ? u"کاربر"_s : u"نقش"_s), parent),
      m_isUser(isUser), m_id(id)
{
    if (m_isUser) {
        makeField(u"userName"_s, u"نام کاربری"_s, 200, true, false, false);
        makeField(u"name"_s, u"نام"_s, 50, false, false, false);
        makeField(u"family"_s, u"نام خانوادگی"_s, 50, false, false, false);
        FormTextField *email = makeField(u"email"_s, u"ایمیل"_s, 200, true, false, false);
        email->setInputHints(Qt::ImhEmailCharactersOnly);
        if (m_id)
            email->lineEdit()->setReadOnly(true);
        makeField(u"mobile"_s, u"شماره موبایل"_s, 15, true, true, false);
        makeField(u"nationalCode"_s, u"کد ملی"_s, 10, true, true, false);
        m_birthDate = forBody(new AdminDateField(u"تاریخ تولد شمسی"_s, client ? std::optional(client->now()) : std::nullopt, true));
        connect(m_birthDate, &SolarDateField::textChanged, this, &SecurityIdentityEditor::formChanged);
        if (!m_id) {
            makeField(u"password"_s, u"رمز عبور"_s, 50, true, false, true);
            makeField(u"rePassword"_s, u"تکرار رمز عبور"_s, 50, true, false, true);
            makeField(u"initialShares"_s, u"تعداد سهام اولیه"_s, 10, true, true, false);
        }
    } else {
        makeField(u"title"_s, u"عنوان نقش"_s, 50, false, false, false);
    }
    // Nothing counts before the first load has filled the form.
    m_edits = new UnsavedEdits(this, [this] { return m_ready ? formState() : QByteArray(); });
    setRetry([this] { load(); });
    start();
}

SecurityIdentityEditor::~SecurityIdentityEditor() = default;

qint64 SecurityIdentityEditor::permission() const
{
    if (m_isUser)
        return m_id ? Permission::usersEdit : Permission::usersAdd;
    return m_id ? Permission::rolesEdit : Permission::rolesAdd;
}

FormTextField *SecurityIdentityEditor::makeField(const QString &key, const QString &label, int max, bool ltr, bool digits,
                                                 bool secret)
{
    auto *field = forBody(new FormTextField(label));
    field->setTextDirection(ltr || secret ? Qt::LeftToRight : Qt::RightToLeft);
    if (secret) {
        field->lineEdit()->setEchoMode(QLineEdit::Password);
        field->setInputHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    }
    if (digits) {
        field->setInputHints(Qt::ImhDigitsOnly);
        LineRewrite::attach(field->lineEdit(), LineRewrite::accountDigits());
    }
    field->setMaxLength(max);
    connect(field, &FormTextField::textChanged, this, &SecurityIdentityEditor::formChanged);
    m_fields.insert(key, field);
    return field;
}

void SecurityIdentityEditor::load()
{
    if (isBusy())
        return;
    m_ready = false;
    QPointer<SecurityIdentityEditor> self(this);
    QPointer<PortalClient> client(api());
    const bool role = !m_isUser;
    const std::optional<qint64> id = m_id;
    const qint64 needed = permission();
    runLoad(
        [self, client, role, id, needed]() -> QCoro::Task<QJsonValue> {
            if (!self || !client)
                throw PortalFailure(invalidReplyText());
            const int mine = self->generation();
            QJsonValue active;
            if (role) {
                active = co_await client->read(system_admin::endpoints::activePermissions);
                // A page gone, another load or a lost permission: the record is not read.
                if (!self || !client || self->generation() != mine || !self->allows(needed))
                    throw PortalFailure(invalidReplyText());
            }
            QJsonValue record;
            if (id) {
                const QueryItems query{{u"id"_s, QString::number(*id)}};
                const Endpoint &endpoint = role ? system_admin::endpoints::role : system_admin::endpoints::user;
                QCoro::Task<QJsonValue> reading = self->withinLoad(mine, [&] { return client->read(endpoint, query); });
                record = co_await reading;
            }
            co_return QJsonArray{active, record};
        },
        [this](const QJsonValue &replies) { apply(replies); }, u"اطلاعات فرم دریافت نشد؛ دوباره تلاش کنید."_s, false);
}

void SecurityIdentityEditor::apply(const QJsonValue &replies)
{
    const QJsonArray both = replies.toArray();
    if (m_isUser && !m_id) {
        // Nothing to read for a new account: what was typed stays, and still counts as typed.
        const bool first = !m_ready;
        m_ready = true;
        m_formStale = true;
        if (first)
            m_edits->reset();
        return;
    }
    QList<QJsonObject> active;
    if (!m_isUser) {
        active = replyRows(both.at(0));
        if (active.size() > permissionListCap)
            throw PortalFailure(invalidReplyText());
    }
    std::optional<UserFormValues> account;
    std::optional<RoleFormValues> role;
    if (m_id && m_isUser)
        account = readUserForm(both.at(1), *m_id);
    else if (m_id)
        role = readRoleForm(both.at(1), *m_id);

    m_filling = true;
    m_selectedIds.clear();
    m_userTypeIds.clear();
    m_roleTitles.clear();
    m_activePermissions = active;
    if (account)
        fill(*account);
    if (role) {
        m_fields.value(u"title"_s)->setText(role->title);
        m_selectedIds = role->permissionIds;
    }
    m_filling = false;
    m_ready = true;
    m_formStale = true;
    m_edits->reset();
}

void SecurityIdentityEditor::fill(const UserFormValues &values)
{
    m_fields.value(u"userName"_s)->setText(values.userName);
    m_fields.value(u"name"_s)->setText(values.name);
    m_fields.value(u"family"_s)->setText(values.family);
    m_fields.value(u"email"_s)->setText(values.email);
    m_fields.value(u"mobile"_s)->setText(values.mobile);
    m_fields.value(u"nationalCode"_s)->setText(values.nationalCode);
    m_birthDate->setText(values.birthDate);
    m_gender = values.gender;
    m_countryCode = values.countryCode;
    m_selectedIds = values.roleIds;
    m_roleTitles = values.roleTitles;
    m_userTypeIds = values.userTypeIds;
}

QString SecurityIdentityEditor::roleTitle(qint64 id) const
{
    return m_roleTitles.value(id, editorRoleFallback(id));
}

QWidget *SecurityIdentityEditor::createBody()
{
    m_content = new QWidget;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(m_isUser ? userForm() : roleForm());
    EditorFooter *footer = makeFooter(u"ذخیرهٔ تغییرات"_s, u"round/check"_s, QString());
    connect(footer, &EditorFooter::mainClicked, this, [this] { save(); });
    column->addWidget(footer);
    return m_content;
}

QWidget *SecurityIdentityEditor::userForm()
{
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(new SectionHeading(u"مشخصات حساب"_s));
    auto *details = new CardSurface;
    details->column()->setSpacing(12);
    for (const char *key : {"userName", "name", "family", "email"})
        details->column()->addWidget(m_fields.value(QLatin1String(key)));
    // The country code stands fixed before the number, on the number's line, both left to
    // right; the field's label and error stay with the form's.
    FormTextField *mobile = m_fields.value(u"mobile"_s);
    mobile->setLeadingText(shownDigits(m_countryCode));
    details->column()->addWidget(mobile);
    details->column()->addWidget(m_fields.value(u"nationalCode"_s));
    details->column()->addWidget(m_birthDate);
    m_genderChoice = new SegmentedButton;
    for (const QString &label : {u"نامشخص"_s, u"مرد"_s, u"زن"_s})
        m_genderChoice->addSegment(label);
    connect(m_genderChoice, &SegmentedButton::selectionChanged, this, [this](int index) {
        m_gender = index - 1;
        formChanged();
    });
    details->column()->addWidget(m_genderChoice);
    column->addWidget(details);

    if (!m_id) {
        column->addWidget(new SectionHeading(u"امنیت حساب"_s));
        auto *security = new CardSurface;
        security->column()->setSpacing(12);
        security->column()->addWidget(m_fields.value(u"password"_s));
        security->column()->addWidget(m_fields.value(u"rePassword"_s));
        m_passwordChange = new SelectionOption(u"تغییر رمز در اولین ورود"_s, m_requirePasswordChange, [this](bool on) {
            m_requirePasswordChange = on;
            m_passwordChange->setSelected(on);
            formChanged();
        });
        security->column()->addWidget(m_passwordChange);
        column->addWidget(security);
    }

    column->addWidget(new SectionHeading(u"نقش‌ها و فعالیت تحریریه"_s));
    auto *roles = new CardSurface;
    roles->column()->setSpacing(12);
    auto *pick = new TonalButton(QString());
    pick->setIconName(u"round/manage_accounts"_s);
    m_rolesButton = pick;
    connect(pick, &QAbstractButton::clicked, this, [this] { pickRoles(); });
    roles->column()->addWidget(pick);
    m_roleChips = new QWidget;
    new FlowLayout(m_roleChips, 8, 8);
    roles->column()->addWidget(m_roleChips);
    for (const auto &[typeId, label] : editorUserTypes()) {
        // A copy made in the capture: clang before 16 cannot capture a structured binding.
        auto *option = new SelectionOption(label, false, [this, typeId = typeId](bool on) {
            if (on)
                m_userTypeIds.insert(typeId);
            else
                m_userTypeIds.remove(typeId);
            formChanged();
            rebuild();
        });
        roles->column()->addWidget(option);
        m_userTypeOptions.append(option);
    }
    column->addWidget(roles);

    if (!m_id) {
        m_shareholderSection = new QWidget;
        auto *section = new QVBoxLayout(m_shareholderSection);
        section->setContentsMargins(0, 0, 0, 0);
        section->setSpacing(0);
        section->addWidget(new SectionHeading(u"پروندهٔ سهامداری"_s));
        auto *file = new CardSurface;
        file->column()->setSpacing(12);
        m_shareholder = new SelectionOption(u"ایجاد پروندهٔ سهامداری"_s, false, [this](bool on) {
            m_createShareholder = on;
            formChanged();
            rebuild();
        });
        file->column()->addWidget(m_shareholder);
        file->column()->addWidget(m_fields.value(u"initialShares"_s));
        section->addWidget(file);
        column->addWidget(m_shareholderSection);
    }
    return form;
}

QWidget *SecurityIdentityEditor::roleForm()
{
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new CardSurface(m_fields.value(u"title"_s)));
    column->addWidget(new SectionHeading(u"دسترسی‌های نقش"_s));
    auto *note = new TextBlock(u"فقط دسترسی‌های مجاز را انتخاب کنید. نقش مدیر کل قابل واگذاری از این فرم نیست."_s);
    note->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    column->addWidget(note);
    column->addSpacing(12);
    // A save that finds no permission chosen says so here, above the list it sends the user to.
    m_permissions = new QWidget;
    auto *permissions = new QVBoxLayout(m_permissions);
    permissions->setContentsMargins(0, 0, 0, 0);
    permissions->setSpacing(8);
    m_permissionsMessage = new TextBlock;
    m_permissionsMessage->setColor([](const Theme &theme) { return theme.colors.error; });
    m_permissionsMessage->hide();
    permissions->addWidget(m_permissionsMessage);
    m_picker = new SecurityPermissionPicker(api(), true);
    connect(m_picker, &SecurityPermissionPicker::changed, this, [this] {
        m_permissionsMessage->hide();
        formChanged();
        rebuild();
    });
    permissions->addWidget(m_picker);
    column->addWidget(m_permissions);
    return form;
}

void SecurityIdentityEditor::refreshBody()
{
    m_content->setVisible(m_ready);
    if (m_isUser) {
        m_fields.value(u"mobile"_s)->setLeadingText(shownDigits(m_countryCode));
        m_genderChoice->setSelectedIndex(m_gender >= -1 && m_gender <= 1 ? m_gender + 1 : -1);
        for (qsizetype i = 0; i < m_userTypeOptions.size(); ++i)
            m_userTypeOptions.at(i)->setSelected(m_userTypeIds.contains(editorUserTypes().at(i).first));
        if (m_shareholderSection) {
            m_shareholderSection->setVisible(allows(Permission::peopleEdit));
            m_shareholder->setSelected(m_createShareholder);
            m_fields.value(u"initialShares"_s)->setVisible(m_createShareholder);
        }
        if (m_passwordChange)
            m_passwordChange->setSelected(m_requirePasswordChange);
        refreshRoles();
    } else if (m_ready && m_formStale) {
        m_formStale = false;
        m_picker->setPermissions(m_activePermissions, &m_selectedIds);
    }
    footer()->setState(isBusy(), !isUncertain());
}

void SecurityIdentityEditor::refreshRoles()
{
    m_rolesButton->setText(u"انتخاب نقش‌ها • "_s + persianDigits(qint64(m_selectedIds.size())));
    for (QWidget *old : std::as_const(m_roleChipList)) {
        m_roleChips->layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_roleChipList.clear();
    for (qint64 id : m_selectedIds.values()) {
        auto *chip = new EditorRoleChip(roleTitle(id), [this, id] { removeRole(id); });
        m_roleChips->layout()->addWidget(chip);
        m_roleChipList.append(chip);
    }
    m_roleChips->setVisible(!m_selectedIds.isEmpty());
}

QStringList SecurityIdentityEditor::roleChipTexts() const
{
    QStringList texts;
    for (QWidget *chip : m_roleChipList)
        texts.append(static_cast<EditorRoleChip *>(chip)->text());
    return texts;
}

void SecurityIdentityEditor::removeRole(qint64 id)
{
    if (isBusy())
        return;
    m_selectedIds.remove(id);
    formChanged();
    rebuild();
}

QByteArray SecurityIdentityEditor::formState()
{
    // The body, with the ids as a set (marking one off and on again is no edit) and what the
    // body leaves out of the typed texts.
    OrderedJson state = OrderedJson::object();
    state["body"] = saveBody();
    QList<qint64> ids = m_selectedIds.values();
    std::sort(ids.begin(), ids.end());
    state["ids"] = editorIdList(OrderedIdSet(ids));
    for (auto field = m_fields.cbegin(); field != m_fields.cend(); ++field)
        state[field.key().toStdString()] = field.value()->text().toStdString();
    return orderedJsonText(state);
}

void SecurityIdentityEditor::formChanged()
{
    if (m_filling || !m_ready)
        return;
    m_edits->check();
}

OrderedJson SecurityIdentityEditor::saveBody()
{
    OrderedJson body = OrderedJson::object();
    if (m_id)
        body["id"] = *m_id;
    auto text = [this](const char *key) { return m_fields.value(QLatin1String(key))->text(); };
    if (!m_isUser) {
        body["title"] = text("title").trimmed().toStdString();
        body["permissionIds"] = editorIdList(m_selectedIds);
        return body;
    }
    body["userName"] = text("userName").trimmed().toStdString();
    body["roleIds"] = editorIdList(m_selectedIds);
    body["userTypeIds"] = editorIdList(m_userTypeIds);
    OrderedJson profile = OrderedJson::object();
    profile["name"] = text("name").trimmed().toStdString();
    profile["family"] = text("family").trimmed().toStdString();
    profile["email"] = text("email").trimmed().toStdString();
    profile["countryCode"] = m_countryCode.toStdString();
    profile["mobile"] = accountDigits(text("mobile")).toStdString();
    profile["nationalCode"] = accountDigits(text("nationalCode")).toStdString();
    const QString birthDate = m_birthDate->text();
    profile["birthDate"] = birthDate.isEmpty() ? OrderedJson(nullptr) : OrderedJson(birthDate.toStdString());
    profile["gender"] = m_gender;
    body["userProfile"] = std::move(profile);
    if (!m_id) {
        // The passwords exactly as typed: a space is part of a password.
        body["password"] = text("password").toStdString();
        body["rePassword"] = text("rePassword").toStdString();
        body["requirePasswordChange"] = m_requirePasswordChange;
        // The shareholder file only for an administrator who may keep people's files.
        const bool shareholder = m_createShareholder && allows(Permission::peopleEdit);
        body["createShareholder"] = shareholder;
        static const QRegularExpression digits(u"^[0-9]{1,10}\\z"_s);
        const QString shares = accountDigits(text("initialShares")).trimmed();
        if (shareholder && digits.match(shares).hasMatch())
            body["initialShares"] = shares.toLongLong();
        else
            body["initialShares"] = nullptr;
    }
    return body;
}

void SecurityIdentityEditor::withdrawAfterUnknownOutcome()
{
    // The page can only be left: the list shows what the server did.
    setRetry({});
    rebuild();
}

QCoro::Task<> SecurityIdentityEditor::save()
{
    if (!m_ready || !allows(permission()) || isBusy() || isUncertain())
        co_return;
    if (!validate()) {
        showRefusal();
        refuseAt(firstInvalidField());
        co_return;
    }
    if (!m_isUser) {
        const QList<qint64> &ids = m_selectedIds.values();
        if (std::none_of(ids.cbegin(), ids.cend(), [](qint64 id) { return id >= firstPermissionId; })) {
            const QString missing = u"حداقل یک دسترسی را انتخاب کنید."_s;
            setError(missing);
            m_permissionsMessage->setText(missing);
            m_permissionsMessage->show();
            showRefusal();
            refuseAt(m_permissions);
            co_return;
        }
    }
    QPointer<SecurityIdentityEditor> self(this);
    const QString question = m_isUser
        ? u"مشخصات و نقش‌های این کاربر ذخیره شوند؟ تغییر نقش می‌تواند نشست‌های قبلی او را نامعتبر کند."_s
        : u"این مجموعه دسترسی برای نقش ذخیره شود؟ تغییر آن بر تمام اعضای نقش اثر دارد."_s;
    const QString title = u"ذخیرهٔ تغییرات"_s;
    const bool confirmed = co_await confirm(title, question);
    if (!self || !confirmed || !allows(permission()))
        co_return;
    namespace endpoints = system_admin::endpoints;
    const Endpoint &endpoint = m_isUser ? (m_id ? endpoints::userUpdate : endpoints::userCreation)
                                        : (m_id ? endpoints::roleUpdate : endpoints::roleCreation);
    const qint64 needed = permission();
    const OrderedJson body = saveBody();
    const bool done = co_await mutateOrdered(needed, endpoint, body);
    if (!self)
        co_return;
    if (!done) {
        if (isUncertain())
            withdrawAfterUnknownOutcome();
        co_return;
    }
    if (!allows(permission()))
        co_return;
    Q_EMIT saved();
    closeAfterWrite();
}

QCoro::Task<> SecurityIdentityEditor::pickRoles()
{
    if (!m_isUser || !allows(permission()) || isBusy())
        co_return;
    RoleChoice initial;
    for (qint64 id : m_selectedIds.values())
        initial.append({id, roleTitle(id)});
    auto *picker = new SecurityRolePicker(api(), permission(), initial);
    auto answer = std::make_shared<std::optional<RoleChoice>>();
    connect(picker, &SecurityRolePicker::picked, picker, [answer](const RoleChoice &roles) { *answer = roles; });
    QPointer<SecurityIdentityEditor> self(this);
    const QString route = u"/panel/security/user/roles"_s;
    co_await pushAndWait(this, picker, route);
    if (!self || !*answer || !allows(permission()))
        co_return;
    m_selectedIds.clear();
    m_roleTitles.clear();
    for (const auto &[id, title] : **answer) {
        m_selectedIds.insert(id);
        m_roleTitles.insert(id, title);
    }
    formChanged();
    rebuild();
}

} // namespace korvath
