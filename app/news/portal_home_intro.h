#pragma once

#include <QWidget>

namespace korvath {

class VeskMasthead;

// The home page's branded masthead, rounded, with a gap of 14 under it.
class PortalHomeIntro : public QWidget
{
    Q_OBJECT

public:
    explicit PortalHomeIntro(QWidget *parent = nullptr);

    VeskMasthead *masthead() const { return m_masthead; }

private:
    VeskMasthead *m_masthead;
};

} // namespace korvath
