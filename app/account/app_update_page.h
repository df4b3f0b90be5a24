#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QProgressBar;
class QVBoxLayout;

namespace korvath {

class AppUpdates;
class KitButton;

// "به‌روزرسانی برنامه": the installed version, the offered one with its size, download progress
// and the download, install, cancel and check buttons, the service's failure or notice, and the
// release's notes. Opening it forces a check and marks the offer seen; an offer that arrives
// while it is open is marked seen at once. Redrawn on every change of the service.
class AppUpdatePage : public QWidget
{
    Q_OBJECT

public:
    // Null means the shared service.
    explicit AppUpdatePage(AppUpdates *updates = nullptr, QWidget *parent = nullptr);

    // The offer's size in megabytes with one decimal, in Persian digits ("۱.۵").
    static QString megabytes(qint64 bytes);

    KitButton *primaryButton() const { return m_primary; }
    KitButton *cancelButton() const { return m_cancel; }
    KitButton *checkButton() const { return m_check; }
    QProgressBar *progressBar() const { return m_progress; }
    // The texts on the page now, in order (for tests and screen readers alike).
    QStringList texts() const;

private:
    void rebuild();
    QWidget *versionCard(const AppUpdates &updates);
    void addOffer(QVBoxLayout *inside, const AppUpdates &updates);
    void viewed();
    QCoro::Task<> open();

    QPointer<AppUpdates> m_updates;
    QVBoxLayout *m_column;
    QWidget *m_content = nullptr;
    KitButton *m_primary = nullptr;
    KitButton *m_cancel = nullptr;
    KitButton *m_check = nullptr;
    QProgressBar *m_progress = nullptr;
};

} // namespace korvath
