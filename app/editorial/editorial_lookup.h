#pragma once

#include "editorial/editorial_rows.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace korvath {

class CardButton;
class DataSection;
class PortalClient;
class TextBlock;

// An ordered set of ids that a form owns and its lookups change in place.
class IdSelection : public QObject
{
    Q_OBJECT

public:
    explicit IdSelection(QList<qint64> ids = {}, QObject *parent = nullptr);

    const QList<qint64> &ids() const { return m_ids; }
    bool contains(qint64 id) const { return m_ids.contains(id); }
    void add(qint64 id);
    void remove(qint64 id);
    void setIds(const QList<qint64> &ids);

Q_SIGNALS:
    void changed();

private:
    QList<qint64> m_ids;
};

// The options inside a lookup's sheet: the whole category tree (category mode) or the
// server's hashtags searched and paged (hashtag mode), each a selectable row over the working
// ids; marking a row also keeps its title as the id's working name.
class LookupOptions : public QWidget
{
    Q_OBJECT

public:
    LookupOptions(PortalClient *client, IdSelection *workingIds, bool enabled, bool categoryMode,
                  QHash<qint64, QString> *workingNames, QWidget *parent = nullptr);

    const QString &search() const { return m_search; }
    int pageIndex() const { return m_pageIndex; }
    DataSection *section() const { return m_section; }
    // Submits a search (trimmed; page index 0); the same search on page 0 loads nothing.
    void submitSearch(const QString &text);
    void setPageIndex(int index);

private:
    QWidget *build(const QJsonValue &reply);
    void reload();

    QPointer<PortalClient> m_client;
    IdSelection *m_working;
    bool m_enabled;
    bool m_categoryMode;
    QHash<qint64, QString> *m_names;
    QString m_search;
    int m_pageIndex = 0;
    DataSection *m_section = nullptr;
};

// The chip picker of a form: the label on a card with the chosen items as chips (each with a
// delete control while enabled), and a sheet (85 % of the window) with the options, whose
// choices become the selection only when confirmed.
class EditorialLookup : public QWidget
{
    Q_OBJECT

public:
    EditorialLookup(PortalClient *client, const QString &label, IdSelection *selected, bool enabled, bool categoryMode,
                    const QJsonArray &initialRows, QWidget *parent = nullptr);

    static const QString &chosenWithoutName();

    void setEnabledChoice(bool enabled);
    bool enabledChoice() const { return m_enabled; }
    const QHash<qint64, QString> &names() const { return m_names; }
    // The chips shown, in order: their texts.
    QStringList chipTexts() const;
    CardButton *card() const { return m_card; }

    // Opens the sheet and applies a confirmed choice.
    QCoro::Task<> choose();

private:
    void render();

    QPointer<PortalClient> m_client;
    QString m_label;
    QPointer<IdSelection> m_selected;
    bool m_enabled;
    bool m_categoryMode;
    QHash<qint64, QString> m_names;
    CardButton *m_card;
    QWidget *m_chips;
};

// The hashtag lookup under its own name, labelled "هشتگ‌ها".
class EditorialHashtagLookup : public EditorialLookup
{
    Q_OBJECT

public:
    EditorialHashtagLookup(PortalClient *client, IdSelection *selected, bool enabled, const QJsonArray &initialRows,
                           QWidget *parent = nullptr);
};

} // namespace korvath
