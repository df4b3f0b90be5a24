#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace korvath {

class AppUpdates;
class ClockAnimation;
class HeldTimer;
class UpdateAvailableNotice;

// The outermost layer of the shell. Once per situation it shows either the release notes of
// the build just installed (a full-window dialog, first) or, for a newer release, a short
// banner in the slot it hands to its builder, which leaves after 8 s (held while the reader is
// at it, 8 s again once let go), on its close button or when the user goes to update; a focus
// its leaving takes returns where it was. Nothing is shown while it is inactive (the shell still
// restoring its session); becoming active shows what is due.
class UpdatePresentation : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds noticeLifetime{8};
    static constexpr int slideMs = 180;

    // The builder receives the banner's slot and answers the layer's content. Null updates
    // mean the shared service.
    UpdatePresentation(std::function<QWidget *(QWidget *noticeSlot)> builder, AppUpdates *updates = nullptr,
                       QWidget *parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return m_active; }
    QWidget *noticeSlot() const { return m_slot; }

    // Decides, after the current round of events, whether something is to be shown.
    void changed();
    void dismissNotice();

    std::optional<QString> noticeVersion() const { return m_noticeVersion; }
    // The banner while one is placed and the layer is active; null otherwise.
    UpdateAvailableNotice *notice() const;
    bool isBusy() const { return m_busy; }

Q_SIGNALS:
    // The banner came or went; whoever places the slot lays it out again.
    void noticeChanged();

private:
    QCoro::Task<> decide();
    void placeNotice();
    void openUpdatePage();

    QPointer<AppUpdates> m_updates;
    QWidget *m_slot;
    QVBoxLayout *m_slotLayout;
    QPointer<UpdateAvailableNotice> m_notice;
    HeldTimer *m_dismissTimer;
    ClockAnimation *m_entrance;
    std::optional<QString> m_noticeVersion;
    bool m_active = false;
    bool m_scheduled = false;
    bool m_busy = false;
};

} // namespace korvath
