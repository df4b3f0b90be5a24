#pragma once

#include "core/state/load_generation.h"
#include "vantra/vantra_vesk.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace korvath {

class AccountBinding;
class AnswerPlaces;
class FocusHints;
class FormTextField;
class ListPager;
class PortalClient;
class VantraImmediateDispatch;

// The staff page of short news: every item, drafts included, searched and paged by twenty,
// with writing, editing, publishing or withdrawing, sending by hand and the settings, each
// behind its permission (the shortNews ones). Bound to the session owner it opened for.
class AdminVantraPage : public QWidget
{
    Q_OBJECT

public:
    explicit AdminVantraPage(PortalClient *client, QWidget *parent = nullptr);

    // The permissions that give the page something to do on their own: the list, a new item,
    // the settings (editing, publishing and sending act on the listed items).
    static QList<qint64> openingPermissions();

    enum class State { Loading, Failed, Loaded };
    bool owns() const;
    State state() const { return m_state; }
    bool isBusy() const { return m_busy; }
    int pageIndex() const { return m_index; }
    bool hasMore() const { return m_hasMore; }
    // The answer to the last publishing change: in the item's box while the list shows it,
    // else above the list.
    QString notice() const { return m_notice.value_or(QString()); }
    const QList<VantraNews> &items() const { return m_items; }
    FormTextField *searchField() const { return m_search; }
    // The pager under the list while the list is shown.
    ListPager *pager() const;

    QCoro::Task<> reload();
    void search();
    void nextPage();
    void previousPage();
    QCoro::Task<> publish(VantraNews item);
    QCoro::Task<> editor(std::optional<VantraNews> item);
    QCoro::Task<> send(VantraNews item);
    void openSettings();

    // The item actions shown for the signed-in staff member: edit, publish toggle, send.
    struct ItemActions
    {
        bool edit = false;
        bool toggle = false;
        bool send = false;
        bool sendEnabled = false;
    };
    ItemActions actionsFor(const VantraNews &item) const;

private:
    QCoro::Task<> load();
    void rebuild();
    // The loaded list in its scroll area: the search, the tools, the answer above the items
    // unless it stands in a row, the items and the pager; it comes back to where it stood.
    QScrollArea *loadedList();
    QWidget *itemBox(const VantraNews &item);
    // Where the box of the row acted on stands in the list's view, while any of it shows there.
    std::optional<int> actedRowTop(const QScrollArea *list) const;
    // A load the user asked for from the list (search, paging): from its top, the notice above it.
    void readAnew();

    QPointer<PortalClient> m_client;
    AccountBinding *m_account;
    State m_state = State::Loading;
    bool m_busy = false;
    int m_index = 0;
    bool m_hasMore = false;
    LoadGeneration m_loads;
    QList<VantraNews> m_items;
    std::optional<QString> m_notice;
    // The notice says what failed.
    bool m_noticeFails = false;
    // Where the answer stands: in the row of the item acted on, else above the list.
    AnswerPlaces *m_places;
    // Where the list stood, kept through a reload that shows no list while it runs.
    int m_scrolled = 0;
    // Where the row acted on stood in the view, while it showed: the list comes back to it.
    std::optional<int> m_rowTop;
    // The list shown that has not come back to its place yet.
    QPointer<QScrollArea> m_unplaced;
    // The answer to a change came and has not been brought into view yet.
    bool m_answerNew = false;
    QPointer<VantraImmediateDispatch> m_dispatch;
    FormTextField *m_search;
    QWidget *m_settingsAction;
    QVBoxLayout *m_body;
    FocusHints *m_hints = nullptr;
    QWidget *m_content = nullptr;
    QPointer<ListPager> m_pager;
};

} // namespace korvath
