#include "corporate/admin_corporate_people.h"

#include "admin_console/admin_fact.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/editor_footer.h"
#include "admin_console/lookup_sheet.h"
#include "admin_console/page_closing.h"
#include "admin_console/reply_values.h"
#include "admin_console/section_heading.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/account_binding.h"
#include "core/net/permissions.h"
#include "core/text/ordered_json.h"
#include "corporate/corporate_command_page.h"
#include "corporate/corporate_endpoints.h"
#include "corporate/corporate_payload.h"
#include "corporate/corporate_people_records.h"
#include "core/kit/card_surface.h"
#include "core/kit/choice_row.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "core/text/persian_format.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>

namespace korvath {

using namespace Qt::StringLiterals;

// ---- the list page ----

QString AdminCorporatePeoplePage::failureText()
{
    return u"پرونده‌ها دریافت نشدند. دوباره تلاش کنید."_s;
}

QString AdminCorporatePeoplePage::emptyText()
{
    return u"پرونده‌ای برای این جست‌وجو وجود ندارد."_s;
}

AdminCorporatePeoplePage::AdminCorporatePeoplePage(PortalClient *client, QWidget *parent)
    : CorporateListPage(client, u"اشخاص و سهامداران"_s,
                         CorporateListShape::forRegister(failureText(), emptyText()), parent)
{
    start();
}

std::function<QCoro::Task<QJsonValue>()> AdminCorporatePeoplePage::pageRead()
{
    OrderedJson body = OrderedJson::object();
    body["page"] = page();
    body["pageSize"] = pageSize;
    body["search"] = (m_search ? m_search->text().trimmed() : QString()).toStdString();
    QPointer<PortalClient> client = api();
    return [client, text = orderedJsonText(body)]() -> QCoro::Task<QJsonValue> {
        if (!client)
            throw std::runtime_error("no client");
        co_return co_await client->readOrdered(corporate::endpoints::peopleSearch, text);
    };
}

ListPage AdminCorporatePeoplePage::readPage(const QJsonValue &data)
{
    return readListReply(data);
}

void AdminCorporatePeoplePage::search()
{
    setPage(1);
    reload();
}

QCoro::Task<> AdminCorporatePeoplePage::openPerson(std::optional<QJsonObject> row)
{
    if (!allows(Permission::peopleEdit) || isBusy())
        co_return;
    QPointer<AdminCorporatePeoplePage> self(this);
    QWidget *editor = new CorporatePeopleEditor(api(), std::move(row));
    co_await pushAndWait(this, editor, u"/panel/corporate/person"_s);
    if (self && allows(permission()))
        self->reload();
}

QCoro::Task<> AdminCorporatePeoplePage::protectOlderFiles()
{
    if (!allows(Permission::rulesSave) || isBusy())
        co_return;
    co_await CorporateCommandPage::run(this, api(), protectPeopleCommand());
}

QWidget *AdminCorporatePeoplePage::createBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *add = new FilledButton(u"پروندهٔ جدید"_s);
    add->setIconName(u"round/person_add"_s);
    m_new = add;
    connect(add, &QAbstractButton::clicked, this, [this] { openPerson(std::nullopt); });
    column->addWidget(add);

    auto *searchRow = new QHBoxLayout;
    m_search = new FormTextField(u"جست‌وجوی نام"_s);
    m_search->setMaxLength(100);
    auto *searchButton = new IconButton(u"round/search"_s, u"جست‌وجو"_s);
    m_searchButton = searchButton;
    connect(searchButton, &QAbstractButton::clicked, this, &AdminCorporatePeoplePage::search);
    connect(m_search->lineEdit(), &QLineEdit::returnPressed, this, &AdminCorporatePeoplePage::search);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(searchButton, 0, Qt::AlignBottom);
    column->addLayout(searchRow);

    m_count = new TextBlock;
    column->addWidget(m_count);

    column->addWidget(createRowList());
    column->addWidget(createPager());

    auto *protect = new TonalButton(u"حفاظت از پرونده‌های قدیمی"_s);
    protect->setIconName(u"round/lock"_s);
    m_protect = protect;
    connect(protect, &QAbstractButton::clicked, this, [this] { protectOlderFiles(); });
    column->addWidget(protect);
    return body;
}

void AdminCorporatePeoplePage::refreshBody()
{
    m_new->setVisible(allows(Permission::peopleEdit));
    m_new->setEnabled(!isBusy());
    m_searchButton->setEnabled(!isBusy());
    m_count->setText(persianNumber(total()) + u" پرونده"_s);
    m_protect->setVisible(allows(Permission::rulesSave));
    m_protect->setEnabled(!isBusy());
    refreshList();
}

QWidget *AdminCorporatePeoplePage::rowCard(const QJsonObject &row)
{
    auto *card = new CardSurface;
    card->setObjectName(u"personCard"_s);
    card->column()->addWidget(new SectionHeading(replyValueText(row.value(u"fullName"_s))));
    for (const auto &[label, value] : corporatePersonFacts(row))
        card->column()->addWidget(new AdminFact(label, value, label != u"نوع پرونده"_s));
    if (allows(Permission::peopleEdit)) {
        auto *edit = new TonalButton(u"ویرایش پرونده"_s);
        edit->setIconName(u"round/edit"_s);
        edit->setObjectName(u"personEdit"_s);
        connect(edit, &QAbstractButton::clicked, this, [this, row] { openPerson(row); });
        card->column()->addWidget(rowButton(edit, {.permission = Permission::peopleEdit}));
    }
    return card;
}

// ---- the person file ----

QString CorporatePeopleEditor::startFailureText()
{
    return u"ثبت آغاز نشد. دوباره تلاش کنید."_s;
}

CorporatePeopleEditor::CorporatePeopleEditor(PortalClient *client, std::optional<QJsonObject> record, QWidget *parent)
    : CorporateMutation(client, u"پروندهٔ شخص"_s, parent), m_record(std::move(record))
{
    m_data = m_record ? ValueMap::fromJson(*m_record)
                      : ValueMap::fromJson(QJsonObject{{u"recordKind"_s, 1}, {u"shares"_s, 0}});
    start();
}

bool CorporatePeopleEditor::canChange()
{
    return allows(Permission::peopleEdit) && !isBusy() && !isUncertain();
}

QWidget *CorporatePeopleEditor::createBody()
{
    auto *body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);

    m_form = makeTrackedForm(corporatePeopleFields(), m_data, canChange());
    m_column->addWidget(m_form);

    auto *account = new CardSurface;
    account->column()->addWidget(new SectionHeading(u"اتصال به حساب سایت"_s));
    m_accountColumn = account->column();
    showAccount();
    auto *choose = new TonalButton(u"انتخاب حساب"_s);
    choose->setIconName(u"round/manage_accounts"_s);
    auto *unlink = new TonalButton(u"حذف اتصال حساب"_s);
    unlink->setIconName(u"round/link_off"_s);
    m_choose = choose;
    m_unlink = unlink;
    connect(choose, &QAbstractButton::clicked, this, [this] { chooseAccount(); });
    connect(unlink, &QAbstractButton::clicked, this, &CorporatePeopleEditor::unlinkAccount);
    account->column()->addWidget(choose);
    account->column()->addWidget(unlink);
    m_column->addWidget(account);

    m_column->addWidget(makeWriteFooter(u"ذخیرهٔ پرونده"_s, u"round/save"_s, EditorFooter::cancelText()));
    return body;
}

void CorporatePeopleEditor::showAccount()
{
    const QString shown = replyText(m_data.value(u"userName"_s).toJson());
    if (m_accountFact && shown == m_shownAccount)
        return;
    // A new row, so a screen reader hears the change.
    int place = m_accountColumn->count();
    if (m_accountFact) {
        place = m_accountColumn->indexOf(m_accountFact);
        m_accountFact->hide();
        m_accountFact->deleteLater();
    }
    m_accountFact = new AdminFact(u"حساب انتخاب‌شده"_s, shown, true);
    m_accountColumn->insertWidget(place, m_accountFact);
    m_shownAccount = shown;
}

void CorporatePeopleEditor::refreshBody()
{
    const bool changeable = canChange();
    if (m_form->isFormEnabled() != changeable)
        m_form->setFormEnabled(changeable);
    showAccount();
    m_choose->setEnabled(changeable);
    m_unlink->setEnabled(changeable);
    showMainButton(true, allows(Permission::peopleEdit));
}

void CorporatePeopleEditor::linkAccount(const QJsonObject &account)
{
    if (!canChange())
        return;
    m_data.insert(u"userId"_s, ContentValue(account.value(u"id"_s)));
    m_data.insert(u"userName"_s, ContentValue(account.value(u"userName"_s)));
    edits()->check();
    rebuild();
}

void CorporatePeopleEditor::unlinkAccount()
{
    if (!canChange())
        return;
    m_data.insert(u"userId"_s, ContentValue());
    m_data.insert(u"userName"_s, ContentValue());
    edits()->check();
    rebuild();
}

QCoro::Task<> CorporatePeopleEditor::chooseAccount()
{
    if (!canChange())
        co_return;
    QPointer<CorporatePeopleEditor> self(this);
    const std::optional<QJsonObject> account = co_await CorporateAccountPicker::open(this, api());
    if (self && account)
        self->linkAccount(*account);
}

bool CorporatePeopleEditor::maySubmit()
{
    return allows(Permission::peopleEdit) && !isBusy();
}

QCoro::Task<std::optional<CorporateWrite>> CorporatePeopleEditor::prepareWrite()
{
    if (!formPasses(m_form))
        co_return std::nullopt;
    QPointer<CorporatePeopleEditor> self(this);
    const bool confirmed = co_await confirm(u"ذخیرهٔ پرونده"_s, u"اطلاعات و اتصال حساب بررسی و ذخیره شود؟"_s);
    if (!self || !confirmed || !allows(Permission::peopleEdit) || isBusy())
        co_return std::nullopt;
    co_return CorporateWrite{.permission = Permission::peopleEdit,
                             .endpoint = corporate::endpoints::savePerson,
                             .action = u"shareholders.save"_s,
                             .body = [this](const std::optional<QString> &token) {
                                 return corporatePersonPayload(m_data, m_record, requestId(), token.value_or(QString()));
                             },
                             .startFailure = startFailureText()};
}

// ---- the account picker ----

QString CorporateAccountPicker::failureText()
{
    return u"حساب‌ها دریافت نشدند."_s;
}

CorporateAccountPicker::CorporateAccountPicker(PortalClient *client, QWidget *parent)
    : QWidget(parent), m_client(client), m_account(new AccountBinding(client, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 8);
    column->setSpacing(10);
    auto *searchRow = new QHBoxLayout;
    m_search = new FormTextField(u"حداقل دو حرف از نام کاربری"_s);
    m_search->setMaxLength(100);
    auto *searchButton = new IconButton(u"round/search"_s, u"جست‌وجو"_s);
    m_searchButton = searchButton;
    connect(searchButton, &QAbstractButton::clicked, this, [this] { find(); });
    connect(m_search->lineEdit(), &QLineEdit::returnPressed, this, [this] { find(); });
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(searchButton, 0, Qt::AlignBottom);
    column->addLayout(searchRow);

    m_progress = new QProgressBar;
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    column->addWidget(m_progress);

    m_errorText = new TextBlock;
    m_errorText->setColor([](const Theme &theme) { return theme.colors.error; });
    column->addWidget(m_errorText);

    auto *scroll = PortalPageChrome::pageScroll();
    auto *list = new QWidget;
    m_resultColumn = new QVBoxLayout(list);
    m_resultColumn->setContentsMargins(0, 0, 0, 0);
    m_resultColumn->setSpacing(0);
    m_resultColumn->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    rebuild();
}

CorporateAccountPicker::~CorporateAccountPicker() = default;

bool CorporateAccountPicker::isAllowed()
{
    return m_account->holds() && m_client->adminAllows(Permission::peopleEdit);
}

QCoro::Task<> CorporateAccountPicker::find()
{
    const QString text = m_search->text().trimmed();
    if (!isAllowed() || m_searching || text.size() < 2)
        co_return;
    const int mine = m_loads.start();
    QPointer<CorporateAccountPicker> self(this);
    m_searching = true;
    m_results.clear();
    m_error.reset();
    fillResults();
    rebuild();
    std::optional<QList<QJsonObject>> found;
    try {
        // Built before the co_await: GCC 12 mishandles braced temporaries inside one.
        QueryItems query;
        query.append({u"search"_s, text});
        const QJsonValue reply = co_await m_loads.within(mine, [&] { return m_client->read(corporate::endpoints::findUsers, query); });
        found = replyRows(reply);
    } catch (...) {
        found.reset();
    }
    if (!self || !m_loads.isCurrent(mine))
        co_return;
    if (isAllowed()) {
        if (found)
            m_results = std::move(*found);
        else
            m_error = failureText();
    }
    m_searching = false;
    fillResults();
    rebuild();
}

void CorporateAccountPicker::take(const QJsonObject &account)
{
    if (isAllowed() && !m_searching)
        Q_EMIT chosen(account);
}

void CorporateAccountPicker::fillResults()
{
    for (QAbstractButton *button : std::as_const(m_resultButtons)) {
        button->hide();
        button->deleteLater();
    }
    m_resultButtons.clear();
    for (const QJsonObject &account : std::as_const(m_results)) {
        auto *row = new ChoiceRow(replyValueText(account.value(u"userName"_s)), u"round/person"_s);
        connect(row, &QAbstractButton::clicked, this, [this, account] { take(account); });
        m_resultColumn->insertWidget(m_resultColumn->count() - 1, row);
        m_resultButtons.append(row);
    }
}

void CorporateAccountPicker::rebuild()
{
    const bool allowed = isAllowed();
    m_searchButton->setEnabled(!m_searching);
    m_progress->setVisible(m_searching);
    m_errorText->setText(m_error.value_or(QString()));
    m_errorText->setVisible(m_error.has_value());
    for (QAbstractButton *button : std::as_const(m_resultButtons))
        button->setEnabled(allowed && !m_searching);
}

QCoro::Task<std::optional<QJsonObject>> CorporateAccountPicker::open(QWidget *context, PortalClient *client)
{
    return chooseInSheet(context, u"انتخاب حساب موجود"_s, new CorporateAccountPicker(client), 0.6);
}

} // namespace korvath
