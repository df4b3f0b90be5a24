#pragma once

#include "core/kit/kit_dialog.h"

#include <QString>

class QLabel;

namespace korvath {

// Shows a temporary password once, selectable, left to right, with "بستن". The dialog holds
// the only copy the client keeps; closing it clears the text and overwrites that copy.
class TemporaryPasswordDialog : public KitDialog
{
    Q_OBJECT

public:
    explicit TemporaryPasswordDialog(QString password, QWidget *parent = nullptr);
    ~TemporaryPasswordDialog() override;

    QLabel *passwordLabel() const { return m_label; }

    void done(int result) override;

private:
    void wipe();

    QString m_password;
    QLabel *m_label;
};

} // namespace korvath
