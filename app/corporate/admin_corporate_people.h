#pragma once

#include "admin_console/content_value.h"
#include "admin_console/console_page.h"
#include "core/state/load_generation.h"
#include "corporate/corporate_list_page.h"
#include "corporate/corporate_mutation.h"
#include "core/net/permissions.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QProgressBar;
class QVBoxLayout;

namespace korvath {

class AccountBinding;
class AdminFact;
class ContentFields;
class FormTextField;
class PortalClient;
class TextBlock;

// "/panel/corporate": the company's people and legal entities with their shares and linked
// site accounts, searched by name, twenty to a page. Holders of peopleEdit open the person
// files, holders of rulesSave run the protection of older files.
class AdminCorporatePeoplePage : public CorporateListPage
{
    Q_OBJECT

public:
    static constexpr int pageSize = CorporateListShape::registerPageSize;

    explicit AdminCorporatePeoplePage(PortalClient *client, QWidget *parent = nullptr);

    qint64 permission() const override { return Permission::peopleView; }

    int pageNumber() const { return page(); }
    qint64 totalCount() const { return total(); }

    // The search button and the field's Enter: page 1, then a load.
    void search();
    // Opens a person file (none: a new one) and loads again once it is gone.
    QCoro::Task<> openPerson(std::optional<QJsonObject> row);
    // The protection batch; the list stays as it is afterwards.
    QCoro::Task<> protectOlderFiles();

    QAbstractButton *newButton() const { return m_new; }
    FormTextField *searchField() const { return m_search; }
    QAbstractButton *searchButton() const { return m_searchButton; }
    TextBlock *countLine() const { return m_count; }
    QAbstractButton *protectButton() const { return m_protect; }

    static QString failureText(); // "پرونده‌ها دریافت نشدند. دوباره تلاش کنید."
    static QString emptyText();   // "پرونده‌ای برای این جست‌وجو وجود ندارد."

protected:
    QWidget *createBody() override;
    void refreshBody() override;
    std::function<QCoro::Task<QJsonValue>()> pageRead() override;
    ListPage readPage(const QJsonValue &data) override;
    QWidget *rowCard(const QJsonObject &row) override;

private:
    QAbstractButton *m_new = nullptr;
    FormTextField *m_search = nullptr;
    QAbstractButton *m_searchButton = nullptr;
    TextBlock *m_count = nullptr;
    QAbstractButton *m_protect = nullptr;
};

// "پروندهٔ شخص": one person file's form and its link to a site account, saved through the
// corporate write discipline with an action token.
class CorporatePeopleEditor : public CorporateMutation
{
    Q_OBJECT

public:
    CorporatePeopleEditor(PortalClient *client, std::optional<QJsonObject> record, QWidget *parent = nullptr);

    qint64 permission() const override { return Permission::peopleEdit; }

    // The values the form edits, the account link included.
    ValueMap values() const { return m_data; }
    bool isNew() const { return !m_record.has_value(); }

    QCoro::Task<> save() { co_await submitWrite(); }
    // Opens the account picker; links the chosen account when the page may still change.
    QCoro::Task<> chooseAccount();
    // Links an account as the picker's answer does.
    void linkAccount(const QJsonObject &account);
    void unlinkAccount();

    ContentFields *form() const { return m_form; }
    AdminFact *accountFact() const { return m_accountFact; }
    QAbstractButton *chooseAccountButton() const { return m_choose; }
    QAbstractButton *unlinkButton() const { return m_unlink; }
    QAbstractButton *saveButton() const { return footerMainButton(); }
    QAbstractButton *cancelButton() const { return footerBackButton(); }

    static QString startFailureText(); // "ثبت آغاز نشد. دوباره تلاش کنید."

protected:
    QWidget *createBody() override;
    void refreshBody() override;
    bool maySubmit() override;
    QCoro::Task<std::optional<CorporateWrite>> prepareWrite() override;

private:
    bool canChange();
    void showAccount();

    std::optional<QJsonObject> m_record;
    ValueMap m_data;
    QString m_shownAccount;

    QVBoxLayout *m_column = nullptr;
    ContentFields *m_form = nullptr;
    QVBoxLayout *m_accountColumn = nullptr;
    AdminFact *m_accountFact = nullptr;
    QAbstractButton *m_choose = nullptr;
    QAbstractButton *m_unlink = nullptr;
};

// "انتخاب حساب موجود": finds site accounts by at least two letters of the user name, one
// search at a time, for the session it first worked for.
class CorporateAccountPicker : public QWidget
{
    Q_OBJECT

public:
    explicit CorporateAccountPicker(PortalClient *client, QWidget *parent = nullptr);
    ~CorporateAccountPicker() override;

    // Opens the picker in a bottom sheet 60 % of the window high; the account taken, or none
    // when the sheet was dismissed (Escape, "انصراف").
    static QCoro::Task<std::optional<QJsonObject>> open(QWidget *context, PortalClient *client);

    // The same owner as at first use, and peopleEdit granted.
    bool isAllowed();
    QCoro::Task<> find();
    // Takes an account: emits chosen while allowed and not searching.
    void take(const QJsonObject &account);

    bool isSearching() const { return m_searching; }
    std::optional<QString> error() const { return m_error; }
    const QList<QJsonObject> &results() const { return m_results; }

    FormTextField *searchField() const { return m_search; }
    QAbstractButton *searchButton() const { return m_searchButton; }
    QProgressBar *progressBar() const { return m_progress; }
    TextBlock *errorText() const { return m_errorText; }
    QList<QAbstractButton *> resultButtons() const { return m_resultButtons; }

    static QString failureText(); // "حساب‌ها دریافت نشدند."

Q_SIGNALS:
    void chosen(const QJsonObject &account);

private:
    void rebuild();
    void fillResults();

    PortalClient *m_client;
    AccountBinding *m_account;
    bool m_searching = false;
    std::optional<QString> m_error;
    QList<QJsonObject> m_results;
    LoadGeneration m_loads;

    FormTextField *m_search = nullptr;
    QAbstractButton *m_searchButton = nullptr;
    QProgressBar *m_progress = nullptr;
    TextBlock *m_errorText = nullptr;
    QVBoxLayout *m_resultColumn = nullptr;
    QList<QAbstractButton *> m_resultButtons;
};

} // namespace korvath
