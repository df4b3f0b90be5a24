#include "account/update_presentation.h"

#include "account/app_update_page.h"
#include "account/app_updates.h"
#include "account/release_notes_dialog.h"
#include "account/update_available_notice.h"
#include "core/kit/clock_animation.h"
#include "core/kit/dialog_service.h"
#include "core/kit/focus_return.h"
#include "core/kit/held_timer.h"
#include "core/kit/page_navigator.h"
#include "core/state/motion.h"

#include <QGraphicsOpacityEffect>
#include <QTimer>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

UpdatePresentation::UpdatePresentation(std::function<QWidget *(QWidget *)> builder, AppUpdates *updates, QWidget *parent)
    : QWidget(parent), m_updates(updates ? updates : &AppUpdates::instance()), m_slot(new QWidget),
      m_slotLayout(new QVBoxLayout(m_slot)), m_dismissTimer(new HeldTimer(m_slot, this)),
      m_entrance(new ClockAnimation(1, this))
{
    m_slot->setObjectName(u"update-notice-slot"_s);
    m_slot->setAttribute(Qt::WA_TranslucentBackground);
    m_slotLayout->setContentsMargins(0, 0, 0, 8);
    m_slot->hide();
    new FocusReturn(m_slot);
    connect(m_dismissTimer, &HeldTimer::timeout, this, &UpdatePresentation::dismissNotice);
    connect(m_entrance, &ClockAnimation::valueChanged, this, [this](qreal value) {
        if (!m_notice)
            return;
        if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_notice->graphicsEffect()))
            fade->setOpacity(value);
        // Rises from 12 % of its height below.
        m_slotLayout->setContentsMargins(0, qRound((1 - value) * 0.12 * m_notice->sizeHint().height()), 0, 8);
    });
    connect(m_entrance, &ClockAnimation::finished, this, [this] {
        if (m_notice)
            m_notice->setGraphicsEffect(nullptr);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(builder(m_slot));
    connect(m_updates, &AppUpdates::changed, this, &UpdatePresentation::changed);
    changed();
}

UpdateAvailableNotice *UpdatePresentation::notice() const
{
    return m_notice;
}

void UpdatePresentation::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    placeNotice();
    changed();
}

void UpdatePresentation::changed()
{
    if (m_scheduled || m_busy || !m_active || !m_updates)
        return;
    if (!m_updates->installedNotes() && !m_updates->badge())
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] { decide(); });
}

QCoro::Task<> UpdatePresentation::decide()
{
    m_scheduled = false;
    if (!m_active || m_busy || !m_updates)
        co_return;
    QPointer<UpdatePresentation> self(this);
    QPointer<AppUpdates> updates = m_updates;
    if (!updates->installedNotes()) {
        m_busy = true;
        const bool due = co_await updates->takeStartupNotice();
        if (!self)
            co_return;
        m_busy = false;
        if (m_active && due && updates && updates->offer()) {
            m_noticeVersion = updates->offer()->version;
            m_dismissTimer->start(noticeLifetime);
            placeNotice();
        }
        co_return;
    }
    // Release notes come before any banner.
    m_busy = true;
    const std::optional<AppReleaseOffer> notes = co_await updates->takeInstalledNotes();
    if (!self)
        co_return;
    if (m_active && notes) {
        auto *dialog = new ReleaseNotesDialog(notes->version, notes->notes, window());
        co_await DialogService::current().showOnce(this, dialog);
        if (!self)
            co_return;
    }
    m_busy = false;
    // A banner may be due now that the notes are read.
    changed();
}

void UpdatePresentation::dismissNotice()
{
    m_dismissTimer->stop();
    if (!m_noticeVersion)
        return;
    m_noticeVersion.reset();
    placeNotice();
}

void UpdatePresentation::placeNotice()
{
    const bool wanted = m_noticeVersion && m_active;
    if (m_notice && (!wanted || m_notice->version() != *m_noticeVersion)) {
        m_notice->hide();
        m_notice->deleteLater();
        m_notice = nullptr;
    }
    if (wanted && !m_notice) {
        QPointer<UpdatePresentation> self(this);
        m_notice = new UpdateAvailableNotice(
            *m_noticeVersion,
            [self] {
                if (self)
                    self->openUpdatePage();
            },
            [self] {
                if (self)
                    self->dismissNotice();
            });
        m_notice->setGraphicsEffect(new QGraphicsOpacityEffect);
        m_slotLayout->addWidget(m_notice);
        m_entrance->setValue(0);
        m_entrance->animateTo(1, Motion::duration(slideMs));
    }
    const bool changed = m_slot->isHidden() == wanted;
    m_slot->setVisible(wanted);
    if (changed || wanted)
        Q_EMIT noticeChanged();
}

void UpdatePresentation::openUpdatePage()
{
    dismissNotice();
    // The navigator of the shell's content, which this layer encloses.
    PageNavigator *navigator = findChild<PageNavigator *>(u"portal-content-navigator"_s);
    if (!navigator)
        navigator = findChild<PageNavigator *>();
    if (navigator)
        navigator->push(new AppUpdatePage(m_updates), u"/update"_s);
}

} // namespace korvath
