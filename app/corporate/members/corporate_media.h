#pragma once

#include "core/kit/rounded_surface.h"
#include "corporate/members/member_records.h"

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace korvath {

class ClockAnimation;
class IconView;
class TextBlock;

// The accent colour of a medium: its channel colour for 2 to 9, the theme's primary otherwise.
QColor memberMediumAccent(qint64 number);

// The month-by-month history of one medium.
class MemberMediaHistory : public RoundedSurface
{
    Q_OBJECT

public:
    MemberMediaHistory(QList<QJsonObject> history, QColor color, QWidget *parent = nullptr);

    // The change text of row `index` against the row before it.
    QString delta(qsizetype index) const;
    const QList<QJsonObject> &history() const { return m_history; }

private:
    QList<QJsonObject> m_history;
    QColor m_color;
};

// One published media record: collapsed to its medium, title and date; expanded to its rows
// and those of its metrics.
class MemberMediaRecord : public RoundedSurface
{
    Q_OBJECT

public:
    explicit MemberMediaRecord(const QJsonObject &record, QWidget *parent = nullptr);

    QString identityKey() const { return m_key; }
    QString title() const;
    QString subtitle() const;
    bool isExpanded() const { return m_details && !m_details->isHidden(); }
    void setExpanded(bool expanded);
    QWidget *header() const { return m_header; }
    IconView *chevron() const { return m_chevron; }
    // The open record's divider and rows, once opened.
    QWidget *details() const { return m_details; }

private:
    QJsonObject m_record;
    QString m_key;
    QWidget *m_header;
    IconView *m_chevron = nullptr;
    TextBlock *m_title;
    TextBlock *m_subtitle;
    QPointer<QWidget> m_details;
};

// The media statistics of the members' list for kind 16: a card per medium with its latest
// count and change, the history of the chosen medium, and the media records.
class CorporateMedia : public QWidget
{
    Q_OBJECT

public:
    explicit CorporateMedia(const QJsonObject &reply, QWidget *parent = nullptr);

    // The medium whose history is shown; none without trend points.
    std::optional<qint64> chosenMedium() const;
    // Chooses a medium (a card's press): rebuilds, then scrolls its history into view.
    void select(qint64 channel);

    const QList<QWidget *> &cards() const { return m_cards; }
    QWidget *historyHeading() const { return m_historyHeading; }
    MemberMediaHistory *history() const { return m_history; }
    QList<MemberMediaRecord *> records() const;

private:
    void rebuild();
    QWidget *mediumCard(const MemberMediaSeries &series, bool isChosen);
    void addRecords(QVBoxLayout *column);
    void scrollToHistory();

    QJsonObject m_reply;
    QList<MemberMediaSeries> m_media;
    std::optional<qint64> m_selected;
    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
    QList<QWidget *> m_cards;
    QPointer<QWidget> m_historyHeading;
    QPointer<MemberMediaHistory> m_history;
    ClockAnimation *m_scroll = nullptr;
};

} // namespace korvath
