#pragma once

#include "admin_console/guarded_write.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class AccountBinding;
class AnswerPlaces;
class TextBlock;
class Chip;
class EditorFooter;
class ErrorFeedback;
class FormTextField;
class KitButton;
class PortalClient;
class StatusFeedback;
class UnsavedEdits;

// The notification centre: queues one push notification for the subscribed devices of web
// browsers, the Android application (one permission to see it, another to send) or both; the
// destination's title, text and in-app path come from the server (only "home" lets staff
// write them); all consenting devices or one found through the recipient lookup. The queue
// request keeps its request id after a failure, so a repeat is queued once. The send is
// answered at its footer.
class AdminNotificationsPage : public QWidget
{
    Q_OBJECT

public:
    explicit AdminNotificationsPage(PortalClient *client, QWidget *parent = nullptr);
    ~AdminNotificationsPage() override;

    QCoro::Task<> load();
    QCoro::Task<> chooseTarget(QString kind);
    QCoro::Task<> send();
    QCoro::Task<> chooseRecipient();
    void choosePlatforms(int platforms);
    void chooseAudience(bool all);
    void startNew();

    bool canSend() const;
    // Whether any platform may be seen (any of viewPermissions()); without one the page shows
    // only "دسترسی به این بخش فعال نیست." and sends nothing.
    bool mayView() const;
    // Each platform's permissions: web browsers, then the Android application.
    static QList<qint64> viewPermissions();
    static QString deniedMessage();
    // The queue request's body for the values as they stand (keys in the server's order).
    QByteArray queueBody();

    int platforms() const { return m_platforms; }
    QString kind() const { return m_kind; }
    bool allSubscribers() const { return m_all; }
    std::optional<QJsonObject> recipient() const { return m_recipient; }
    std::optional<QJsonObject> audience() const { return m_audience; }
    bool isSending() const { return m_write.isBusy(); }
    bool isLoading() const { return m_loading; }
    bool isUncertain() const { return m_write.isUncertain(); }
    std::optional<QString> error() const { return m_write.error(); }
    std::optional<QString> receipt() const { return m_receipt; }
    QString requestId();

    // The platform choices offered, in order, with their values.
    QList<QPair<int, QString>> platformChoices() const;
    QList<Chip *> platformChips() const { return m_platformChips; }
    QList<Chip *> kindChips() const { return m_kindChips; }
    FormTextField *titleField() const { return m_title; }
    FormTextField *textField() const { return m_text; }
    FormTextField *pathField() const { return m_path; }
    EditorFooter *footer() const { return m_footer; }
    QAbstractButton *sendButton() const;
    QAbstractButton *recipientButton() const;
    // The message under the recipient, shown while a send stands refused for want of one.
    TextBlock *recipientMessage() const { return m_recipientMessage; }
    QAbstractButton *newButton() const;
    // The audience line shown, empty when none.
    QString audienceText() const;

    // Whether a path is an in-app path: starts with "/", not "//", no backslash.
    static bool validPath(const QString &path);

private:
    // The parts of the form, in their order: the platforms and the destination's kind; the
    // reads' progress and answers with the audience; the notification's texts; the send and
    // the page's other actions.
    void addDestination(QVBoxLayout *column);
    void addAudience(QVBoxLayout *column);
    void addTexts(QVBoxLayout *column);
    void addActions(QVBoxLayout *column);
    void rebuild();
    // Marks the texts that do not pass; the first of them, else none.
    QWidget *firstInvalid();
    // The question before the queue request, for all devices or the one picked; true when confirmed.
    QCoro::Task<bool> confirmSend();

    PortalClient *m_client;
    // Each read and send is for the account signed in when it starts.
    AccountBinding *m_account;
    int m_platforms;
    bool m_all = true;
    std::optional<QJsonObject> m_recipient;
    QString m_kind = QStringLiteral("home");
    bool m_loading = false;
    bool m_confirming = false;
    // The queue request, and the answer to the last read or send.
    GuardedWrite m_write;
    std::optional<QJsonObject> m_audience;
    std::optional<QString> m_receipt;
    QString m_requestId;

    QVBoxLayout *m_banners = nullptr;
    QList<Chip *> m_platformChips;
    QList<Chip *> m_kindChips;
    QList<Chip *> m_audienceChips;
    FormTextField *m_title = nullptr;
    FormTextField *m_text = nullptr;
    FormTextField *m_path = nullptr;
    KitButton *m_recipientButton = nullptr;
    // Under the recipient, once a send was refused for want of one, until one is chosen.
    TextBlock *m_recipientMessage = nullptr;
    EditorFooter *m_footer = nullptr;
    // The send's error stands at its footer; the reads' above, with the audience.
    AnswerPlaces *m_places = nullptr;
    KitButton *m_send = nullptr;
    KitButton *m_refresh = nullptr;
    KitButton *m_new = nullptr;
    QWidget *m_progress = nullptr;
    QString m_audienceText;
    QWidget *m_form = nullptr;
    QWidget *m_denied = nullptr;
    UnsavedEdits *m_edits = nullptr;
};

} // namespace korvath
