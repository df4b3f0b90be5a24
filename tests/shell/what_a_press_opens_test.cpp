// What a press of the keyboard opens in the client as it runs, over the stand-in's sample
// content, as a full administrator: a console question starts on its "انصراف", ringed; the last
// row's menu of a list at the window's bottom opens whole inside the 460 × 740 window; a date
// list of a console form opens on the date's value, so that Enter keeps it.
#include "admin_console/admin_routes.h"
#include "channel_sync/sync_client.h"
#include "channel_sync/sync_queue_page.h"
#include "core/kit/focus_mark.h"
#include "core/kit/kit_dialog.h"
#include "core/kit/page_navigator.h"
#include "core/kit/reading_order.h"
#include "core/kit/solar_date_field.h"
#include "core/state/motion.h"
#include "editorial/editorial_page.h"
#include "shell/portal_app.h"
#include "system_admin/admin_app_releases.h"

#include "out_of_view.h"
#include "press_sweep.h"
#include "pressed_shell.h"
#include "test_main.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QScrollArea>
#include <QtTest>

#include <functional>
#include <optional>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

// The shown, enabled buttons inside `root` whose text or name is `label`, in reading order.
QList<QAbstractButton *> buttonsNamed(QWidget *root, const QString &label)
{
    QList<QAbstractButton *> found;
    for (QWidget *widget : widgetsInReadingOrder(root->window())) {
        auto *button = qobject_cast<QAbstractButton *>(widget);
        if (button && button->isVisible() && button->isEnabled() && root->isAncestorOf(button)
            && (button->text() == label || button->accessibleName() == label))
            found.append(button);
    }
    return found;
}

QRect globalRect(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

QString rectText(const QRect &rect)
{
    return u"%1,%2 %3×%4"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The visible dialog of the kit of that name over the window, or null.
QDialog *shownDialog(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (dialog && dialog->isVisible() && (name.isEmpty() || dialog->objectName() == name))
            return dialog;
    }
    return nullptr;
}

QString focusName()
{
    const QWidget *focused = QApplication::focusWidget();
    return focused ? PressSweep::named(focused) : u"nothing"_s;
}

} // namespace

class WhatAPressOpensTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup() { m_shell->close(); }

    void aConsoleQuestionStartsOnItsCancel_data();
    void aConsoleQuestionStartsOnItsCancel();
    void aReleaseAnsweredKeepsItsRow_data();
    void aReleaseAnsweredKeepsItsRow();
    void theLastRowsMenuOpensInsideTheWindow();
    void aFormsDateListOpensOnItsValue();

private:
    // The page of `where` (a console route, "posts" or "sync queue") on the shell, once it has
    // everything it asked for.
    QWidget *open(const QString &where);
    // Presses the control by Return and, when it opens a menu, its entry by Return as well.
    static bool pressBy(QAbstractButton *control, const QString &entry);

    std::optional<PressedShell> m_shell;
};

void WhatAPressOpensTest::initTestCase()
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    // Animations run on the fixture's clock, which stands still.
    Motion::instance().setReduced(true);
    m_shell.emplace();
}

void WhatAPressOpensTest::cleanupTestCase()
{
    m_shell.reset();
    Motion::instance().setReduced(false);
}

QWidget *WhatAPressOpensTest::open(const QString &where)
{
    PortalClient *client = m_shell->fixture().client.get();
    return m_shell->open([&](PortalShell *shell) {
        PageNavigator *navigator = shell->contentNavigator();
        if (where == u"posts"_s) {
            navigator->push(new EditorialPage(client), u"/panel/content/post"_s);
        } else if (where == u"sync queue"_s) {
            navigator->push(new SyncQueuePage(SyncClient::of(client->channelSync())), u"sync/queue"_s);
        } else {
            const AdminPageMaker maker = adminPageMaker(where);
            if (!maker)
                return false;
            navigator->push(maker(client, where), where);
        }
        return true;
    });
}

bool WhatAPressOpensTest::pressBy(QAbstractButton *control, const QString &entry)
{
    PressedShell::press(control, Qt::Key_Return);
    if (entry.isEmpty())
        return true;
    QMenu *menu = nullptr;
    if (!waitUntil([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr; }))
        return false;
    for (QAction *action : menu->actions()) {
        if (action->text() == entry) {
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
            return true;
        }
    }
    return false;
}

void WhatAPressOpensTest::aConsoleQuestionStartsOnItsCancel_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("question");
    const QString release = u"/panel/settings/application-settings/releases"_s;
    QTest::newRow("app release, activated") << release << u"فعال‌سازی نسخه"_s << QString() << u"فعال‌سازی نسخه"_s;
    QTest::newRow("app release, withdrawn") << release << u"توقف ارائهٔ نسخه"_s << QString() << u"توقف ارائهٔ نسخه"_s;
    QTest::newRow("session ended") << u"/panel/security/sessions"_s << u"پایان نشست"_s << QString() << u"پایان دادن به نشست"_s;
    QTest::newRow("role deleted") << u"/panel/security/role"_s << u"حذف"_s << QString() << u"حذف نقش"_s;
    QTest::newRow("category deleted") << u"/panel/base-info/category"_s << u"حذف دسته‌بندی"_s << QString() << u"حذف دسته‌بندی"_s;
    QTest::newRow("hashtag deleted") << u"/panel/base-info/hashtag"_s << u"حذف برچسب"_s << QString() << u"حذف برچسب"_s;
    QTest::newRow("entry announcement withdrawn") << u"/panel/content/entry-announcements"_s << u"توقف انتشار"_s << QString()
                                                  << u"تغییر انتشار"_s;
    QTest::newRow("entry announcement deleted") << u"/panel/content/entry-announcements"_s << u"حذف"_s << QString() << u"حذف پیام"_s;
    QTest::newRow("short news withdrawn") << u"/panel/content/vantra-vesk"_s << u"توقف انتشار"_s << QString()
                                          << u"توقف انتشار ونترا وسک"_s;
    QTest::newRow("post deleted") << u"posts"_s << u"عملیات مطلب"_s << u"حذف"_s << u"حذف مطلب"_s;
    QTest::newRow("shareholder message deleted") << u"/panel/corporate/messages"_s << u"حذف پیام"_s << QString() << u"حذف پیام"_s;
    QTest::newRow("site settings saved") << u"/panel/settings/site-information-settings"_s << u"ذخیرهٔ تنظیمات"_s << QString()
                                         << u"ذخیرهٔ تنظیمات"_s;
    QTest::newRow("company rules saved") << u"/panel/corporate/policies"_s << u"ذخیرهٔ قواعد"_s << QString()
                                         << u"ذخیرهٔ قواعد شرکت"_s;
}

void WhatAPressOpensTest::aConsoleQuestionStartsOnItsCancel()
{
    QFETCH(QString, where);
    QFETCH(QString, control);
    QFETCH(QString, entry);
    QFETCH(QString, question);
    QWidget *page = open(where);
    QVERIFY(page);
    const QList<QAbstractButton *> asking = buttonsNamed(page, control);
    QVERIFY2(!asking.isEmpty(), qPrintable(u"no "_s + control));
    QVERIFY(pressBy(asking.first(), entry));

    KitDialog *dialog = nullptr;
    QVERIFY2(waitUntil([&] {
                 dialog = qobject_cast<KitDialog *>(QApplication::activeModalWidget());
                 return dialog && dialog->isVisible() && dialog->isActiveWindow();
             }),
             "no question came");
    QCOMPARE(dialog->windowTitle(), question);
    const auto onCancel = [&] {
        const auto *button = qobject_cast<const QAbstractButton *>(QApplication::focusWidget());
        return button && dialog->isAncestorOf(button) && button->text() == u"انصراف"_s
            && FocusMarks::markedControl() == button;
    };
    QVERIFY2(waitUntil(onCancel), qPrintable(u"the question starts on "_s + focusName()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(waitUntil([] { return !QApplication::activeModalWidget(); }));
}

void WhatAPressOpensTest::aReleaseAnsweredKeepsItsRow_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("landing");
    QTest::newRow("dismissed by Escape") << u"escape"_s << u"فعال‌سازی نسخه"_s;
    QTest::newRow("\"انصراف\" pressed") << u"cancel"_s << u"فعال‌سازی نسخه"_s;
    // The release is offered now: its row's button made anew says so.
    QTest::newRow("accepted") << u"accept"_s << u"توقف ارائهٔ نسخه"_s;
}

// However the activation question is answered, the keyboard comes back to the release's row: the
// button pressed, or the one that stands in its place once the change is made and the list is
// read again.
void WhatAPressOpensTest::aReleaseAnsweredKeepsItsRow()
{
    QFETCH(QString, answer);
    QFETCH(QString, landing);
    auto *page = qobject_cast<AdminAppReleasesPage *>(open(u"/panel/settings/application-settings/releases"_s));
    QVERIFY(page);
    QVERIFY(!page->cards().isEmpty());
    QAbstractButton *pressed = AdminAppReleasesPage::cardButton(page->cards().first());
    QVERIFY(pressed && pressed->text() == u"فعال‌سازی نسخه"_s);
    PressedShell::press(pressed, Qt::Key_Return);
    KitDialog *dialog = nullptr;
    QVERIFY(waitUntil([&] {
        dialog = qobject_cast<KitDialog *>(QApplication::activeModalWidget());
        return dialog && dialog->isActiveWindow() && QApplication::focusWidget() && dialog->isAncestorOf(QApplication::focusWidget());
    }));
    if (answer == u"escape"_s)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else if (answer == u"cancel"_s)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    else
        PressedShell::press(dialog->actions().last(), Qt::Key_Return);
    QVERIFY(waitUntil([] { return !QApplication::activeModalWidget(); }));
    // Active again as the desktop makes it.
    m_shell->window()->activateWindow();
    const QString fault = m_shell->landingFault([&]() -> QWidget * {
        if (page->isBusy() || page->cards().isEmpty())
            return nullptr;
        QAbstractButton *row = AdminAppReleasesPage::cardButton(page->cards().first());
        return row && row->text() == landing ? row : nullptr;
    });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void WhatAPressOpensTest::theLastRowsMenuOpensInsideTheWindow()
{
    QWidget *page = open(u"posts"_s);
    QVERIFY(page);
    const QList<QAbstractButton *> menus = buttonsNamed(page, u"عملیات مطلب"_s);
    QVERIFY(menus.size() > 1);
    QAbstractButton *last = menus.last();
    // The keyboard reaches the last row: it comes into view at the window's bottom, above the
    // floating bar.
    PressedShell::press(last, Qt::Key_Return);
    QMenu *menu = nullptr;
    QVERIFY(waitUntil([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr; }));
    const QRect window = globalRect(m_shell->window());
    QCOMPARE(window.size(), QSize(460, 740));
    QVERIFY2(outOfView(last).isEmpty(), qPrintable(outOfView(last)));
    // Opened under its button it would reach past the window's bottom.
    QVERIFY2(globalRect(last).bottom() + menu->sizeHint().height() > window.bottom(),
             qPrintable(u"the row's button stands at "_s + rectText(globalRect(last))));
    QVERIFY2(window.contains(menu->geometry()),
             qPrintable(u"the menu lies at "_s + rectText(menu->geometry()) + u", the window at "_s + rectText(window)));
    QAction *remove = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == u"حذف"_s)
            remove = action;
    }
    QVERIFY(remove);
    const QRect removeAt = menu->actionGeometry(remove).translated(menu->geometry().topLeft());
    QVERIFY2(window.contains(removeAt), qPrintable(u"\"حذف\" lies at "_s + rectText(removeAt)));
    // Off the button: the menu does not hide what it was opened for.
    QVERIFY(!menu->geometry().intersects(globalRect(last)));
    QTest::keyClick(menu, Qt::Key_Escape);
    QVERIFY(waitUntil([] { return !QApplication::activePopupWidget(); }));
}

void WhatAPressOpensTest::aFormsDateListOpensOnItsValue()
{
    QWidget *list = open(u"/panel/corporate/board-terms"_s);
    QVERIFY(list);
    const QList<QAbstractButton *> add = buttonsNamed(list, u"افزودن پیش‌نویس"_s);
    QVERIFY(!add.isEmpty());
    PortalShell *shell = m_shell->shell();
    PressedShell::press(add.first(), Qt::Key_Return);
    QWidget *editor = nullptr;
    QVERIFY(waitUntil([&] {
        editor = shell->contentNavigator()->top();
        return editor != list && editor->isEnabled() && m_shell->calm();
    }));
    SolarDateField *field = nullptr;
    for (SolarDateField *candidate : editor->findChildren<SolarDateField *>()) {
        if (!field && candidate->isVisible() && candidate->isEnabled())
            field = candidate;
    }
    QVERIFY(field);
    PressedShell::press(field->button(), Qt::Key_Space);
    QDialog *sheet = nullptr;
    QVERIFY(waitUntil([&] { return (sheet = shownDialog(u"solar-date-sheet"_s)) && sheet->isActiveWindow(); }));

    for (const QString &part : {u"solar-date-month"_s, u"solar-date-day"_s}) {
        auto *partButton = sheet->findChild<QAbstractButton *>(part);
        QVERIFY(partButton);
        const QString before = partButton->accessibleName();
        const QString value = before.mid(before.indexOf(u": "_s) + 2);
        PressedShell::press(partButton, Qt::Key_Return);
        QDialog *picker = nullptr;
        QVERIFY(waitUntil([&] { return (picker = shownDialog(u"solar-part-picker"_s)) && picker->isActiveWindow(); }));
        const auto onValue = [&] {
            const auto *row = qobject_cast<const QAbstractButton *>(QApplication::focusWidget());
            return row && picker->isAncestorOf(row) && row->text() == value && FocusMarks::markedControl() == row
                && outOfView(row).isEmpty();
        };
        QVERIFY2(waitUntil(onValue), qPrintable(part + u": the list of "_s + value + u" starts on "_s + focusName()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return !shownDialog(u"solar-part-picker"_s); }));
        // Active again as the desktop makes it.
        sheet->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(sheet, waitCapMs));
        QCOMPARE(partButton->accessibleName(), before);
    }
}

KORVATH_TEST_MAIN(WhatAPressOpensTest)
#include "what_a_press_opens_test.moc"
