#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace korvath {

class PortalClient;
class PortalSession;
class TextBlock;

// Guards a section that only signed-in users, or only shareholders, may see. Follows the
// client: signed out (or signed in with the profile not loaded yet) it shows "برای مشاهدهٔ این
// بخش وارد حساب شوید."; for shareholders only, with a profile whose "isShareholder" is not the
// boolean true, "این بخش ویژهٔ سهامداران است."; otherwise the builder's content. The content is
// built afresh whenever the session object changes, so its loads run again for a new session;
// with keepsContentForOwner set, a new session of the same owner (a renewed token) keeps it, so
// typed text and a request in doubt survive a renewal, while another user or a sign-out still
// discards it.
class AccountBoundary : public QWidget
{
    Q_OBJECT

public:
    enum class State { SignInNeeded, ShareholdersOnly, Content };
    Q_ENUM(State)

    AccountBoundary(PortalClient *client, std::function<QWidget *()> builder, bool shareholderOnly = false,
                    QWidget *parent = nullptr);
    ~AccountBoundary() override;

    State state() const { return m_state; }
    // The guarded content, or null when it is not shown.
    QWidget *content() const { return m_content; }
    // The notice text shown instead of the content (empty with the content).
    QString notice() const;

    // Keep the content while PortalSession::ownerKey stays the same across session objects.
    void setKeepsContentForOwner(bool keep) { m_keepForOwner = keep; }
    bool keepsContentForOwner() const { return m_keepForOwner; }

private:
    void refresh();
    void clearContent();

    QPointer<PortalClient> m_client;
    std::function<QWidget *()> m_builder;
    bool m_shareholderOnly;
    bool m_keepForOwner = false;
    // The owner key of the session the content was built for.
    QString m_owner;
    State m_state = State::SignInNeeded;
    std::shared_ptr<const PortalSession> m_session;
    QPointer<QWidget> m_content;
    QWidget *m_noticeBox;
    TextBlock *m_notice;
};

} // namespace korvath
