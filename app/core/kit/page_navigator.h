#pragma once

#include "core/kit/focused_control.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace korvath {

// The application's page stack: push, pop and replace pages, observe the top route, and
// refuse going back while the top page is busy. Pages are owned by the navigator. Escape,
// Alt+Left, the mouse's back button and the app bar's back leave the top page (goBack); when
// this navigator has nothing to leave they pass to the one around it. A page that holds
// unsaved edits is left only once the user agrees to lose them. The keyboard's place follows the
// top page through the window's keeper (FocusKeeper): a page opened starts at its first field, a
// page in front again gives the focus back to the control that opened what left, and a control
// of the top page that hides or goes off leaves the focus on its page while the keeper finds its
// place, so Escape still leaves it and the list does not scroll to some next widget. Tab and
// Shift+Tab go round the window in reading order (nextInReadingOrder).
class PageNavigator : public QWidget
{
    Q_OBJECT

public:
    explicit PageNavigator(QWidget *parent = nullptr);
    ~PageNavigator() override;

    // The nearest navigator above a widget (the widget itself when it is one), or null.
    static PageNavigator *of(const QWidget *widget);

    // Clears the stack and shows the page as its only entry.
    void setRoot(QWidget *page, const QString &route = {});
    void push(QWidget *page, const QString &route = {});
    // Swaps the first page in place, keeping the pages above it (the old one is deleted).
    void replaceRoot(QWidget *page, const QString &route = {});
    // Replaces the top page (the old one is deleted).
    void replace(QWidget *page, const QString &route = {});
    // Removes the top page unless it is the root or busy; answers whether it did. The program's
    // own way out (after a save, on sign-out): it does not ask about unsaved edits.
    bool pop();
    // The user's way back: like pop(), but a top page with unsaved edits is left only after
    // "خروج بدون ذخیره" in the question it asks (Escape or "ماندن" stay). Answers whether it
    // took the request, so that an outer navigator does not act on it too.
    bool goBack();
    // Pops while the predicate refuses the top page (never the root). The program's own way: it
    // does not ask.
    void popUntil(const std::function<bool(QWidget *page, const QString &route)> &keep);
    // The user's way back to the first page (a tab or a drawer entry, a button home): every page
    // above the root leaves; with withRoot the root is asked about too, for the caller to replace
    // it. Top page first, each page with unsaved edits is shown and asks the back arrow's
    // question; "ماندن" (or the question dismissed) keeps every page where it was. Nothing leaves
    // while one of these pages is busy or a question is open, or when the stack changed while it
    // asked. True once the pages above the root are gone.
    QCoro::Task<bool> leaveToRoot(bool withRoot);

    // A busy page (a running write, say) cannot be left with pop().
    void setBusy(QWidget *page, bool busy);
    bool isBusy(const QWidget *page) const;

    // Marks a page, or any widget inside one, as holding edits that leaving it would lose. An
    // editing page sets this when its form differs from what was loaded or saved and clears it
    // after a save; the mark may be set before the page is pushed.
    static void setUnsavedChanges(QWidget *widget, bool unsaved);
    // Whether the page or a widget inside it is marked.
    static bool hasUnsavedChanges(const QWidget *page);
    // The question's texts.
    static QString unsavedChangesQuestion(); // "تغییرات ذخیره‌نشده از دست می‌رود. خارج می‌شوید؟"
    static QString stayLabel();               // "ماندن"
    static QString leaveWithoutSavingLabel(); // "خروج بدون ذخیره"

    QWidget *top() const;
    QString topRoute() const;
    int depth() const;
    QList<QWidget *> pages() const;
    // Whether the widget is the top page or inside it.
    bool isCurrent(const QWidget *widget) const;

Q_SIGNALS:
    // After every change of the top page.
    void topChanged(QWidget *page, const QString &route);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Entry
    {
        QPointer<QWidget> page;
        QString route;
        bool busy = false;
        // The control that opened the page, where it stood on the page below.
        FocusedControl opener;
    };
    void adopt(QWidget *page);
    // Shows a page new to the stack in front.
    void showNew(QWidget *page);
    // Whether the window's keyboard focus is in this navigator, or nowhere at all.
    bool holdsFocus() const;
    void announce();
    // The page in front again once the pages above it left: the focus goes back to what opened
    // the lowest of them (`leaving`), when the navigator held it.
    void returnTo(const FocusedControl &opener, bool focus, QWidget *leaving = nullptr);
    // Shows the top page again (after another was shown while it asked), with the focus when
    // the navigator held it.
    void showTop(bool focus);
    // The widget the window would give the focus back to, the application's focus widget while
    // the window is the active one; null when there is none.
    QWidget *windowFocus() const;
    QCoro::Task<> askToLeave(QPointer<QWidget> page);
    // The question about a page with unsaved edits: true for "خروج بدون ذخیره".
    static QCoro::Task<bool> leaveQuestion(QWidget *page);

    QStackedLayout *m_stack;
    QList<Entry> m_entries;
    // A leave question is open: a second request is taken but asks nothing.
    bool m_asking = false;
};

} // namespace korvath
