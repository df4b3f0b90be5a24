#pragma once

#include "admin_console/console_page.h"
#include "core/net/permissions.h"

#include <QJsonObject>

#include <optional>

class QPlainTextEdit;
class QVBoxLayout;

namespace korvath {

class AdminFact;

// Every field of one system log event (fullAccess only): one fact per field present, the stack
// trace in a read-only box of its own, and last the event's time.
class SecurityLogDetails : public ConsolePage
{
    Q_OBJECT

public:
    SecurityLogDetails(PortalClient *client, qint64 id, QWidget *parent = nullptr);
    ~SecurityLogDetails() override;

    // The most of one value a fact shows; a longer one is cut with "…".
    static constexpr int factTextCap = 4000;

    qint64 permission() const override { return Permission::fullAccess; }
    void load() override;

    qint64 eventId() const { return m_id; }
    const std::optional<QJsonObject> &entry() const { return m_entry; }
    QList<AdminFact *> facts() const { return m_facts; }
    // The stack trace's box; null when the event has none.
    QPlainTextEdit *stackTrace() const { return m_stackTrace; }

protected:
    QWidget *createBody() override;
    void refreshBody() override;

private:
    qint64 m_id;
    std::optional<QJsonObject> m_entry;
    bool m_stale = false;

    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    QList<AdminFact *> m_facts;
    QPlainTextEdit *m_stackTrace = nullptr;
    QList<QWidget *> m_shown;
};

} // namespace korvath
