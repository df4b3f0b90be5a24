#pragma once

#include "core/kit/portal_page_app_bar.h"
#include "core/kit/reading_order.h"
#include "shell/portal_app.h"

#include "pressed_shell.h"
#include "shown_widgets.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

namespace korvath::test {

// What a keyboard user does in the shell beyond a press: finding a control by what it says,
// answering a question from the keyboard, choosing from a menu, and the window coming back once
// its question closed.

// What a control says: a button's text, else its accessible name (a field's label).
inline QString saidBy(const QWidget *control)
{
    const auto *button = qobject_cast<const QAbstractButton *>(control);
    return (button && !button->text().isEmpty() ? button->text() : control->accessibleName()).simplified();
}

// Whether the widget takes text typed into it.
inline bool typedInto(const QWidget *widget)
{
    const auto *line = qobject_cast<const QLineEdit *>(widget);
    const auto *plain = qobject_cast<const QPlainTextEdit *>(widget);
    const auto *rich = qobject_cast<const QTextEdit *>(widget);
    return (line && !line->isReadOnly()) || (plain && !plain->isReadOnly()) || (rich && !rich->isReadOnly());
}

// The shown Tab stops inside `root`, in reading order, that say `said` or carry it as their
// object name; only those typed into when `typed`.
inline QList<QWidget *> shownControls(QWidget *root, const QString &said, bool typed = false)
{
    QList<QWidget *> found;
    if (!root)
        return found;
    for (QWidget *widget : widgetsInReadingOrder(root->window())) {
        if ((widget == root || root->isAncestorOf(widget)) && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus)
            && (!typed || typedInto(widget)) && (saidBy(widget) == said || widget->objectName() == said))
            found.append(widget);
    }
    return found;
}

// The `ordinal`th of them (from 0), enabled; null while there is none.
inline QWidget *shownControl(QWidget *root, const QString &said, int ordinal = 0, bool typed = false)
{
    QWidget *found = shownControls(root, said, typed).value(ordinal);
    return found && found->isEnabled() ? found : nullptr;
}

// The first of the widgets of a class inside `root` that takes the focus by Tab, in reading order.
template<typename Kind>
Kind *firstShown(QWidget *root)
{
    for (QWidget *widget : widgetsInReadingOrder(root->window())) {
        auto *kind = qobject_cast<Kind *>(widget);
        if (kind && root->isAncestorOf(widget) && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus))
            return kind;
    }
    return nullptr;
}

// Whether the widget stands in an app bar: a pushed page's, or the shell's over the tabs.
inline bool onAnAppBar(PortalShell *shell, const QWidget *widget)
{
    for (const QWidget *up = widget; up; up = up->parentWidget()) {
        if (qobject_cast<const PortalPageAppBar *>(up) || up == shell->appBar())
            return true;
    }
    return false;
}

// The first Tab stop of a page below its app bar, enabled; null when it has none.
inline QWidget *firstStopBelowTheAppBar(PortalShell *shell, QWidget *page)
{
    for (QWidget *widget : widgetsInReadingOrder(page->window())) {
        if (page->isAncestorOf(widget) && widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)
            && !widget->focusProxy() && !onAnAppBar(shell, widget))
            return widget;
    }
    return nullptr;
}

// The question or dialog shown over the window, once shown.
inline QDialog *shownDialog(QWidget *window)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(top);
        if (dialog && dialog->isVisible() && dialog->parentWidget() && dialog->parentWidget()->window() == window)
            return dialog;
    }
    return nullptr;
}

// The window in front with the keyboard, as the desktop brings it.
inline bool bringToFront(QWidget *window)
{
    window->activateWindow();
    return waitUntil([window] { return QApplication::activeWindow() == window; });
}

// The dialog shown over the window, in front with the keyboard; null when none came.
inline QDialog *dialogInFront(QWidget *window)
{
    QDialog *dialog = nullptr;
    if (!waitUntil([&] { return (dialog = shownDialog(window)) != nullptr; }) || !bringToFront(dialog))
        return nullptr;
    return dialog;
}

// When the desktop gives the window the keyboard back after its question closed: at once, or
// only once what the answer started is done (a list read again, a page closed).
enum class WindowBack { AtOnce, Late };

// Answers the question shown over the shell's window from the keyboard: "Escape" where the
// focus is in it, else Return on its button that says `how`; the window then comes back.
inline bool answerQuestion(PressedShell &shell, const QString &how, WindowBack back)
{
    QPointer<QDialog> question = dialogInFront(shell.window());
    if (!question)
        return false;
    if (how == QStringLiteral("Escape")) {
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused && focused->window() == question ? focused : question.data(), Qt::Key_Escape);
    } else {
        QWidget *button = shownControl(question, how);
        if (!button)
            return false;
        PressedShell::press(button, Qt::Key_Return);
    }
    if (!waitUntil([&] { return !question || !question->isVisible(); }))
        return false;
    if (back == WindowBack::Late && !shell.calm())
        return false;
    return bringToFront(shell.window());
}

// Chooses the entry of the menu a press opened by the arrow keys and Return.
inline bool chooseFromMenu(const QString &entry)
{
    QMenu *menu = nullptr;
    if (!waitUntil([&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *shown = qobject_cast<QMenu *>(top); shown && shown->isVisible())
                    menu = shown;
            }
            return menu != nullptr;
        }))
        return false;
    for (qsizetype step = 0; step <= menu->actions().size(); ++step) {
        if (menu->activeAction() && menu->activeAction()->text() == entry) {
            QTest::keyClick(menu, Qt::Key_Return);
            return true;
        }
        QTest::keyClick(menu, Qt::Key_Down);
    }
    return false;
}

} // namespace korvath::test

Q_DECLARE_METATYPE(korvath::test::WindowBack)
