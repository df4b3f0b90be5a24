#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace korvath {

class IconButton;
class MenuAction;
class TextBlock;

struct PortalPageAppBarOptions
{
    QList<QWidget *> actions;
    std::optional<QColor> backgroundColor;
    // Painted behind the bar's content, filling the bar (a VeskSurface, say).
    QWidget *flexibleSpace = nullptr;
    std::optional<QColor> foregroundColor;
};

// The page app bar (64 high): a back button when the page can go back, the title, the given
// actions and then the MenuAction. Brand blue with white text and icons unless the page gives
// other colours, in both themes.
class PortalPageAppBar : public QWidget
{
    Q_OBJECT

public:
    explicit PortalPageAppBar(const QString &title, PortalPageAppBarOptions options = {}, QWidget *parent = nullptr);
    // A title widget (a ScrollingTitle, say) in place of the plain title.
    explicit PortalPageAppBar(QWidget *title, PortalPageAppBarOptions options = {}, QWidget *parent = nullptr);

    static constexpr int barHeight = 64;

    QWidget *titleWidget() const { return m_title; }
    // The given actions followed by the menu action.
    QList<QWidget *> actionWidgets() const;
    MenuAction *menuAction() const { return m_menu; }
    IconButton *backButton() const { return m_back; }
    QWidget *flexibleSpace() const { return m_flexibleSpace; }
    QColor backgroundColor() const;
    QColor foregroundColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build(QWidget *title);
    void refreshBack();

    PortalPageAppBarOptions m_options;
    QWidget *m_title = nullptr;
    IconButton *m_back = nullptr;
    MenuAction *m_menu = nullptr;
    QPointer<QWidget> m_flexibleSpace;
};

} // namespace korvath
