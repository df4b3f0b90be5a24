#include "control_names.h"

#include "core/kit/reading_order.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QSet>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

namespace korvath::test {

using namespace Qt::StringLiterals;

QString classOf(const QObject *object)
{
    int status = 0;
    char *name = abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status);
    QString own = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(object->metaObject()->className());
    std::free(name);
    return own.remove(u"(anonymous namespace)::"_s).remove(u"korvath::"_s);
}

QString labelOf(const QWidget *widget)
{
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    QString text = button && !button->text().isEmpty() ? button->text() : widget->accessibleName();
    if (text.isEmpty()) {
        if (QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(widget)))
            text = spoken->text(QAccessible::Name);
    }
    return text.simplified();
}

QString controlName(const QWidget *widget)
{
    if (!widget)
        return u"nothing"_s;
    return u"%1 \"%2\" %3"_s.arg(classOf(widget), widget->objectName(), labelOf(widget).left(40));
}

QString controlSignature(const QWidget *widget, Signature parts)
{
    QStringList path;
    for (const QWidget *up = widget; up; up = up->parentWidget()) {
        if (!up->objectName().isEmpty())
            path.prepend(up->objectName());
        if (up->isWindow())
            break;
    }
    if (parts == Signature::Labelless)
        return classOf(widget) + u' ' + path.join(u'/');
    const QString named = path.join(u'/') + u' ' + labelOf(widget);
    return parts == Signature::Whole ? classOf(widget) + u' ' + named : named;
}

QList<QWidget *> tabStops(const QList<QPointer<QWidget>> &scope)
{
    QList<QWidget *> stops;
    QWidget *start = scope.isEmpty() ? nullptr : scope.first().data();
    if (!start)
        return stops;
    const auto inScope = [&scope](const QWidget *widget) {
        return std::any_of(scope.cbegin(), scope.cend(), [widget](const QPointer<QWidget> &own) { return holds(own, widget); });
    };
    QSet<QWidget *> taken;
    for (QWidget *widget : widgetsInReadingOrder(start->window())) {
        if (!inScope(widget) || !widget->isVisible())
            continue;
        QWidget *taker = widget;
        for (int depth = 0; taker->focusProxy() && depth < 32; ++depth)
            taker = taker->focusProxy();
        if (taken.contains(taker) || !(taker->focusPolicy() & Qt::TabFocus) || !taker->isEnabled())
            continue;
        taken.insert(taker);
        stops.append(taker);
    }
    return stops;
}

bool holds(const QWidget *holder, const QWidget *widget)
{
    return holder && (holder == widget || holder->isAncestorOf(widget));
}

} // namespace korvath::test
