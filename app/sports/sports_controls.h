#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace korvath {

class KitButton;

// A collapsible titled section whose expanded state belongs to its owner: tapping the header
// only calls the toggle action. The body is built the first time the section is expanded and
// then kept (with whatever it loads), only hidden while collapsed.
class SportsDisclosure : public QWidget
{
    Q_OBJECT

public:
    SportsDisclosure(const QString &title, const QString &icon, bool expanded, std::function<void()> onToggle,
                     std::function<QWidget *()> buildChild, QWidget *parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    // Null until the first expansion.
    QWidget *child() const { return m_child; }
    QAbstractButton *header() const { return m_header; }

private:
    bool m_expanded;
    std::function<QWidget *()> m_buildChild;
    QAbstractButton *m_header;
    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
    QPointer<QWidget> m_child;
};

// A sideways row of stage buttons, one selected, dragged with the mouse. A press only reports
// its index; the owner changes the selection.
class SportsStagePicker : public QWidget
{
    Q_OBJECT

public:
    SportsStagePicker(const QStringList &labels, int selected, std::function<void(int index)> onSelect, QWidget *parent = nullptr);

    // 136 × c by 56 × s, c the text scale s clamped to 1..1.5.
    static QSize buttonSizeFor(qreal textScale);
    QList<QAbstractButton *> buttons() const { return m_buttons; }
    QScrollArea *scrollArea() const { return m_area; }

private:
    QScrollArea *m_area;
    QList<QAbstractButton *> m_buttons;
};

// The outlined action button of the sports views: icon, label, at least 48 high; disabled
// without an action.
class SportsActionButton : public QAbstractButton
{
    Q_OBJECT

public:
    SportsActionButton(std::function<void()> onPress, const QString &icon, const QString &label, QWidget *parent = nullptr);

    QString iconName() const { return m_icon; }
    void setIconName(const QString &icon);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
};

// Action buttons in one column, or two per row when each half of the width holds at least
// 156 × s; an odd last one (or, with the flag, the first one) takes a row by itself.
class SportsActionGroup : public QWidget
{
    Q_OBJECT

public:
    SportsActionGroup(const QList<QWidget *> &actions, bool firstFullWidth = false, QWidget *parent = nullptr);

    static bool twoColumnsAt(int width, qreal textScale);
    // The rows at a width: how many actions each row holds, in order.
    static QList<int> rowsFor(int count, bool twoColumns, bool firstFullWidth);

    QList<QWidget *> actions() const { return m_actions; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int place(int width, bool apply) const;

    QList<QWidget *> m_actions;
    bool m_firstFullWidth;
};

} // namespace korvath
