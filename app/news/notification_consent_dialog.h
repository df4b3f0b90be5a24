#pragma once

#include <QDialog>

namespace korvath {

class FilledButton;
class OutlinedButton;

// Asks the reader whether to turn notifications on: accepted means yes; "فعلاً نه" and any
// other close mean no.
class NotificationConsentDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NotificationConsentDialog(QWidget *parent = nullptr);

    FilledButton *enableButton() const { return m_enable; }
    OutlinedButton *laterButton() const { return m_later; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FilledButton *m_enable;
    OutlinedButton *m_later;
};

} // namespace korvath
