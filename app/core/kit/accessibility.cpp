#include "core/kit/accessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace korvath {

namespace {

const char roleProperty[] = "korvathAccessibleRole";
const char liveRegionProperty[] = "korvathLiveRegion";

// A widget with a chosen role; a live region reports no children.
class RoleAccessible : public QAccessibleWidget
{
public:
    RoleAccessible(QWidget *widget, QAccessible::Role role, bool hideChildren)
        : QAccessibleWidget(widget, role), m_hideChildren(hideChildren)
    {
    }

    int childCount() const override { return m_hideChildren ? 0 : QAccessibleWidget::childCount(); }

    QAccessibleInterface *child(int index) const override
    {
        return m_hideChildren ? nullptr : QAccessibleWidget::child(index);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return m_hideChildren ? -1 : QAccessibleWidget::indexOfChild(child);
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        return m_hideChildren ? nullptr : QAccessibleWidget::childAt(x, y);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return widget()->accessibleName();
        return QAccessibleWidget::text(kind);
    }

private:
    bool m_hideChildren;
};

QAccessibleInterface *roleFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(roleProperty);
    if (!role.isValid())
        return nullptr;
    return new RoleAccessible(widget, QAccessible::Role(role.toInt()), widget->property(liveRegionProperty).toBool());
}

void installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// An interface made before the role was chosen (a name change makes one) would keep the old
// role: drop it so the next query goes through the factory.
void forgetInterface(QWidget *widget)
{
    if (QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(interface));
}

} // namespace

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    installFactory();
    widget->setProperty(roleProperty, int(role));
    forgetInterface(widget);
}

void labelForScreenReaders(QWidget *widget, const QString &label)
{
    makeLiveRegion(widget, label);
}

void makeLiveRegion(QWidget *widget, const QString &label)
{
    installFactory();
    // Dropping the interface on every new label would pile up connections in Qt's
    // accessibility cache: it is dropped once, when the widget becomes a region.
    if (!widget->property(liveRegionProperty).toBool()) {
        widget->setProperty(liveRegionProperty, true);
        if (!widget->property(roleProperty).isValid())
            widget->setProperty(roleProperty, int(QAccessible::StaticText));
        forgetInterface(widget);
    }
    widget->setAccessibleName(label);
}

void announceLiveRegion(QWidget *widget)
{
    QAccessibleEvent alert(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    Q_EMIT Announcements::instance().announced(widget, widget->accessibleName());
}

Announcements &Announcements::instance()
{
    static Announcements announcements;
    return announcements;
}

} // namespace korvath
