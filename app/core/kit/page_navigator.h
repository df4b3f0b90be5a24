#pragma once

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
// unsaved edits is left only once the user agrees to lose them. The keyboard focus follows the
// top page, and stays on it when the focused widget goes (hidden or deleted with its card,
// disabled while the page is busy), so Escape still leaves it and the list does not scroll
// to some next widget; a control disabled while its page works gets it back once enabled,
// unless the focus moved on meanwhile. Tab and Shift+Tab go round the window in reading order
// (nextInReadingOrder).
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
    // The window's return: see m_leftWindow.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        QPointer<QWidget> page;
        QString route;
        bool busy = false;
    };
    void adopt(QWidget *page);
    // Shows a page new to the stack in front.
    void showNew(QWidget *page);
    // Whether the keyboard focus is in this navigator, or nowhere at all.
    bool holdsFocus() const;
    void announce(bool moveFocus = false);
    // Shows the top page again (after another was shown while it asked), with the focus when
    // the navigator held it.
    void showTop(bool focus);
    // The focus left a widget of the top page for nowhere: the page takes it, once the window
    // is still the active one. It left for another window (a dialog) or none: see m_leftWindow.
    void focusLeft(QWidget *old, QWidget *now);
    // The widget the window would give the focus back to, the application's focus widget while
    // the window is the active one; null when there is none.
    QWidget *windowFocus() const;
    // Watches the widget the window keeps for its focus while it is away (see m_kept).
    void watchKept(QWidget *kept);
    void unwatchKept();
    void keptGone();
    // The page holds the focus for a control disabled while it works (see m_parked).
    void park(QWidget *control, QWidget *page);
    void unpark();
    // The page takes the focus for a control the window kept while it was away: one only
    // disabled is parked, to get it back once enabled.
    void holdFor(QWidget *control, QWidget *page);
    // The page is done with its work while the control it holds the focus for stays disabled
    // for good (a command run once): the focus goes on to the control after it.
    void handOnParked(QWidget *page);
    QCoro::Task<> askToLeave(QPointer<QWidget> page);
    // The question about a page with unsaved edits: true for "خروج بدون ذخیره".
    static QCoro::Task<bool> leaveQuestion(QWidget *page);

    QStackedLayout *m_stack;
    QList<Entry> m_entries;
    // A leave question is open: a second request is taken but asks nothing.
    bool m_asking = false;
    // The window was left (for a dialog, say) with the focus in the top page. What it kept to
    // give back may go before it is active again (a card's button deleted by the write the
    // dialog confirmed): nothing moves the focus while no widget has it, and Qt would then give
    // it to the window's first widget, outside the page, where Escape does nothing.
    bool m_leftWindow = false;
    // What the window keeps for its focus while it is away, watched: should it be hidden,
    // disabled or deleted before the window is active again (an action's card, rebuilt behind
    // the dialog that confirmed it), the page takes its place at once. A desktop may never give
    // the window back (a bare X server has no window manager), and the keys the window still
    // receives go to that place.
    QPointer<QWidget> m_kept;
    // A control that had the focus when it was disabled, and the page that took the focus for
    // it: enabled again while the page still holds it, the control has it back.
    QPointer<QWidget> m_parked;
    QPointer<QWidget> m_parkedOn;
};

} // namespace korvath
