#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace korvath {

class BiometricSessionVault;
class BusyButtonLabel;

// The quick-unlock card of the account page's sign-in side: on the brand surface, a
// fingerprint badge beside "ورود سریع و امن", then a white button "ورود با اثر انگشت یا چهره".
// While busy the button is disabled and shows "در حال تأیید هویت…" with a spinner. The account
// page places it only while signed out and only when the vault can unlock, which it never can
// on this platform.
class BiometricEntry : public QWidget
{
    Q_OBJECT

public:
    BiometricEntry(bool busy, std::function<void()> onUnlock, QWidget *parent = nullptr);

    // Whether the account page may place the card at all.
    static bool placeable(const BiometricSessionVault &vault);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setOnUnlock(std::function<void()> onUnlock) { m_onUnlock = std::move(onUnlock); }
    QAbstractButton *unlockButton() const { return m_button; }
    // The busy label while busy, else null.
    BusyButtonLabel *busyLabel() const { return m_busyLabel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_busy;
    std::function<void()> m_onUnlock;
    QWidget *m_surface;
    QAbstractButton *m_button;
    QPointer<BusyButtonLabel> m_busyLabel;
};

} // namespace korvath
