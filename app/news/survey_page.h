#pragma once

#include "core/kit/card_button.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace korvath {

class DataSection;
class PortalClient;
class SurveyForm;
class SurveyTile;
class TextBlock;

// The surveys tab: the open surveys of the site (news::endpoints::surveys), each a tile
// that opens the survey's page. The shell builds a new page for every session object, so the
// list is loaded again on every sign-in, sign-out and renewal.
class SurveyListPage : public QWidget
{
    Q_OBJECT

public:
    explicit SurveyListPage(PortalClient *client, QWidget *parent = nullptr);

    DataSection *section() const { return m_section; }
    // The tiles of the loaded list, in order.
    QList<SurveyTile *> tiles() const;

    static QCoro::Task<QJsonValue> loadList(QPointer<PortalClient> client);
    // Opens the page of one list item on the nearest navigator.
    void open(const QJsonObject &item);

private:
    QWidget *present(const QJsonValue &list);

    QPointer<PortalClient> m_client;
    QVBoxLayout *m_column;
    DataSection *m_section;
};

// One survey of the list: bold title, the subtitle (shareholders only, signed-in users only,
// or the description) and a chevron at the end, on a card whose layer also shows the focus.
class SurveyTile : public CardButton
{
    Q_OBJECT

public:
    explicit SurveyTile(QJsonObject item, QWidget *parent = nullptr);

    QJsonObject item() const { return m_item; }
    // The subtitle shown for a list item.
    static QString subtitleFor(const QJsonObject &item);
    QString subtitle() const;

    QSize sizeHint() const override;

private:
    QJsonObject m_item;
    TextBlock *m_title;
    TextBlock *m_subtitle;
};

// The page of one survey: its title in the app bar, the survey loaded
// (news::endpoints::survey) and shown as a SurveyForm.
class SurveyPage : public QWidget
{
    Q_OBJECT

public:
    SurveyPage(PortalClient *client, QJsonObject item, QWidget *parent = nullptr);

    DataSection *section() const { return m_section; }
    // The form once the survey is loaded, else null.
    SurveyForm *form() const;

    static QCoro::Task<QJsonValue> loadSurvey(QPointer<PortalClient> client, QString id);

private:
    DataSection *m_section;
};

} // namespace korvath
