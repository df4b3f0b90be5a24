#pragma once

#include "admin_console/guarded_write.h"
#include "core/net/endpoint.h"
#include "core/state/load_generation.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QProgressBar;
class QStackedWidget;
class QVBoxLayout;

namespace korvath {

class AccountBinding;
class ActionAnswer;
class AnswerPlaces;
class EditorFooter;
class FormTextField;
class PortalClient;
class TextBlock;
class UnsavedEdits;

// The registered releases of the application with their activation, and, for a release
// manager (releasesManage), the draft of a new release pasted as the description of the file
// already put at the fixed download path. releasesView shows the list only. The page follows
// the signed-in user: a change of account resets it and loads again when the new user may see it.
class AdminAppReleasesPage : public QWidget
{
    Q_OBJECT

public:
    explicit AdminAppReleasesPage(PortalClient *client, QWidget *parent = nullptr);
    ~AdminAppReleasesPage() override;

    bool allowed() const;
    bool mayManage() const;

    QCoro::Task<> load(bool preserveFeedback = false);
    // Registers the pasted draft.
    QCoro::Task<> save();
    // Switches one release on or off for download, after asking.
    QCoro::Task<> changeActivation(QJsonObject row);

    const QList<QJsonObject> &releases() const { return m_releases; }
    // A read of the list or a write runs.
    bool isBusy() const { return m_loading || m_write.isBusy(); }
    std::optional<QString> error() const { return m_write.error(); }
    std::optional<QString> notice() const { return m_write.notice(); }
    std::optional<QString> draftError() const { return m_draftError; }
    // Shown after a draft the update check would not offer (no notes, a version not like 1.2.3).
    bool showsDraftWarning() const { return m_draftWarning; }

    FormTextField *draftField() const { return m_draft; }
    // The draft's foot: its save, and the answer to it.
    EditorFooter *footer() const { return m_footer; }
    QAbstractButton *saveButton() const { return m_save; }
    QAbstractButton *refreshButton() const { return m_refresh; }
    QWidget *draftSection() const { return m_draftSection; }
    TextBlock *deniedText() const { return m_denied; }
    TextBlock *introText() const { return m_intro; }
    // Whether the list (not the no-access text) is shown.
    bool showsList() const;
    // The cards of the releases, in order, and a card's activation button (null without
    // releasesManage).
    QList<QWidget *> cards() const { return m_cards; }
    static QAbstractButton *cardButton(QWidget *card);
    // Where the answer to the last action stands now: at the draft's button or in a release's
    // row; null above the list.
    ActionAnswer *answer() const;

    static QString draftErrorText();  // "مشخصات فایل نسخه کامل یا معتبر نیست."
    static QString changeFailedText(); // "نتیجهٔ عملیات تأیید نشد؛ …"
    static QString listFailedText();   // "فهرست نسخه‌ها دریافت نشد؛ دوباره تلاش کنید."
    static QString draftWarningText(); // the update check offers no such release

private:
    // The page's parts: the no-access text; the list's introduction, the draft's section (for
    // a release manager), then the list itself with its refresh.
    QWidget *deniedPage();
    void addIntro(QVBoxLayout *column);
    QWidget *makeDraftSection();
    void addList(QVBoxLayout *column);
    // Nothing of the last account, or of access now lost, stays; the account may see it: loads.
    void startOver();
    void rebuild();
    QWidget *card(const QJsonObject &row);
    // What a write does once it is done beside saying so.
    enum class AfterWrite { Nothing, ClearDraft };
    QCoro::Task<> mutate(Endpoint endpoint, QByteArray body, QString success, AfterWrite after);
    void draftEdited();

    PortalClient *m_client;
    AccountBinding *m_account;
    QList<QJsonObject> m_releases;
    // A read of the list runs.
    bool m_loading = false;
    // The draft's save and the activations, and the answer to the last action.
    GuardedWrite m_write;
    std::optional<QString> m_draftError;
    bool m_draftWarning = false;
    // The draft's save is answered at its footer, a release's change in its row, the rest above
    // the list.
    AnswerPlaces *m_places = nullptr;
    LoadGeneration m_loads;
    bool m_placingDraft = false;
    UnsavedEdits *m_edits = nullptr;

    QStackedWidget *m_stack = nullptr;
    TextBlock *m_denied = nullptr;
    TextBlock *m_intro = nullptr;
    QWidget *m_draftSection = nullptr;
    FormTextField *m_draft = nullptr;
    EditorFooter *m_footer = nullptr;
    TextBlock *m_warning = nullptr;
    QAbstractButton *m_save = nullptr;
    QAbstractButton *m_refresh = nullptr;
    QProgressBar *m_progress = nullptr;
    QVBoxLayout *m_dynamic = nullptr;
    QList<QWidget *> m_cards;
};

} // namespace korvath
