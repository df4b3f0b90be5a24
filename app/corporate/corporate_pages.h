#pragma once

#include "core/kit/news_pagination.h"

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

// One labelled value of a published record.
struct MemberFieldRow
{
    QString key;
    QString label;
    QString value;
};

// The rows members see of a record: the known keys in the label table's order, whatever the
// record's own order; null, missing and empty values left out.
QList<MemberFieldRow> recordFields(const QJsonObject &record);
// The display text of one value: dates as Solar dates, numbers and digit texts grouped in
// Persian digits, the asset number (an identifier) in Persian digits without grouping, any
// other text as it is.
QString memberFieldValue(const QString &key, const QJsonValue &value);
// The number of pages the page row offers for a list reply, none when no row is shown; pages
// hold 12 assets (kind 18), the other kinds only say whether a next page exists.
std::optional<int> memberPageCount(int kind, int page, const QJsonObject &reply);
// The display name of a media record's source or medium.
QString mediaSourceTitle(const QJsonObject &record);

// A pushed page of the shareholders' area: the app bar with `title` over a boundary for
// shareholders that keeps its content across a renewal of the same owner's session.
QWidget *memberAreaPage(PortalClient *client, QWidget *title, std::function<QWidget *()> body);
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

// The photos of one asset as decoded off the UI thread: a null image where the data URL or
// its bytes cannot be shown.
QList<QImage> decodeMemberPhotos(const QJsonValue &reply, int width);

} // namespace korvath
