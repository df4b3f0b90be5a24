#pragma once

#include "core/state/load_generation.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace korvath {

class AccountBinding;
class ContentSkeleton;
class ErrorFeedback;
class FocusHints;
class FormTextField;
class PortalClient;
class ListPager;
class TextBlock;

// The corporate record picker: one page of a server list of a lookup kind ("people",
// "parties", "terms", "projects", "document-9"…), searchable for people, parties and surveys,
// paged by "قبلی" and "بعدی". It belongs to the session it opened for: after a sign-out or an
// account change it shows "دسترسی فعال نیست." and drops the replies in flight. Every load
// takes a new generation, so quick page or search changes never mix results.
class CorporateRecordLookup : public QWidget
{
    Q_OBJECT

public:
    // Starts the first load at once.
    CorporateRecordLookup(PortalClient *client, QString kind, QString title, QWidget *parent = nullptr);
    ~CorporateRecordLookup() override;

    // Opens the picker for a kind in a bottom sheet three quarters of the window high, titled,
    // with a drag handle; the row the user took (the server's item, unchanged), or none when
    // the sheet was dismissed (Escape, "انصراف"). The console's chooseCorporateRecord comes
    // here once registerCorporatePages has installed it.
    static QCoro::Task<std::optional<QJsonObject>> open(QWidget *context, PortalClient *client, QString kind,
                                                        QString title);

    QString kind() const { return m_kind; }
    QString title() const { return m_title; }

    // Loads the current page: on open, search, paging and retry.
    QCoro::Task<> load();
    // Back to page 1 with the search text, then load.
    void search();
    void previousPage();
    void nextPage();
    // Takes a row: emits chosen while the picker has access.
    void take(const QJsonObject &row);

    const QList<QJsonObject> &items() const { return m_items; }
    int page() const { return m_page; }
    qint64 total() const { return m_total; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    int generation() const { return m_loads.value(); }

    TextBlock *deniedText() const { return m_denied; }
    bool showsDenied() const;
    // Null for the kinds that do not search.
    FormTextField *searchField() const { return m_search; }
    QAbstractButton *searchButton() const { return m_searchButton; }
    ListPager *pager() const { return m_pager; }
    QAbstractButton *previousButton() const;
    QAbstractButton *nextButton() const;
    TextBlock *pageNumber() const;
    QAbstractButton *retryButton() const { return m_retry; }
    ErrorFeedback *errorFeedback() const { return m_errorFeedback; }
    ContentSkeleton *skeleton() const { return m_skeleton; }
    QList<QAbstractButton *> rowButtons() const { return m_rowButtons; }
    TextBlock *emptyText() const { return m_empty; }

    static QString loadFailureText(); // "فهرست دریافت نشد. دوباره تلاش کنید."
    static QString deniedMessage();   // "دسترسی فعال نیست."

Q_SIGNALS:
    void chosen(const QJsonObject &row);

protected:
    // Whether the picker may work: the console is open to the session and its owner is the
    // one the picker opened for.
    virtual bool hasAccess() const;
    // Shows a reply of the current page as a load would (the gallery's samples).
    void showReply(const QJsonValue &reply);

private:
    void rebuild();
    // Puts the rows of a page in place of the shown ones.
    void setItems(QList<QJsonObject> items);

    PortalClient *m_client;
    QString m_kind;
    QString m_title;
    AccountBinding *m_account;
    QList<QJsonObject> m_items;
    int m_page = 1;
    qint64 m_total = 0;
    int m_span;
    LoadGeneration m_loads;
    bool m_loading = true;
    std::optional<QString> m_error;

    QStackedWidget *m_views = nullptr;
    TextBlock *m_denied = nullptr;
    QVBoxLayout *m_column = nullptr;
    FormTextField *m_search = nullptr;
    QAbstractButton *m_searchButton = nullptr;
    ErrorFeedback *m_errorFeedback = nullptr;
    QString m_shownError;
    ContentSkeleton *m_skeleton = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QList<QAbstractButton *> m_rowButtons;
    TextBlock *m_empty = nullptr;
    ListPager *m_pager = nullptr;
    QAbstractButton *m_retry = nullptr;
    // A page or a search read: a focus lost inside waits for what it shows, then goes back to
    // the pressed control, or to what stands in its place.
    FocusHints *m_hints = nullptr;
};

} // namespace korvath
