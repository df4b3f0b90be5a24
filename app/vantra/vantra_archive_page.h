#pragma once

#include "core/state/load_generation.h"
#include "vantra/vantra_vesk.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

namespace korvath {

class LoadStateView;
class NewsPagination;
class PortalClient;

// The published short news, twenty to a page (endpoints::archive, no bearer token),
// with the page-number row; bound to no account.
class VantraArchivePage : public QWidget
{
    Q_OBJECT

public:
    explicit VantraArchivePage(PortalClient *client, QWidget *parent = nullptr);

    enum class State { Loading, Failed, Loaded };
    State state() const { return m_state; }
    int pageIndex() const { return m_index; }
    int pages() const { return m_pages; }
    int shownItems() const { return m_shown; }
    NewsPagination *pagination() const { return m_pagination; }

    // The pages a reply of page index `index` announces.
    static int pageCount(const QJsonObject &reply, int index);

    // Shows page `index` (from 0), loading it afresh, from its top: a focus on the page shown
    // goes to its first card.
    QCoro::Task<> move(int index);

private:
    void present(State state, const QList<VantraNews> &items = {});

    QPointer<PortalClient> m_client;
    LoadStateView *m_view;
    NewsPagination *m_pagination = nullptr;
    // Where a page asked for starts; null while no card is shown.
    QPointer<QWidget> m_firstCard;
    State m_state = State::Loading;
    int m_index = 0;
    int m_pages = 1;
    int m_shown = 0;
    LoadGeneration m_loads;
};

} // namespace korvath
