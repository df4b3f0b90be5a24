#pragma once

#include "core/state/load_generation.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QGridLayout;
class QStackedWidget;
class QVBoxLayout;

namespace korvath {

class AccountBinding;
class AdminFact;
class PortalClient;
class TextBlock;

// The four summary cards of the installation report: two to a row when there is room (at
// least 340 wide and text scaled below 1.5), else one.
class InstallationCards : public QWidget
{
    Q_OBJECT

public:
    explicit InstallationCards(const QList<QWidget *> &cards, QWidget *parent = nullptr);

    static constexpr int twoColumnWidth = 340;
    static constexpr qreal twoColumnScaleLimit = 1.5;
    static int columnsAt(int width);

    int columns() const { return m_columns; }
    QList<QWidget *> cards() const { return m_cards; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(int columns);

    QList<QWidget *> m_cards;
    QGridLayout *m_grid;
    int m_columns = 0;
};

// The server's statistics of client installations: totals, recent activity, installations by
// platform and by version, and new installations per day. installationStatistics shows it. The
// page follows the signed-in user: another account, or losing the permission, clears it; a new
// account with it loads.
class AdminInstallationsPage : public QWidget
{
    Q_OBJECT

public:
    explicit AdminInstallationsPage(PortalClient *client, QWidget *parent = nullptr);
    ~AdminInstallationsPage() override;

    QCoro::Task<> load();

    std::optional<QJsonObject> statistics() const { return m_statistics; }
    std::optional<QString> error() const { return m_error; }
    bool isLoading() const { return m_loading; }
    bool allowed() const;

    QAbstractButton *refreshButton() const { return m_refresh; }
    // Whether the report (not the no-access notice) is shown.
    bool showsReport() const;
    // What the report shows, in order (null when absent).
    InstallationCards *summary() const { return m_summary; }
    QList<AdminFact *> platformFacts() const { return m_platformFacts; }
    QList<AdminFact *> versionFacts() const { return m_versionFacts; }
    QList<AdminFact *> dayFacts() const { return m_dayFacts; }
    // The headings and notices of the report, in order.
    QStringList reportTexts() const;

    static QString failedText(); // "دریافت آمار نصب انجام نشد؛ دوباره تلاش کنید."

private:
    // Nothing of the last account, or of access now lost, stays; the account may see it: loads.
    void startOver();
    void rebuild();
    void placeReport();

    PortalClient *m_client;
    AccountBinding *m_account;
    std::optional<QJsonObject> m_statistics;
    std::optional<QString> m_error;
    bool m_loading = false;
    LoadGeneration m_loads;

    QStackedWidget *m_stack = nullptr;
    QAbstractButton *m_refresh = nullptr;
    QVBoxLayout *m_dynamic = nullptr;
    InstallationCards *m_summary = nullptr;
    QList<AdminFact *> m_platformFacts;
    QList<AdminFact *> m_versionFacts;
    QList<AdminFact *> m_dayFacts;
    QStringList m_reportTexts;
};

} // namespace korvath
