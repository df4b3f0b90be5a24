#pragma once

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace korvath {

// The outermost presentation layer of the shell: it places update notices in the slot it
// hands to its builder. Update offers arrive with the account area; until then the slot
// stays empty.
class UpdatePresentation : public QWidget
{
    Q_OBJECT

public:
    // The builder receives the notice slot and answers the layer's content.
    UpdatePresentation(std::function<QWidget *(QWidget *noticeSlot)> builder, QWidget *parent = nullptr);

    void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active; }
    QWidget *noticeSlot() const { return m_slot; }

private:
    QWidget *m_slot;
    bool m_active = false;
};

} // namespace korvath
