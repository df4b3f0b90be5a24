#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace korvath {

// Keeps an editing page's unsaved mark (PageNavigator::setUnsavedChanges) in step with its form.
// The page says what its form holds as a snapshot; the mark is set while the snapshot differs
// from the one taken at the last reset() (after a load or a successful save) and cleared when
// the edits are undone. It looks again after every change that an input inside the page reports
// (text, toggles, choices, spin boxes), every key or click inside it and whenever it comes back
// into view (from an item's own page, say); a page that changes its form in code at another
// time (a picked file, a lookup's answer) calls check(). An empty snapshot means nothing has
// been loaded yet: a page that loads calls reset() once the loaded record is in its form.
class UnsavedEdits : public QObject
{
    Q_OBJECT

public:
    UnsavedEdits(QWidget *page, std::function<QByteArray()> snapshot);
    ~UnsavedEdits() override;

    // The form as it is now counts as loaded or saved: the mark goes.
    void reset();
    // Compares the form with what was loaded or saved and sets or clears the mark.
    void check();
    // Listens to the inputs inside a part of the form made before it is placed in the page
    // (inputs made inside the page are heard on their own).
    void watch(QWidget *part);
    // What the page holds besides its form that leaving would lose, whatever was saved (a
    // request waiting for its follow-up): while it says so the mark stays, after a reset() too.
    void setOutstanding(std::function<bool()> outstanding);
    bool differs() const { return m_differs; }

    // The tracker of a page (a direct child), or null.
    static UnsavedEdits *of(const QWidget *page);
    // A snapshot of chosen ids as a set: marking one off and on again is no edit.
    static QByteArray idSetSnapshot(QList<qint64> ids);

Q_SIGNALS:
    // The form holds something else than at the last look: an edit made, or undone.
    void edited();

private:
    friend class UnsavedEditsEvents;
    void hookInside();
    void hook(QObject *widget);
    void checkSoon();

    QPointer<QWidget> m_page;
    std::function<QByteArray()> m_snapshot;
    std::function<bool()> m_outstanding;
    QByteArray m_saved;
    QByteArray m_seen;
    bool m_differs = false;
    bool m_checkQueued = false;
};

} // namespace korvath
