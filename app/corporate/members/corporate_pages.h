#pragma once

#include "core/kit/news_pagination.h"
#include "corporate/members/member_records.h"

#include <QCoroTask>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace korvath {

class DataSection;
class PortalClient;
class SwitchButton;

// A pushed page of the shareholders' area: the app bar with `title` over a boundary for
// shareholders that keeps its content across a renewal of the same owner's session.
QWidget *memberAreaPage(PortalClient *client, QWidget *title, std::function<QWidget *()> body);
QWidget *memberAreaPage(PortalClient *client, const QString &title, std::function<QWidget *()> body);
// A page-surface scroll area holding `content` with the given side margins; the bottom margin
// clears the shell's bars.
QScrollArea *memberScrollArea(QWidget *content, int margin);

// The published records of one kind, a page at a time; kind 16 shows the media statistics.
class CorporatePage : public QWidget
{
    Q_OBJECT

public:
    CorporatePage(PortalClient *client, int kind, QWidget *parent = nullptr);

    int kind() const { return m_kind; }
    int page() const { return m_page; }
    bool onlyCurrent() const { return m_onlyCurrent; }
    DataSection *section() const { return m_section; }
    // Kind 2 only; null for the others.
    SwitchButton *onlyCurrentSwitch() const { return m_switch; }
    // The page row of the loaded page; null when none is shown.
    NewsPagination *pagination() const { return m_pagination; }
    QScrollArea *scrollArea() const { return m_scroll; }

    void setPage(int page);
    void setOnlyCurrent(bool onlyCurrent);

private:
    static QCoro::Task<QJsonObject> load(QPointer<PortalClient> client, int kind, int page, bool onlyCurrent);
    QWidget *build(const QJsonObject &reply);
    void reload();

    QPointer<PortalClient> m_client;
    int m_kind;
    int m_page = 1;
    bool m_onlyCurrent = true;
    SwitchButton *m_switch = nullptr;
    DataSection *m_section = nullptr;
    QPointer<NewsPagination> m_pagination;
    QScrollArea *m_scroll = nullptr;
};

// The detail of an election or a period report card: the summary card, one card per question
// and the payroll and monthly cards.
class CorporateDetail : public QWidget
{
    Q_OBJECT

public:
    explicit CorporateDetail(const QJsonObject &detail, QWidget *parent = nullptr);

    // The bordered cards, in order.
    const QList<QWidget *> &cards() const { return m_cards; }

private:
    QList<QWidget *> m_cards;
};

} // namespace korvath
