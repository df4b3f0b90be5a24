#pragma once

#include <QDialog>

namespace korvath {

class KitButton;

// After a sign-up through a provider: the offer to choose a password for the new account.
// "انتخاب رمز" accepts, "بعداً" (or closing it) rejects.
class ChoosePasswordOffer : public QDialog
{
    Q_OBJECT

public:
    explicit ChoosePasswordOffer(QWidget *parent = nullptr);

    KitButton *chooseButton() const { return m_choose; }
    KitButton *laterButton() const { return m_later; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KitButton *m_choose;
    KitButton *m_later;
};

} // namespace korvath
