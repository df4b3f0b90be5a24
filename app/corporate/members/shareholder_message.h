#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <optional>

class QAbstractButton;

namespace korvath {

class FilledButton;
class FormTextField;
class PortalClient;
class TextBlock;
class UnsavedEdits;

// The shareholder's private message to the people who run the system. It is sent once under a
// request id; when the outcome is uncertain the message freezes and the same request can be
// sent again.
class ShareholderMessage : public QWidget
{
    Q_OBJECT

public:
    explicit ShareholderMessage(PortalClient *client, QWidget *parent = nullptr);

    static constexpr int subjectLimit = 120;
    static constexpr int bodyLimit = 2000;

    // Validates and sends (the button's action); does nothing while a send runs.
    void send();

    QString requestId() const { return m_requestId; }
    bool isBusy() const { return m_busy; }
    bool isUncertain() const { return m_uncertain; }
    QString notice() const { return m_notice; }
    FormTextField *subjectField() const { return m_subject; }
    FormTextField *bodyField() const { return m_body; }
    QAbstractButton *sendButton() const;
    TextBlock *noticeBlock() const { return m_noticeBlock; }

Q_SIGNALS:
    // A send finished, whatever its outcome.
    void sendFinished();

private:
    static QCoro::Task<> deliver(QPointer<ShareholderMessage> self, QPointer<PortalClient> client, QString requestId,
                                 QString subject, QString body);
    void finish(std::exception_ptr error);
    void refresh();
    void fitBody();
    void markUnsaved();

    QPointer<PortalClient> m_client;
    FormTextField *m_subject;
    FormTextField *m_body;
    FilledButton *m_button;
    TextBlock *m_noticeBlock;
    QString m_requestId;
    bool m_busy = false;
    bool m_uncertain = false;
    UnsavedEdits *m_edits = nullptr;
    QString m_notice;
    // The trimmed texts the server refused with a certain outcome under m_requestId: the id
    // is kept only for the same message.
    std::optional<std::pair<QString, QString>> m_refused;
    // The texts of the send in progress.
    std::pair<QString, QString> m_sending;
};

} // namespace korvath
