#include "core/kit/focused_control.h"

#include "core/kit/inside_area.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/reading_order.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace korvath {

namespace {

QString labelOf(const QWidget *control)
{
    const auto *button = qobject_cast<const QAbstractButton *>(control);
    return button && !button->text().isEmpty() ? button->text() : control->accessibleName();
}

// The object names from a control up to `scope`, the control's first.
QStringList namesUpTo(const QWidget *control, const QWidget *scope)
{
    QStringList names;
    for (const QWidget *up = control; up && up != scope; up = up->parentWidget())
        names.append(up->objectName());
    return names;
}

// The kinds from a control up to `part`, the control's first; empty when `part` is not around it.
QList<const QMetaObject *> kindsUpTo(const QWidget *control, const QWidget *part)
{
    QList<const QMetaObject *> kinds;
    const QWidget *up = control;
    for (; up && up != part; up = up->parentWidget())
        kinds.append(up->metaObject());
    return up ? kinds : QList<const QMetaObject *>();
}

// What one types or chooses a value in, not a text only to read.
bool isField(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return !spin->isReadOnly();
    return qobject_cast<const QComboBox *>(widget) != nullptr;
}

// Of `candidates` (in reading order, with their indexes in `order`), the first at or after
// `place`, else the last before it.
QWidget *nearestTo(const QList<QWidget *> &order, qsizetype place, const QList<QWidget *> &candidates)
{
    QWidget *before = nullptr;
    for (QWidget *candidate : candidates) {
        if (order.indexOf(candidate) >= place)
            return candidate;
        before = candidate;
    }
    return before;
}

} // namespace

namespace {

const char *const titleBarProperty = "korvathTitleBar";

} // namespace

void markTitleBar(QWidget *bar)
{
    bar->setProperty(titleBarProperty, true);
}

bool inTitleBar(const QWidget *widget)
{
    for (const QWidget *up = widget; up && !up->isWindow(); up = up->parentWidget()) {
        if (qobject_cast<const PortalPageAppBar *>(up) || up->property(titleBarProperty).toBool())
            return true;
    }
    return false;
}

bool takesKeptFocus(const QWidget *candidate, bool disabledToo)
{
    return candidate && candidate->isVisible() && (disabledToo || candidate->isEnabled())
           && (candidate->focusPolicy() & Qt::TabFocus) && !candidate->focusProxy() && !inTitleBar(candidate);
}

bool shownOrComing(const QWidget *scope, const QWidget *widget)
{
    for (const QWidget *up = widget; up && up != scope; up = up->parentWidget()) {
        if (up->isVisible())
            return true;
        if (up->isHidden() && up->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return false;
    }
    return scope && scope->isVisible();
}

bool holdsFocusOnly(const QWidget *widget)
{
    // What takes no focus of its own holds one given it (a stack showing its next page gives it
    // to that page): never a place for it.
    return widget
           && (widget->isWindow() || widget->focusPolicy() == Qt::NoFocus || qobject_cast<const PageNavigator *>(widget)
               || qobject_cast<const PageNavigator *>(widget->parentWidget()));
}

QWidget *scopeOf(QWidget *control)
{
    QWidget *child = control;
    for (QWidget *up = control ? control->parentWidget() : nullptr; up; child = up, up = up->parentWidget()) {
        if (qobject_cast<PageNavigator *>(up))
            return child;
        if (up->isWindow())
            return up;
    }
    return control && control->isWindow() ? control : nullptr;
}

QWidget *firstFieldOf(QWidget *area)
{
    if (!area)
        return nullptr;
    const QList<QWidget *> order = widgetsInReadingOrder(area);
    QWidget *first = nullptr;
    for (QWidget *candidate : order) {
        if (candidate == area || !takesKeptFocus(candidate))
            continue;
        // A field far down a page (a comment form under an article) is not where it starts.
        if (isField(candidate) && !candidate->visibleRegion().isEmpty())
            return candidate;
        if (!first)
            first = candidate;
    }
    return first;
}

FocusedControl::FocusedControl(QWidget *control, QWidget *scope)
{
    if (!control || !scope || control == scope || !scope->isAncestorOf(control))
        return;
    m_raw = control;
    m_control = control;
    m_scope = scope;
    m_names = namesUpTo(control, scope);
    m_label = labelOf(control);
    for (QWidget *up = control; up && up != scope; up = up->parentWidget()) {
        m_kinds.append(up->metaObject());
        if (up != control)
            m_parts.append(up);
    }
    for (QWidget *up = scope->parentWidget(); up; up = up->parentWidget()) {
        m_above.append(up);
        if (up->isWindow())
            break;
    }
    m_place = ReadingPlace(scope, control);
    // The deepest part with a name (the control itself, or its row known by its record), and
    // where the control stands among the like controls in it (rule 2).
    m_named = -1;
    for (qsizetype at = 0; at < m_names.size(); ++at) {
        if (!m_names.at(at).isEmpty()) {
            m_named = at;
            break;
        }
    }
    if (m_named > 0) {
        QWidget *part = m_parts.value(m_named - 1);
        const QStringList below = m_names.mid(0, m_named);
        qsizetype twins = 0;
        for (QWidget *candidate : widgetsInReadingOrder(part)) {
            if (candidate == control) {
                m_twin = twins;
                break;
            }
            if (candidate->metaObject() == control->metaObject() && namesUpTo(candidate, part) == below)
                ++twins;
        }
    }
}

bool FocusedControl::insideScope(const QWidget *widget) const
{
    return m_scope && widget && m_scope->isAncestorOf(widget);
}

bool FocusedControl::fits(const QWidget *candidate, bool coming, bool disabledToo) const
{
    if (candidate->isVisible())
        return takesKeptFocus(candidate, disabledToo);
    return coming && shownOrComing(m_scope, candidate) && (disabledToo || candidate->isEnabled())
           && (candidate->focusPolicy() & Qt::TabFocus) && !candidate->focusProxy() && !inTitleBar(candidate);
}

QList<QWidget *> FocusedControl::partsLeft() const
{
    QList<QWidget *> parts;
    for (const QPointer<QWidget> &part : m_parts) {
        if (part && insideScope(part))
            parts.append(part);
    }
    if (m_scope)
        parts.append(m_scope);
    return parts;
}

bool FocusedControl::partsComing() const
{
    if (!m_scope)
        return false;
    const QList<QWidget *> inside = m_scope->findChildren<QWidget *>();
    return std::any_of(inside.cbegin(), inside.cend(), [this](const QWidget *widget) {
        return !widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus) && shownOrComing(m_scope, widget);
    });
}

QWidget *FocusedControl::standingAbove() const
{
    for (const QPointer<QWidget> &up : m_above) {
        if (up && up->isVisible())
            return up;
    }
    return nullptr;
}

QList<QWidget *> FocusedControl::standingParts() const
{
    QList<QWidget *> parts;
    for (const QPointer<QWidget> &part : m_parts) {
        if (part && part->isVisible() && insideScope(part))
            parts.append(part);
    }
    if (m_scope && m_scope->isVisible())
        parts.append(m_scope);
    return parts;
}

QWidget *FocusedControl::successor(bool coming, bool disabledToo) const
{
    if (!m_scope)
        return nullptr;
    // Rule 1: itself, in a bar too where it stood there (pressed there).
    if (QWidget *itself = m_control; itself && insideScope(itself) && itself->isVisible()
        && (disabledToo || itself->isEnabled()) && (itself->focusPolicy() & Qt::TabFocus) && !itself->focusProxy())
        return itself;
    // Rule 2.
    if (QWidget *same = named(coming, disabledToo))
        return same;
    // Rule 3.
    if (QWidget *there = m_place.standingThere();
        there && there != m_control && there->metaObject() == m_kinds.value(0) && fits(there, coming, disabledToo))
        return there;
    // Rule 4.
    if (QWidget *like = alike(coming, disabledToo))
        return like;
    return neighbourInGroup(coming, disabledToo);
}

QWidget *FocusedControl::neighbourInGroup(bool coming, bool disabledToo) const
{
    // The part around it has a name (a pager): another control of that part, nearest its place.
    if (m_names.value(1).isEmpty())
        return nullptr;
    const QStringList group = m_names.mid(1);
    const QList<QWidget *> order = widgetsInReadingOrder(m_scope);
    QList<QWidget *> neighbours;
    for (QWidget *candidate : order) {
        if (candidate != m_control && fits(candidate, coming, disabledToo) && namesUpTo(candidate, m_scope).mid(1) == group)
            neighbours.append(candidate);
    }
    return nearestTo(order, m_place.indexIn(order), neighbours);
}

bool FocusedControl::isNamedAs(const QWidget *candidate) const
{
    return candidate && candidate == named(false, true);
}

QWidget *FocusedControl::named(bool coming, bool disabledToo) const
{
    if (m_named < 0 || !m_scope)
        return nullptr;
    // The named part as it stood: rule 2 finds it made anew only where it is gone (a part that
    // stays is searched by rules 3 to 5).
    QWidget *part = m_named == 0 ? static_cast<QWidget *>(m_control) : m_parts.value(m_named - 1).data();
    if (part && part->isVisible() && insideScope(part))
        return nullptr;
    const QStringList above = m_names.mid(m_named);
    const QMetaObject *partKind = m_kinds.value(m_named);
    QList<QWidget *> made;
    for (QWidget *candidate : m_scope->findChildren<QWidget *>()) {
        if (candidate != part && candidate->metaObject() == partKind && shownOrComing(m_scope, candidate)
            && namesUpTo(candidate, m_scope) == above)
            made.append(candidate);
    }
    if (made.size() != 1)
        return nullptr;
    QWidget *anew = made.first();
    if (m_named == 0)
        return fits(anew, coming, disabledToo) ? anew : nullptr;
    // Inside the part made anew: the control of its kind under the same names, the one that says
    // the same of several, else the one at its place among them; with none of its kind, one that
    // says the same drawn otherwise (a state turned).
    const QStringList below = m_names.mid(0, m_named);
    QList<QWidget *> same;
    QList<QWidget *> saying;
    QList<QWidget *> sayingOtherwise;
    for (QWidget *candidate : widgetsInReadingOrder(anew)) {
        if (candidate == anew || !fits(candidate, coming, disabledToo))
            continue;
        const bool says = !m_label.isEmpty() && labelOf(candidate) == m_label;
        if (candidate->metaObject() == m_kinds.value(0) && namesUpTo(candidate, anew) == below) {
            same.append(candidate);
            if (says)
                saying.append(candidate);
        } else if (says) {
            sayingOtherwise.append(candidate);
        }
    }
    if (saying.size() == 1)
        return saying.first();
    if (!same.isEmpty())
        return same.value(std::min(m_twin, same.size() - 1));
    return sayingOtherwise.value(0);
}

QWidget *FocusedControl::alike(bool coming, bool disabledToo) const
{
    // Only where its row went with it: a control gone from a part that stays leaves its place to
    // what follows it there (rule 5).
    if (QWidget *row = m_parts.value(0); row && row->isVisible() && insideScope(row))
        return nullptr;
    const QList<QWidget *> order = widgetsInReadingOrder(m_scope);
    const qsizetype place = m_place.indexIn(order);
    const QString name = m_names.value(0);
    for (QWidget *part : standingParts()) {
        // The kinds from the control up to this part, as they stood.
        const qsizetype depth = part == m_scope ? m_kinds.size() : m_parts.indexOf(part) + 1;
        const QList<const QMetaObject *> kinds = m_kinds.mid(0, depth);
        QList<QWidget *> like;
        QList<QWidget *> saying;
        // One that says the same drawn otherwise now (a choice filled once chosen).
        QList<QWidget *> sayingOtherwise;
        for (QWidget *candidate : order) {
            if (candidate == m_control || !part->isAncestorOf(candidate) || !fits(candidate, coming, disabledToo))
                continue;
            const bool same = !m_label.isEmpty() && labelOf(candidate) == m_label;
            if (candidate->objectName() != name || candidate->metaObject() != kinds.value(0)
                || kindsUpTo(candidate, part) != kinds) {
                if (same)
                    sayingOtherwise.append(candidate);
                continue;
            }
            like.append(candidate);
            if (same)
                saying.append(candidate);
        }
        if (!saying.isEmpty())
            return nearestTo(order, place, saying);
        if (!sayingOtherwise.isEmpty())
            return nearestTo(order, place, sayingOtherwise);
        if (!like.isEmpty())
            return nearestTo(order, place, like);
        // A part that holds other controls is where the control stood: what stands nearest in
        // it (rule 5) comes before a like control farther out.
        const bool holdsAny = std::any_of(order.cbegin(), order.cend(), [&](QWidget *candidate) {
            return candidate != m_control && part->isAncestorOf(candidate) && fits(candidate, coming, disabledToo);
        });
        if (holdsAny)
            return nullptr;
    }
    return nullptr;
}

QWidget *FocusedControl::nearest(bool disabledToo, QWidget *within) const
{
    if (!m_scope)
        return nullptr;
    const auto takes = [&](QWidget *candidate) {
        return candidate != m_control && (!within || within->isAncestorOf(candidate))
            && takesKeptFocus(candidate, disabledToo);
    };
    if (!m_place.isEmpty())
        return m_place.nearest(takes);
    // Noted with no place on its page: the page's first.
    for (QWidget *candidate : widgetsInReadingOrder(m_scope)) {
        if (takes(candidate))
            return candidate;
    }
    return nullptr;
}

} // namespace korvath
