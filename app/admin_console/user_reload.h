#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

class QAbstractButton;
class QWidget;

namespace korvath {

// A reload the user asked for (a button that reads the record again) on a staff page: over
// unsaved edits it runs only once the user confirms the question that says so, with the tonal
// "انصراف" and a filled button labelled with the title.
class UserReload
{
public:
    static QString title();    // "دریافت بدون ذخیره"
    static QString question(); // "تغییرات ذخیره‌نشده از دست می‌رود. دوباره دریافت شود؟"

    // Whether the reload may go on: at once without unsaved edits, else once the user confirmed
    // the question over `page`.
    static QCoro::Task<bool> mayGoOn(QWidget *page, bool unsaved);
    // The page's standing way to read its record again: a tonal button with the refresh mark,
    // shown whatever the load's outcome (the page tells that), that runs reload once mayGoOn
    // lets it, the page's navigator telling whether edits are unsaved. The page places it and
    // says when it is enabled.
    static QAbstractButton *makeButton(QWidget *page, const QString &label, std::function<void()> reload);
};

} // namespace korvath
