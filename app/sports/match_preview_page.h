#pragma once

#include <QJsonValue>
#include <QPointer>
#include <QWidget>

namespace korvath {

class DataSection;
class PortalClient;

// The club's next match before kickoff, from sports::endpoints::nextMatchPreview (within 20 s):
// the fixture card, the preview notes, the two teams' league rows side by side, the match
// centre embedded, the result prediction while the kickoff lies ahead, and the latest news.
// It loads once when opened, again only through its retry.
class MatchPreviewPage : public QWidget
{
    Q_OBJECT

public:
    explicit MatchPreviewPage(PortalClient *client, QWidget *parent = nullptr);

    static constexpr int loadLimitMs = 20000;

    DataSection *section() const { return m_section; }
    // The content for a reply (what the section shows once it has loaded).
    QWidget *content(const QJsonValue &reply);

    // The comparison rows: key and label, in order.
    static const QList<QPair<QString, QString>> &comparisonRows();
    // A compared value: its text form in Persian digits, "—" when absent or null.
    static QString comparedValue(const QJsonValue &value);

private:
    QPointer<PortalClient> m_client;
    DataSection *m_section;
};

} // namespace korvath
