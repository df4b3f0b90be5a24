#pragma once

#include "admin_console/guarded_write.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace korvath {

class AccountBinding;
class AnswerPlaces;
class EditorFooter;
class FormTextField;
class PortalClient;
class SwitchButton;
class UnsavedEdits;

// The three server settings of short news: the longest text, how many recent items the home
// strip receives, and whether a newly published item goes to Telegram at once. Bound to the
// session owner it opened for; loads and saves only for that owner with shortNewsSettings.
class VantraSettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit VantraSettingsPage(PortalClient *client, QWidget *parent = nullptr);

    bool owns() const;
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_write.isBusy(); }
    bool isLoaded() const { return m_loaded; }
    QString errorText() const { return m_write.error().value_or(QString()); }
    FormTextField *maximumField() const { return m_maximum; }
    FormTextField *recentField() const { return m_recent; }
    SwitchButton *immediateSwitch() const { return m_immediate; }
    // The save's button and the answer to it.
    EditorFooter *footer() const { return m_footer; }

    QCoro::Task<> load();
    QCoro::Task<> save();

Q_SIGNALS:
    void saved();

private:
    void refresh();
    bool allowed() const;

    QPointer<PortalClient> m_client;
    AccountBinding *m_account;
    bool m_loading = true;
    bool m_loaded = false;
    // The save, and the answer to the last load or save.
    GuardedWrite m_write;
    // The save's error stands at its footer; a load's above the form.
    AnswerPlaces *m_places = nullptr;
    QVBoxLayout *m_body;
    QWidget *m_state = nullptr;
    QWidget *m_form;
    QScrollArea *m_scroll = nullptr;
    UnsavedEdits *m_edits = nullptr;
    QWidget *m_notice = nullptr;
    QVBoxLayout *m_formColumn;
    FormTextField *m_maximum;
    FormTextField *m_recent;
    SwitchButton *m_immediate;
    EditorFooter *m_footer;
};

} // namespace korvath
