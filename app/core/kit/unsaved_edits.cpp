#include "core/kit/unsaved_edits.h"

#include "core/kit/page_navigator.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace korvath {

// Seen before every widget: widgets shown for the first time inside a tracked page get their
// change signals hooked, and a key or click inside one makes it look again.
class UnsavedEditsEvents : public QObject
{
public:
    static UnsavedEditsEvents &instance()
    {
        static UnsavedEditsEvents events;
        return events;
    }

    void add(UnsavedEdits *edits)
    {
        if (m_trackers.isEmpty())
            qApp->installEventFilter(this);
        m_trackers.append(edits);
    }

    void remove(UnsavedEdits *edits)
    {
        m_trackers.removeAll(edits);
        if (m_trackers.isEmpty() && qApp)
            qApp->removeEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Polish && type != QEvent::KeyRelease && type != QEvent::MouseButtonRelease
            && type != QEvent::Drop && type != QEvent::Show)
            return false;
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        // A copy: a check may end a page and with it its tracker.
        const QList<UnsavedEdits *> trackers = m_trackers;
        for (UnsavedEdits *edits : trackers) {
            if (!m_trackers.contains(edits) || !edits->m_page
                || (widget != edits->m_page && !edits->m_page->isAncestorOf(widget)))
                continue;
            if (type == QEvent::Polish)
                edits->hook(widget);
            else if (type == QEvent::Show)
                // Back from a page of its own (an item's form) that changed this one's model.
                edits->checkSoon();
            else if (type == QEvent::KeyRelease)
                edits->check();
            else
                edits->checkSoon(); // a click acts once the press and release are through
        }
        return false;
    }

private:
    QList<UnsavedEdits *> m_trackers;
};

UnsavedEdits::UnsavedEdits(QWidget *page, std::function<QByteArray()> snapshot)
    : QObject(page), m_page(page), m_snapshot(std::move(snapshot))
{
    setObjectName(QStringLiteral("unsaved-edits"));
    UnsavedEditsEvents::instance().add(this);
    hookInside();
    reset();
}

UnsavedEdits::~UnsavedEdits()
{
    UnsavedEditsEvents::instance().remove(this);
}

UnsavedEdits *UnsavedEdits::of(const QWidget *page)
{
    return page ? page->findChild<UnsavedEdits *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QByteArray UnsavedEdits::idSetSnapshot(QList<qint64> ids)
{
    std::sort(ids.begin(), ids.end());
    QByteArray snapshot("ids:");
    for (qint64 id : ids)
        snapshot += QByteArray::number(id) + ',';
    return snapshot;
}

void UnsavedEdits::reset()
{
    m_saved = m_snapshot ? m_snapshot() : QByteArray();
    m_seen = m_saved;
    m_differs = m_outstanding && m_outstanding();
    PageNavigator::setUnsavedChanges(m_page, m_differs);
    hookInside();
}

void UnsavedEdits::check()
{
    if (!m_page || !m_snapshot)
        return;
    const QByteArray now = m_snapshot();
    // Until the page takes its starting point (reset() once it has loaded) no edit counts.
    m_differs = (!m_saved.isEmpty() && !now.isEmpty() && now != m_saved) || (m_outstanding && m_outstanding());
    PageNavigator::setUnsavedChanges(m_page, m_differs);
    if (now != m_seen) {
        m_seen = now;
        Q_EMIT edited();
    }
}

void UnsavedEdits::setOutstanding(std::function<bool()> outstanding)
{
    m_outstanding = std::move(outstanding);
    check();
}

void UnsavedEdits::checkSoon()
{
    if (m_checkQueued)
        return;
    m_checkQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_checkQueued = false;
        check();
    });
}

void UnsavedEdits::watch(QWidget *part)
{
    if (!part)
        return;
    hook(part);
    const QList<QWidget *> inside = part->findChildren<QWidget *>();
    for (QWidget *widget : inside)
        hook(widget);
}

void UnsavedEdits::hookInside()
{
    if (!m_page)
        return;
    const QList<QWidget *> inside = m_page->findChildren<QWidget *>();
    for (QWidget *widget : inside)
        hook(widget);
}

void UnsavedEdits::hook(QObject *widget)
{
    // Looked at after the round of events: an input may write its value into the page's model
    // in a slot connected after this one, and a page being taken apart is never looked at.
    const auto unique = Qt::UniqueConnection;
    if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        connect(line, &QLineEdit::textChanged, this, &UnsavedEdits::checkSoon, unique);
    } else if (auto *text = qobject_cast<QTextEdit *>(widget)) {
        connect(text, &QTextEdit::textChanged, this, &UnsavedEdits::checkSoon, unique);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
        connect(plain, &QPlainTextEdit::textChanged, this, &UnsavedEdits::checkSoon, unique);
    } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        if (button->isCheckable())
            connect(button, &QAbstractButton::toggled, this, &UnsavedEdits::checkSoon, unique);
    } else if (auto *box = qobject_cast<QComboBox *>(widget)) {
        connect(box, &QComboBox::currentIndexChanged, this, &UnsavedEdits::checkSoon, unique);
    } else if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
        connect(spin, &QSpinBox::valueChanged, this, &UnsavedEdits::checkSoon, unique);
    } else if (auto *real = qobject_cast<QDoubleSpinBox *>(widget)) {
        connect(real, &QDoubleSpinBox::valueChanged, this, &UnsavedEdits::checkSoon, unique);
    } else if (auto *slider = qobject_cast<QAbstractSlider *>(widget)) {
        // Scroll bars move views, not values.
        if (!slider->inherits("QScrollBar"))
            connect(slider, &QAbstractSlider::valueChanged, this, &UnsavedEdits::checkSoon, unique);
    }
}

} // namespace korvath
