#include "focus_landing.h"

#include "core/kit/portal_page_app_bar.h"
#include "core/kit/reading_order.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextEdit>

#include <algorithm>
#include <utility>

namespace korvath::test {

using namespace Qt::StringLiterals;

namespace {

// Where the stop `at` of those taken before a press stands among `now`: itself, or one made
// anew in its place: a stop that was none before, of its signature (of `signatures` before,
// `nowSignatures` now), the same in number among those gone and those new; -1 when it stands no
// more.
qsizetype standsAt(const PressedPlace &before, qsizetype at, const QList<QWidget *> &now, const QStringList &signatures,
                   const QStringList &nowSignatures)
{
    if (at < 0 || at >= before.stops.size())
        return -1;
    if (const QWidget *same = before.stops.at(at); same && now.contains(same))
        return now.indexOf(same);
    QSet<const QWidget *> was;
    for (const QPointer<QWidget> &stop : before.stops) {
        if (stop)
            was.insert(stop);
    }
    qsizetype ordinal = 0;
    for (qsizetype j = 0; j < at; ++j) {
        if (signatures.at(j) == signatures.at(at) && !(before.stops.at(j) && now.contains(before.stops.at(j).data())))
            ++ordinal;
    }
    for (qsizetype i = 0; i < nowSignatures.size(); ++i) {
        if (nowSignatures.at(i) == signatures.at(at) && !was.contains(now.at(i)) && ordinal-- == 0)
            return i;
    }
    return -1;
}

// The first control of the field of the first message in reading order: the first Tab stop
// inside the nearest widget around the message that holds one.
const QWidget *firstInError(const QList<QPointer<QWidget>> &scope, const QList<QPointer<QWidget>> &messages)
{
    QSet<const QWidget *> shown;
    for (const QPointer<QWidget> &message : messages) {
        if (message && message->isVisible())
            shown.insert(message);
    }
    if (shown.isEmpty() || scope.isEmpty() || !scope.first())
        return nullptr;
    const QList<QWidget *> stops = tabStops(scope);
    for (const QWidget *widget : widgetsInReadingOrder(scope.first()->window())) {
        if (!shown.contains(widget))
            continue;
        for (const QWidget *field = widget->parentWidget(); field && !field->isWindow(); field = field->parentWidget()) {
            const auto inside = std::find_if(stops.cbegin(), stops.cend(), [field](const QWidget *stop) { return field->isAncestorOf(stop); });
            if (inside != stops.cend())
                return *inside;
        }
        return nullptr;
    }
    return nullptr;
}

} // namespace

// A field the user types into.
bool takesText(const QWidget *widget)
{
    if (const auto *box = qobject_cast<const QComboBox *>(widget))
        return box->isEditable();
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

// Whether the control lies in a page's app bar.
bool inPageAppBar(const QWidget *control)
{
    for (const QWidget *up = control; up; up = up->parentWidget()) {
        if (qobject_cast<const PortalPageAppBar *>(up))
            return true;
    }
    return false;
}

// What the rule allowed, for a fault to name.
QString expectedLanding(const Landing &landing)
{
    if (landing.controls.isEmpty())
        return u" (nothing of the page stands where the rule looks)"_s;
    QStringList named;
    for (qsizetype i = 0; i < landing.controls.size() && i < 3; ++i)
        named << u"%1 %2"_s.arg(landing.why.at(i), controlName(landing.controls.at(i)));
    return u" (expected "_s + named.join(u", or "_s) + u')';
}

QString likeKind(const QWidget *widget, const QList<QPointer<QWidget>> &scope, bool spoken)
{
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    QString caption = button ? button->text() : QString();
    // An icon's button says what it does by its spoken name alone.
    if (spoken && button && caption.isEmpty())
        caption = labelOf(widget);
    QString kind = u"%1 \"%2\" %3"_s.arg(classOf(widget), widget->objectName(), caption);
    const auto isRoot = [&scope](const QWidget *up) {
        return std::any_of(scope.cbegin(), scope.cend(), [up](const QPointer<QWidget> &own) { return own == up; });
    };
    const auto inScope = [&scope](const QWidget *up) {
        return std::any_of(scope.cbegin(), scope.cend(), [up](const QPointer<QWidget> &own) { return holds(own, up); });
    };
    for (const QWidget *up = widget->parentWidget(); up && !isRoot(up) && inScope(up); up = up->parentWidget())
        kind += u" < "_s + classOf(up);
    return kind;
}

PressedPlace pressedPlace(const QList<QPointer<QWidget>> &scope, QWidget *control)
{
    PressedPlace place;
    place.control = control;
    place.signature = control ? controlSignature(control) : QString();
    place.kind = control ? controlSignature(control, Signature::Labelless) : QString();
    // The widgets around it, up to the scope's own.
    const auto isRoot = [&scope](const QWidget *up) {
        return std::any_of(scope.cbegin(), scope.cend(), [up](const QPointer<QWidget> &own) { return own == up; });
    };
    for (QWidget *up = control ? control->parentWidget() : nullptr; up && !up->isWindow(); up = up->parentWidget()) {
        place.around.append(up);
        place.aroundNames.append(up->objectName().isEmpty() ? QString() : classOf(up) + u' ' + up->objectName());
        if (isRoot(up))
            break;
    }
    for (QWidget *stop : tabStops(scope)) {
        if (stop == control)
            place.at = place.stops.size();
        place.stops.append(stop);
        place.signatures.append(controlSignature(stop));
        place.classless.append(controlSignature(stop, Signature::Classless));
        place.kinds.append(likeKind(stop, scope, true));
        place.labelless.append(controlSignature(stop, Signature::Labelless));
    }
    return place;
}

namespace {

// The stops now, read against those taken before a press: the rule's steps.
class LandingRule
{
public:
    LandingRule(const PressedPlace &before, const QList<QPointer<QWidget>> &scope, Landing &landing)
        : m_before(before), m_scope(scope), m_landing(landing), m_now(tabStops(scope))
    {
        for (const QWidget *stop : m_now) {
            m_signatures.append(controlSignature(stop));
            m_classless.append(controlSignature(stop, Signature::Classless));
        }
    }

    // The app bar is no place for the focus a press leaves, unless it was pressed there.
    void take(const QWidget *control, const QString &why)
    {
        if (!control || (control != m_before.control && inPageAppBar(control)) || m_landing.controls.contains(control))
            return;
        m_landing.controls.append(control);
        m_landing.why.append(why);
    }

    // Where the pressed control stands now, or -1: itself; made anew where it stood (of its
    // kind, in its place, what stands before it unchanged in kind: a row's state turned, its
    // words now another's); made anew elsewhere (the same in number among those of its
    // signature); drawn anew as another kind; or made anew where it stood though what stands
    // before it changed.
    qsizetype pressed() const
    {
        qsizetype at = m_before.control ? m_now.indexOf(m_before.control.data()) : -1;
        if (at >= 0 || m_before.at < 0)
            return at;
        if (madeAnewAt(m_before.at) && sameBefore(m_before.at))
            return m_before.at;
        if ((at = stands(m_before.at)) >= 0)
            return at;
        if ((at = standsAt(m_before, m_before.at, m_now, m_before.classless, m_classless)) >= 0)
            return at;
        return madeAnewAt(m_before.at) ? m_before.at : -1;
    }

    // Beside the pressed control still standing: the first of what is new (a list showing
    // another page from its top), the first field of it (a step opened), and the first of it
    // like the pressed control.
    void counterpartBeside()
    {
        counterparts(true);
    }

    // In stead of the pressed control gone: the first of what is new in the nearest widget
    // around it that still stands (a confirmation in place of a row's button, the pager's
    // other button once this one has nothing to turn to), the first field of what is new (the
    // next step of a form), the first of what is new like it (a list opened anew from one of
    // its items). Whether there was any.
    bool counterpartInStead()
    {
        const qsizetype taken = m_landing.controls.size();
        const QWidget *around = aroundNow();
        for (qsizetype at = 0; around && at < m_now.size(); ++at) {
            if (isNew(at) && holds(around, m_now.at(at)) && !inPageAppBar(m_now.at(at))) {
                take(m_now.at(at), u"its counterpart"_s);
                break;
            }
        }
        counterparts(false);
        return m_landing.controls.size() > taken;
    }

    // The control now nearest where the pressed one stood. Where it stood among the stops now:
    // as many places on from the last stop before it that still stands as it stood then, within
    // what stands between that one and the first stop after it that does (the rows a list
    // shows anew). Among the controls like it (the same action on the other rows of its list)
    // the next one from there, or the one before after the last (a list's pager or its heading
    // is no row); with none like it, the two controls on either side of that place.
    void nearest()
    {
        qsizetype from = -1;
        qsizetype fromBefore = -1;
        for (qsizetype at = m_before.at - 1; at >= 0 && from < 0; --at) {
            from = stands(at);
            fromBefore = from < 0 ? -1 : at;
        }
        qsizetype to = -1;
        qsizetype toBefore = m_before.stops.size();
        for (qsizetype at = m_before.at + 1; at < m_before.stops.size() && to < 0; ++at) {
            to = stands(at);
            toBefore = to < 0 ? m_before.stops.size() : at;
        }
        if (to < 0)
            to = m_now.size();
        if (from >= to)
            from = to - 1;
        // Counted from the stop before it that still stands, and from the one after it: what
        // came between (a page of rows where none stood) may lie on either side of it.
        const qsizetype gap = to - from - 1;
        const qsizetype place = from + 1 + std::min(m_before.at - fromBefore - 1, gap);
        const qsizetype fromEnd = to - std::min(toBefore - m_before.at - 1, gap);
        const QString kind = m_before.kinds.value(m_before.at);
        // Like controls of its list: inside the nearest part around it that still stands and
        // that held more than its own row (another list's alike control is none of them).
        const QWidget *list = nullptr;
        for (qsizetype up = 1; up < m_before.around.size() && !list; ++up) {
            if (m_before.around.at(up) && m_before.around.at(up)->isVisible())
                list = m_before.around.at(up);
        }
        const auto like = [&](qsizetype at) {
            return likeKind(m_now.at(at), m_scope, true) == kind && (!list || list->isAncestorOf(m_now.at(at)));
        };
        qsizetype found = -1;
        for (qsizetype at = place; at < m_now.size() && found < 0; ++at)
            found = like(at) ? at : -1;
        for (qsizetype at = place - 1; at >= 0 && found < 0; --at)
            found = like(at) ? at : -1;
        if (found >= 0) {
            take(m_now.at(found), u"its nearest like control"_s);
            return;
        }
        for (const qsizetype at : {place, fromEnd}) {
            if (at < m_now.size())
                take(m_now.at(at), at < to ? u"the control now in its place"_s : u"the control after its place"_s);
            if (at > 0)
                take(m_now.at(at - 1), u"the control before its place"_s);
        }
    }

    const QWidget *stop(qsizetype at) const { return m_now.at(at); }

private:
    qsizetype stands(qsizetype at) const { return standsAt(m_before, at, m_now, m_before.signatures, m_signatures); }
    // The nearest widget around the pressed control that still stands: itself, or one made
    // anew of its class and name (the pager of a list read again), when there is one such.
    const QWidget *aroundNow() const
    {
        const QWidget *root = m_scope.value(0);
        for (qsizetype at = 0; at < m_before.around.size() && root; ++at) {
            if (const QWidget *up = m_before.around.at(at); up && up->isVisible())
                return up;
            const QString &name = m_before.aroundNames.at(at);
            if (name.isEmpty())
                continue;
            QList<QWidget *> anew = root->findChildren<QWidget *>(name.section(u' ', 1));
            anew.removeIf([&name](const QWidget *widget) { return !widget->isVisible() || classOf(widget) != name.section(u' ', 0, 0); });
            if (anew.size() == 1)
                return anew.first();
        }
        return nullptr;
    }
    bool isNew(qsizetype at) const { return !m_before.signatures.contains(m_signatures.at(at)); }
    bool madeAnewAt(qsizetype at) const
    {
        return at < m_now.size() && !m_before.stops.contains(m_now.at(at))
            && controlSignature(m_now.at(at), Signature::Labelless) == m_before.kind;
    }
    bool sameBefore(qsizetype at) const
    {
        for (qsizetype i = 0; i < at; ++i) {
            if (i >= m_now.size() || controlSignature(m_now.at(i), Signature::Labelless) != m_before.labelless.value(i))
                return false;
        }
        return true;
    }
    // The first of what is new (with `first`), its first field, and its first like the pressed
    // control.
    void counterparts(bool first)
    {
        bool field = true;
        bool like = true;
        for (qsizetype at = 0; at < m_now.size() && (first || field || like); ++at) {
            if (!isNew(at))
                continue;
            if (std::exchange(first, false))
                take(m_now.at(at), u"its counterpart"_s);
            if (field && takesText(m_now.at(at))) {
                take(m_now.at(at), u"its counterpart's first field"_s);
                field = false;
            }
            if (like && controlSignature(m_now.at(at), Signature::Labelless) == m_before.kind) {
                take(m_now.at(at), u"its counterpart"_s);
                like = false;
            }
        }
    }

    const PressedPlace &m_before;
    const QList<QPointer<QWidget>> &m_scope;
    Landing &m_landing;
    const QList<QWidget *> m_now;
    QStringList m_signatures;
    QStringList m_classless;
};

} // namespace

Landing landingAfter(const PressedPlace &before, const QList<QPointer<QWidget>> &scope,
                     const QList<QPointer<QWidget>> &messages, bool refused)
{
    Landing landing;
    LandingRule rule(before, scope, landing);
    // A refused form sends the user to the first field it refused, and nowhere else. A message
    // under choices (a setting not saved, a choice checked as it is made) leaves the choice
    // where it was.
    const QWidget *inError = firstInError(scope, messages);
    rule.take(inError, u"the first field in error"_s);
    if (refused && inError && takesText(inError))
        return landing;
    if (const qsizetype pressed = rule.pressed(); pressed >= 0) {
        rule.take(rule.stop(pressed), u"the pressed control"_s);
        rule.counterpartBeside();
    } else if (before.at >= 0 && !rule.counterpartInStead()) {
        rule.nearest();
    }
    return landing;
}

bool keptPlace(const PressedPlace &before, const QList<QPointer<QWidget>> &scope, const QWidget *focus,
               const QList<QPointer<QWidget>> &messages, bool refused)
{
    return focus && landingAfter(before, scope, messages, refused).controls.contains(focus);
}

QWidget *firstControl(const QWidget *page)
{
    QList<QWidget *> stops = tabStops({const_cast<QWidget *>(page)});
    stops.removeIf(inPageAppBar);
    // A field is what one types or chooses a value in (not a text only to read), and it counts
    // where the page shows it as it opens: a comment form under an article is not where the
    // article starts.
    const auto isField = [](const QWidget *stop) {
        if (const auto *line = qobject_cast<const QLineEdit *>(stop))
            return !line->isReadOnly();
        if (const auto *text = qobject_cast<const QTextEdit *>(stop))
            return !text->isReadOnly();
        if (const auto *plain = qobject_cast<const QPlainTextEdit *>(stop))
            return !plain->isReadOnly();
        if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(stop))
            return !spin->isReadOnly();
        return qobject_cast<const QComboBox *>(stop) != nullptr;
    };
    const auto field = std::find_if(stops.cbegin(), stops.cend(),
                                    [&](const QWidget *stop) { return isField(stop) && !stop->visibleRegion().isEmpty(); });
    if (field != stops.cend())
        return *field;
    return stops.value(0);
}

} // namespace korvath::test
