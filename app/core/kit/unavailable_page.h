#pragma once

#include <QWidget>

namespace korvath {

class PortalPageAppBar;

// What a page of an area that this version does not include yet shows: one plain notice.
// Pushed above another page it has its own app bar with its title and back, so it can always
// be left; as a tab's root it leaves the bar to the shell.
class UnavailablePage : public QWidget
{
    Q_OBJECT

public:
    explicit UnavailablePage(QWidget *parent = nullptr);
    explicit UnavailablePage(const QString &title, QWidget *parent = nullptr);

    static const QString &text();

    PortalPageAppBar *appBar() const { return m_appBar; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    PortalPageAppBar *m_appBar;
};

} // namespace korvath
