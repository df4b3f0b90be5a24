#pragma once

#include "core/kit/kit_buttons.h"
#include "core/kit/load_state_view.h"
#include "core/kit/portal_page_chrome.h"
#include "core/state/load_generation.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class AccountBinding;
class Endpoint;
class FocusHints;
class KitButton;
class ListPager;
class PageLoadingGate;
class PortalClient;
class SearchRow;
class TaxonomyEditorPage;
class TextBlock;

// What tells the category list and the hashtag list apart.
struct TaxonomyListShape
{
    qint64 listPermission;
    qint64 createPermission;
    qint64 editPermission;
    qint64 deletePermission;
    const Endpoint *list = nullptr;   // a page of the taxonomy
    const Endpoint *remove = nullptr; // deleting a row
    QString route;                    // of the editor pages
    QString title;
    QString searchLabel;
    QString newLabel;
    QString loadingText;
    QString deletingText;
    QString emptyText;
    QString loadFailedText;
    QString deleteFailedText;
    QString deleteTitle;
    QString deleteQuestion; // before «title»
    QString deleteButton;
    QString editTooltip;
    QString deleteTooltip;
    QString rowIcon;
    bool deleteInErrorColour = false;
    // Reads a reply into rows and a total count for a page index; throws when it has the
    // wrong shape.
    std::function<std::pair<QList<QJsonObject>, qint64>(const QJsonValue &reply, int pageIndex)> readReply;
    // The facts under a row's title ({label, value}).
    std::function<QList<std::pair<QString, QString>>(const QJsonObject &row)> rowFacts;
    // The editor of a record (none: a new one), bound to the list's owner.
    std::function<TaxonomyEditorPage *(PortalClient *client, std::optional<qint64> id, const std::optional<QString> &owner)>
        editor;
};

// A staff list of categories or hashtags: search, twenty a page, delete with confirmation and
// the editor for a new or an existing record. Bound to the account that opened it (`owner`):
// after a sign-out or an account change every action stays off for good. Overtaken replies
// and replies after the page went are dropped by the load generation.
class TaxonomyListPage : public QWidget
{
    Q_OBJECT

public:
    TaxonomyListPage(PortalClient *client, TaxonomyListShape shape, QWidget *parent = nullptr);
    ~TaxonomyListPage() override;

    static const QString &noAccessText(); // "دسترسی به این بخش فعال نیست."
    // Fills `content` (of `page`) with the scrolling column that the category and hashtag
    // pages build on, or with the no-access notice and nullptr when the account may not.
    static QVBoxLayout *bodyColumn(QWidget *page, QWidget *content, bool allowed, int spacing);
    // The same column for an editor's form: the console editors' side margins, the scroll bar's
    // room kept beside them whether or not the bar shows.
    static QVBoxLayout *editorColumn(QWidget *page, QWidget *content);
    // Gives `page` its frame with the brand app bar titled `title` over `host` on the page's
    // ground, behind the gate if given, and `host` a column for the rebuilt content.
    static PageFrame brandedFrame(QWidget *page, const QString &title, QWidget *host,
                                  std::optional<PageFrameGate> gate = std::nullopt);
    // How the lists and the hashtag editor show their read: its line labelled `loadingLabel`,
    // then a failure as a line in the error colour with "دریافت دوباره" at the reading end.
    static LoadStateLook loadLook(const QString &loadingLabel);

    bool allows(qint64 permission) const;
    const QList<QJsonObject> &rows() const { return m_rows; }
    int pageIndex() const { return m_pageIndex; }
    qint64 totalCount() const { return m_total; }
    bool loading() const { return m_loading; }
    bool deleting() const { return m_deleting; }
    const std::optional<QString> &error() const { return m_error; }
    // Pages of 20; the pager shows only when there is more than one.
    static constexpr int pageSize = 20;
    bool showsPager() const { return m_total > pageSize; }

    SearchRow *searchRow() const { return m_search; }
    KitButton *newButton() const { return m_new; }
    QAbstractButton *previousButton() const;
    QAbstractButton *nextButton() const;
    // The body below the app bar: the list, or the no-access text without the list permission.
    QWidget *content() const { return m_content; }

    QCoro::Task<> load();
    QCoro::Task<> edit(std::optional<QJsonObject> row);
    QCoro::Task<> remove(QJsonObject row);
    void searchNow();
    void setPageIndex(int index);

Q_SIGNALS:
    void settled();

private:
    void render();
    QWidget *rowCard(const QJsonObject &row);
    void setDeleting(bool deleting);

    QPointer<PortalClient> m_client;
    TaxonomyListShape m_shape;
    AccountBinding *m_account;
    QList<QJsonObject> m_rows;
    int m_pageIndex = 0;
    qint64 m_total = 0;
    LoadGeneration m_loads;
    bool m_loading = true;
    bool m_deleting = false;
    std::optional<QString> m_error;

    PageLoadingGate *m_gate;
    QWidget *m_surfaceHost;
    // The focus across a rebuilt column: a page's button keeps its place.
    FocusHints *m_hints;
    SearchRow *m_search;
    KitButton *m_new;
    QPointer<QWidget> m_content;
    QPointer<ListPager> m_pager;
};

// Deletes the widgets that have no parent now (a form's widgets kept out of its rebuilt column).
void deleteDetached(const QList<QWidget *> &widgets);
// Takes a rebuilt column away: a focus inside it waits with the keeper for the new column, and
// the column goes once the current event is done (a pager's button may still be in its click).
// The widgets that outlive each column (a search row with what was typed) are taken out of it
// for the next one, after the keeper noted where the focus stood among them all, as the next
// column will hold them.
void dropColumn(FocusHints *hints, QWidget *column, const QList<QWidget *> &kept = {});

} // namespace korvath
