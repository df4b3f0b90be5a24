#pragma once

#include "core/kit/rounded_surface.h"

#include <QJsonObject>
#include <QWidget>

namespace korvath {

class TextBlock;

// The card of one shareholding record: the holder's name, the number of shares, and the
// e-mail and Telegram handle when they are given.
class ShareholdingIdentity : public RoundedSurface
{
    Q_OBJECT

public:
    explicit ShareholdingIdentity(const QJsonObject &holding, QWidget *parent = nullptr);

    QString fullName() const;
    QString shares() const;
    // Empty when the row is not shown.
    QString email() const;
    QString handle() const;
    bool hasDivider() const { return m_divider; }

private:
    TextBlock *m_name;
    TextBlock *m_shares;
    TextBlock *m_email = nullptr;
    TextBlock *m_handle = nullptr;
    bool m_divider = false;
};

} // namespace korvath
