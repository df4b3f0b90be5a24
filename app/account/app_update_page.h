#pragma once

#include "core/kit/unavailable_page.h"

namespace korvath {

// The update page arrives with the account area; until then it says so.
class AppUpdatePage : public UnavailablePage
{
    Q_OBJECT

public:
    explicit AppUpdatePage(QWidget *parent = nullptr);
};

} // namespace korvath
