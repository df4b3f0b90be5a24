#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QScrollArea;
class QStackedWidget;

namespace korvath {

class PortalClient;
class TextBlock;

// The frame of every editorial page: the app bar with the title over the brand surface and,
// on the page surface, the body (centred at the top, at most 760 wide, scrolling, 18 around
// it) while the account may use the console, holds the page's permission when one is given,
// and is the account that was signed in when the page opened; otherwise only the centred text
// "دسترسی این بخش در دسترس نیست.". It follows every change of the client; the body is kept
// while hidden, so the same account coming back finds it as it was.
class StaffScreen : public QWidget
{
    Q_OBJECT

public:
    StaffScreen(PortalClient *client, const QString &title, QWidget *body = nullptr,
                std::optional<qint64> permission = std::nullopt, QWidget *parent = nullptr);

    static const QString &noAccessText();
    static constexpr int maxBodyWidth = 760;

    PortalClient *client() const;
    // Replaces the body (the old one is deleted).
    void setBody(QWidget *body);
    QWidget *body() const { return m_body; }
    // Whether the body is what the page shows now.
    bool allowed() const;
    // The owner the page is bound to; empty when it opened signed out.
    const QString &owner() const { return m_owner; }
    QScrollArea *scrollArea() const { return m_scroll; }

private:
    void follow();

    QPointer<PortalClient> m_client;
    std::optional<qint64> m_permission;
    QString m_owner;
    QStackedWidget *m_stack;
    QScrollArea *m_scroll;
    QWidget *m_column;
    QPointer<QWidget> m_body;
    QWidget *m_denied;
};

} // namespace korvath
