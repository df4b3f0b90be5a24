#pragma once

#include "core/state/pending_result.h"

#include "core/kit/kit_buttons.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;

namespace korvath {

class AccountBinding;
class FocusHints;
class KitButton;
class ListPager;
class PortalClient;
class SearchRow;

// The page in which a category editor picks a parent among the categories of one type:
// search, twenty a page, a fixed "بدون والد" row; the category being edited is never offered.
// It keeps the owner the editor handed over. picked() hands over the choice ({"id": null} for
// no parent) just before the page closes.
class CategoryParentPicker : public QWidget
{
    Q_OBJECT

public:
    CategoryParentPicker(PortalClient *client, qint64 typeId, std::optional<qint64> categoryId,
                         std::optional<QString> owner, QWidget *parent = nullptr);
    ~CategoryParentPicker() override;

    bool allowed() const;
    int pageIndex() const { return m_pageIndex; }
    SearchRow *searchRow() const { return m_search; }
    // The rows offered by the answer shown now.
    QList<QJsonObject> offered() const;
    // Pages of 20.
    static constexpr int pageSize = 20;
    QAbstractButton *previousButton() const;
    QAbstractButton *nextButton() const;
    bool answered() const { return m_shown.isValid() && m_shown.isDone(); }

    void load();
    void setPageIndex(int index);
    void pick(const QJsonObject &parent);

Q_SIGNALS:
    void picked(const QJsonObject &parent);
    void settled();

private:
    void render();
    static QCoro::Task<QJsonValue> read(QPointer<CategoryParentPicker> self);

    QPointer<PortalClient> m_client;
    qint64 m_typeId;
    std::optional<qint64> m_categoryId;
    AccountBinding *m_account;
    int m_pageIndex = 0;
    bool m_done = false;
    Pending<QJsonValue> m_request; // the newest lookup
    Pending<QJsonValue> m_shown;   // the one on the screen (the newest once it answers)

    QWidget *m_host;
    FocusHints *m_hints;
    SearchRow *m_search;
    QPointer<QWidget> m_content;
    QPointer<ListPager> m_pager;
};

} // namespace korvath
