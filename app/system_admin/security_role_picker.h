#pragma once

#include "admin_console/console_page.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPair>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class FormTextField;
class ListPager;
class SelectionOption;
class TextBlock;
class UnsavedEdits;

// Role ids with their titles, in the order they were chosen.
using RoleChoice = QList<QPair<qint64, QString>>;

// Chooses the roles of a user account from the server's role list, 20 at a time. The marks
// live apart from the rows, so they survive paging and searching; "تأیید" hands them back
// through picked() and closes the page, leaving it any other way hands back nothing.
class SecurityRolePicker : public ConsolePage
{
    Q_OBJECT

public:
    // `permission`: the permission of the editor that opens it (adding or editing a user).
    SecurityRolePicker(PortalClient *client, qint64 permission, RoleChoice initial, QWidget *parent = nullptr);
    ~SecurityRolePicker() override;

    static constexpr int pageSize = 20;

    qint64 permission() const override { return m_permission; }
    void load() override;

    // Marks or unmarks a row of the current page, as tapping its option does.
    void setMarked(const QJsonObject &row, bool marked);
    void search();
    void previousPage();
    void nextPage();
    // What "تأیید" does.
    void accept();

    const QList<QJsonObject> &rows() const { return m_rows; }
    const RoleChoice &selected() const { return m_selected; }
    int pageIndex() const { return m_pageIndex; }
    qint64 totalCount() const { return m_total; }

    FormTextField *searchField() const { return m_search; }
    QList<SelectionOption *> options() const { return m_options; }
    ListPager *pager() const { return m_pager; }
    QAbstractButton *previousButton() const;
    QAbstractButton *nextButton() const;
    QAbstractButton *acceptButton() const { return m_accept; }
    TextBlock *pageText() const;

Q_SIGNALS:
    void picked(const RoleChoice &roles);

protected:
    QWidget *createBody() override;
    void refreshBody() override;

private:
    bool isMarked(qint64 id) const;
    void selectionChanged();

    qint64 m_permission;
    RoleChoice m_selected;
    UnsavedEdits *m_edits = nullptr;
    QList<QJsonObject> m_rows;
    int m_pageIndex = 0;
    qint64 m_total = 0;

    FormTextField *m_search = nullptr;
    QVBoxLayout *m_optionColumn = nullptr;
    QList<SelectionOption *> m_options;
    ListPager *m_pager = nullptr;
    QAbstractButton *m_accept = nullptr;
};

} // namespace korvath
