#include "date_lists.h"

#include "place_checks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QtTest>

namespace korvath::test {

using namespace Qt::StringLiterals;

bool dateSheet(const QWidget *window)
{
    return window && window->isVisible() && window->objectName() == u"solar-date-sheet"_s;
}

DateListsTaken takeDateListsByEnter(QWidget *sheet, PressHand &hand)
{
    DateListsTaken taken;
    const QPointer<QWidget> shown(sheet);
    for (const QString &name : {u"solar-date-year"_s, u"solar-date-month"_s, u"solar-date-day"_s}) {
        if (!shown || !shown->isVisible())
            break;
        const QPointer<QAbstractButton> part = shown->findChild<QAbstractButton *>(name);
        if (!part || !part->isVisible())
            continue;
        const QString was = part->accessibleName();
        const PressHand::Scene before = hand.scene();
        const PressEffects listed = hand.press(part, PressHand::Way::Enter);
        QWidget *list = nullptr;
        for (const QPointer<QWidget> &opened : listed.opened) {
            if (opened && opened->isVisible() && opened->objectName() == u"solar-part-picker"_s)
                list = opened;
        }
        if (!list) {
            taken.faults << u"date list %1: Enter did not open it"_s.arg(was);
            hand.restore(before);
            continue;
        }
        ++taken.reached;
        QWidget *holder = QApplication::focusWidget();
        const QString focused = controlName(holder);
        bool under = false;
        const QString hidden = holder ? whereHidden(holder, {}, &under) : QString();
        QTest::keyClick(holder && list->isAncestorOf(holder) ? holder : list, Qt::Key_Return);
        hand.settle();
        if (part && part->accessibleName() != was) {
            taken.faults << u"date list %1: Enter at once made it %2 (the focus on %3%4)"_s.arg(
                was, part->accessibleName(), focused, hidden.isEmpty() ? QString() : u", "_s + hidden);
        }
        hand.restore(before);
    }
    return taken;
}

} // namespace korvath::test
