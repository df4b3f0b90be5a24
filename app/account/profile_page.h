#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QComboBox;
class QLayout;
class QVBoxLayout;

namespace korvath {

class AccountBinding;
class AccountTextField;
class KitButton;
class LoadStateView;
class PageLoadingGate;
class PortalClient;
class PrivateProfileAvatar;
class SolarDateField;
class UnsavedEdits;

// "ویرایش پروفایل": the signed-in member's avatar and profile form (names, e-mail, mobile with
// its country code, Solar birth date, national code, gender), saved in the server's key order,
// and the check of the e-mail address or mobile number with a one-time code. Bound to the
// account signed in when it opened: for any other it shows only a sign-in hint and drops every
// answer. The form can be saved only after a load succeeded, so a half-read profile is never
// written back. Read again after a save or a check, the form stays where it is.
class ProfilePage : public QWidget
{
    Q_OBJECT

public:
    // The text fields, in the order of the save request.
    static const QStringList &fieldKeys();

    explicit ProfilePage(PortalClient *client, QWidget *parent = nullptr);
    ~ProfilePage() override;

    bool owns() const;
    bool mobileLocked() const;
    bool emailVerificationAllowed() const;

    QCoro::Task<> load();
    QCoro::Task<> save();
    // 1: e-mail, 2: mobile.
    QCoro::Task<> verify(int type);
    // The save request for the form as it stands.
    QByteArray saveBody() const;

    // "name", "family", "email", "mobile" and "nationalCode" are text fields.
    AccountTextField *field(const QString &key) const { return m_fields.value(key); }
    QComboBox *countryCodeBox() const { return m_countryCode; }
    QString countryCodeText() const { return m_countryCodeText; }
    SolarDateField *birthField() const { return m_birth; }
    std::optional<int> gender() const { return m_gender; }
    void setGender(int gender);
    QAbstractButton *genderOption(int gender) const;
    KitButton *saveButton() const { return m_save; }
    KitButton *verifyEmailButton() const { return m_verifyEmail; }
    KitButton *verifyMobileButton() const { return m_verifyMobile; }
    // "دریافت دوباره", offered while no profile is loaded; null otherwise.
    QAbstractButton *reloadButton() const;
    PrivateProfileAvatar *avatar() const { return m_avatar; }
    QString errorText() const { return m_error.value_or(QString()); }
    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    bool formUsable() const { return m_loadedOk; }
    const std::optional<QJsonObject> &profile() const { return m_profile; }

private:
    QWidget *buildContent();
    QWidget *buildForm();
    // A text field under its key in the save order; the caller places it.
    AccountTextField *addField(const QString &key, const QString &label, int maxLength);
    QLayout *buildMobileRow();
    QLayout *buildGenderChoice();
    void refresh();
    void setBusy(bool busy);
    void setError(std::optional<QString> error);
    // The button whose press is answered next, right below it; null for a read's answer.
    void answerAt(QAbstractButton *button);
    void fill(const QJsonObject &profile);
    bool validateForm();
    QCoro::Task<std::optional<QString>> askCode();

    QPointer<PortalClient> m_client;
    AccountBinding *m_account;
    PageLoadingGate *m_gate = nullptr;
    QWidget *m_hint = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_errorSlot = nullptr;
    QWidget *m_form = nullptr;
    QVBoxLayout *m_formColumn = nullptr;
    // An action's answer, right below the button pressed; a read's stands above the form.
    QWidget *m_actionSlot = nullptr;
    QAbstractButton *m_answeredAt = nullptr;
    LoadStateView *m_loadState = nullptr;
    PrivateProfileAvatar *m_avatar = nullptr;
    QHash<QString, AccountTextField *> m_fields;
    QComboBox *m_countryCode = nullptr;
    UnsavedEdits *m_edits = nullptr;
    QString m_countryCodeText;
    SolarDateField *m_birth = nullptr;
    QList<QAbstractButton *> m_genderOptions;
    KitButton *m_verifyEmail = nullptr;
    KitButton *m_verifyMobile = nullptr;
    KitButton *m_save = nullptr;

    bool m_loading = true;
    bool m_busy = false;
    bool m_loadedOk = false;
    std::optional<QString> m_error;
    std::optional<QJsonObject> m_profile;
    bool m_requireVerifiedContact = false;
    std::optional<int> m_gender;
};

} // namespace korvath
