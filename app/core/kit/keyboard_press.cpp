#include "core/kit/keyboard_press.h"

#include "core/kit/focus_mark.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace korvath {

namespace {

// Hears the keys that press a control, on the control itself.
class KeyboardPress : public QObject
{
public:
    KeyboardPress(QWidget *control, std::function<void()> press, bool spaceIsNative)
        : QObject(control), m_control(control), m_press(std::move(press)), m_spaceIsNative(spaceIsNative)
    {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_control || event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool space = key->key() == Qt::Key_Space && !m_spaceIsNative;
        if (!(enter || space) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Taken even when held or disabled, so that no dialog around presses its own button
        // instead.
        if (!key->isAutoRepeat() && m_control->isEnabled() && m_press)
            m_press();
        return true;
    }

private:
    QPointer<QWidget> m_control;
    std::function<void()> m_press;
    // A button presses itself on Space (down on the key, clicked when it is let go).
    bool m_spaceIsNative;
};

void takeStop(QWidget *control, const KeyboardStop &stop)
{
    control->setFocusPolicy(stop.policy);
    setFocusMarkShape(control, stop.radius, stop.inset);
}

} // namespace

void makeKeyboardPressable(QWidget *control, std::function<void()> press, KeyboardStop stop)
{
    if (!control)
        return;
    takeStop(control, stop);
    new KeyboardPress(control, std::move(press), false);
}

void makeKeyboardPressable(QAbstractButton *button, KeyboardStop stop)
{
    if (!button)
        return;
    takeStop(button, stop);
    QPointer<QAbstractButton> guard(button);
    new KeyboardPress(button, [guard] {
        if (guard)
            guard->click();
    }, true);
}

void makeKeyboardPressable(QAbstractItemView *list, std::function<void(const QModelIndex &row)> press)
{
    if (!list)
        return;
    QPointer<QAbstractItemView> guard(list);
    new KeyboardPress(list, [guard, press = std::move(press)] {
        if (guard && guard->currentIndex().isValid() && press)
            press(guard->currentIndex());
    }, false);
}

QAbstractButton *makeFieldActionPressable(QLineEdit *field, QAction *action)
{
    if (!field || !action)
        return nullptr;
    // Qt keeps the action's button beside it, a child of the field, out of the focus chain.
    for (QObject *shown : action->associatedObjects()) {
        auto *button = qobject_cast<QAbstractButton *>(shown);
        if (button && button->parentWidget() == field) {
            makeKeyboardPressable(button, KeyboardStop{Qt::TabFocus, -1, 0});
            return button;
        }
    }
    return nullptr;
}

} // namespace korvath
