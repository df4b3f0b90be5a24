#pragma once

#include "admin_console/content_value.h"
#include "admin_console/console_page.h"
#include "system_admin/admin_setting.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class ContentFields;
class TextBlock;
class UnsavedEdits;

// One site settings section as a form: loads the section, shows a copy of it (every secret
// blank) through the form kit, and writes the whole section back with the section's own path
// and method. The bots section adds a button per bot that opens its webhook page; the password
// policy adds the command that requires every account to change its password.
class AdminSettingsPage : public ConsolePage
{
    Q_OBJECT

public:
    AdminSettingsPage(PortalClient *client, const AdminSetting &setting, QWidget *parent = nullptr);
    ~AdminSettingsPage() override;

    // The view permission when granted; else, for the password policy, requirePasswordChange
    // when granted; else the save permission. So the save permission alone opens a section, and
    // requirePasswordChange alone the password policy.
    qint64 permission() const override;
    const AdminSetting &setting() const { return m_setting; }

    void load() override;
    QCoro::Task<> save();
    QCoro::Task<> requirePasswordChanges();

    // The editable copy of the loaded section; none before the first load and while one runs.
    std::optional<ValueMap> values() const { return m_values; }
    QStringList botKeys() const { return m_botKeys; }
    // Whether the form differs from what was loaded.
    bool hasUnsavedEdits() const;

    ContentFields *form() const;
    QAbstractButton *saveButton() const { return m_save; }
    QAbstractButton *reloadButton() const { return m_reload; }
    // Null outside the password policy.
    QAbstractButton *commandButton() const { return m_command; }
    QWidget *commandCard() const { return m_commandCard; }
    QList<QAbstractButton *> webhookButtons() const { return m_webhookButtons; }
    TextBlock *accessText() const { return m_access; }
    // Null when the section has no secret.
    TextBlock *secretNote() const { return m_secretNote; }

    static QString readOnlyText();  // "تنظیمات برای شما فقط قابل مشاهده است."
    static QString loadFailedText(); // "تنظیمات دریافت نشد. دوباره تلاش کنید."
    static QString saveFailedText(); // "ذخیره انجام نشد؛ اطلاعات و دسترسی را بررسی کنید."
    static QString saveUnknownText(); // "نتیجهٔ ذخیره مشخص نیست؛ …"

protected:
    QWidget *createBody() override;
    void refreshBody() override;

private:
    bool saveAllowed();
    void placeLoaded();
    void openWebhook(const QString &key);

    AdminSetting m_setting;
    std::optional<ValueMap> m_values;
    QStringList m_botKeys;
    // Versions of the values, named by the load that read them: the loaded one, the one the
    // form was made from and the one the unsaved edits compare with. The form is made anew for
    // every new version.
    int m_valuesVersion = -1;
    int m_formVersion = -1;
    int m_snapshotVersion = -1;
    UnsavedEdits *m_edits = nullptr;

    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_loaded;
    QPointer<ContentFields> m_form;
    QAbstractButton *m_save = nullptr;
    QAbstractButton *m_command = nullptr;
    QWidget *m_commandCard = nullptr;
    QList<QAbstractButton *> m_webhookButtons;
    TextBlock *m_access = nullptr;
    TextBlock *m_secretNote = nullptr;
    QAbstractButton *m_reload = nullptr;
};

} // namespace korvath
