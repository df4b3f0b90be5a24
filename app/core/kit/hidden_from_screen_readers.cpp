/*
 * Gives marked widgets an accessible interface with no role, text or children that reports itself
 * invisible. The mark is a dynamic property set by hideFromScreenReaders(), whose first call also
 * installs the factory. The factory reads the mark when Qt asks for a widget's interface, so it
 * has to be set by then.
 */
#include "core/kit/hidden_from_screen_readers.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace korvath {

namespace {

const char hiddenProperty[] = "korvathHiddenFromScreenReaders";

class HiddenAccessible : public QAccessibleWidget
{
public:
    explicit HiddenAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.focusable = false;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
};

QAccessibleInterface *hiddenFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && widget->property(hiddenProperty).toBool())
        return new HiddenAccessible(widget);
    // For an unmarked widget the null result lets Qt go on to its other factories and its own
    // interface.
    return nullptr;
}

} // namespace

void hideFromScreenReaders(QWidget *widget)
{
    static const bool installed = [] {
        QAccessible::installFactory(hiddenFactory);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(hiddenProperty, true);
}

} // namespace korvath
