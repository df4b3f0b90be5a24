#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QLineEdit;
class QTextEdit;

namespace korvath {

class DataSection;
class FocusHints;
class KitButton;
class PortalClient;
class TextBlock;
class UnsavedEdits;

// The checks of the comment form, on the trimmed texts; each gives its message or empty text.
QString commentNameError(const QString &name);
QString commentEmailError(const QString &email);
QString commentContentError(const QString &content);

// One published comment with its replies, indented level by level. Replies of a comment at
// maxDepth are not shown, so at most maxDepth + 1 levels appear. Every text is plain text.
class CommentView : public QWidget
{
    Q_OBJECT

public:
    CommentView(const QJsonObject &comment, int depth = 0, QWidget *parent = nullptr);

    static constexpr int maxDepth = 6;
    static constexpr int indent = 14;

    int depth() const { return m_depth; }
    QList<CommentView *> replies() const { return m_replies; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyIndent();

    int m_depth;
    QList<CommentView *> m_replies;
};

// The comment block at the foot of an article: the published comments and a form through
// which anyone sends one. A sent comment is shown only after moderation, so the block says so.
// A send whose outcome is unknown is never offered again: the form locks until the page is
// opened anew. What is typed and not sent marks the page as holding unsaved edits.
class ArticleComments : public QWidget
{
    Q_OBJECT

public:
    ArticleComments(PortalClient *client, qint64 articleId, QWidget *parent = nullptr);
    ~ArticleComments() override;

    static constexpr int maxName = 100;
    static constexpr int maxEmail = 250;
    static constexpr int maxContent = 2000;

    qint64 articleId() const { return m_articleId; }

    // Validates and sends; nothing while a send runs or the form is locked.
    void send();

    bool isSending() const { return m_sending; }
    // Locked after a send whose outcome is unknown.
    bool isLocked() const { return m_locked; }
    // The last outcome message; empty when none.
    QString notice() const { return m_notice; }
    // Raised by every accepted comment; each value loads the list anew.
    int revision() const { return m_revision; }

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *emailField() const { return m_email; }
    QTextEdit *contentField() const { return m_content; }
    KitButton *sendButton() const { return m_send; }
    DataSection *list() const { return m_list; }
    // The messages shown under the fields; empty when none.
    QString nameError() const;
    QString emailError() const;
    QString contentError() const;

Q_SIGNALS:
    // A send ended, in any way.
    void sendFinished();

private:
    bool validate();
    QCoro::Task<> run(QString name, QString email, QString content);
    void setSending(bool sending);
    void setNotice(const QString &notice);
    void lock();

    PortalClient *m_client;
    qint64 m_articleId;
    bool m_sending = false;
    bool m_locked = false;
    QString m_notice;
    int m_revision = 0;

    DataSection *m_list = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_email = nullptr;
    QTextEdit *m_content = nullptr;
    TextBlock *m_nameError = nullptr;
    TextBlock *m_emailError = nullptr;
    TextBlock *m_contentError = nullptr;
    KitButton *m_send = nullptr;
    UnsavedEdits *m_edits = nullptr;
    QWidget *m_noticeBox = nullptr;
    TextBlock *m_noticeText = nullptr;
    // A send disables the form: the focus waits for it.
    FocusHints *m_work;
};

} // namespace korvath
