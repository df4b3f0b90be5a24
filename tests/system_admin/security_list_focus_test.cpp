// A security list's row action as a desktop user meets it: the application's own dialogs in
// windows of their own, the list's window left while they are up, and the card of the button
// pressed rebuilt meanwhile. Afterwards the list stands where it was and Escape leaves the page,
// whether the window is given back (a window manager) or never is (a bare X server), against
// the stand-in's security records.
#include "admin_console/action_answer.h"
#include "core/kit/dialog_service.h"
#include "core/kit/error_feedback.h"
#include "system_admin/admin_security.h"
#include "system_admin/temporary_password_dialog.h"

#include "row_answers.h"
#include "security_fixture.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::test::SecurityFixture;

namespace {

// The shown dialog of the application titled so, once it is the active window (a new window is
// given the keyboard); null if none comes.
QDialog *activeListDialog(const QString &title)
{
    QDialog *found = nullptr;
    const bool shown = test::waitUntil(
        [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QDialog *>(top);
                if (dialog && dialog->isVisible() && dialog->windowTitle() == title) {
                    found = dialog;
                    return true;
                }
            }
            return false;
        });
    if (!shown)
        return nullptr;
    if (!found->isActiveWindow())
        found->activateWindow();
    return QTest::qWaitForWindowActive(found, test::waitCapMs) ? found : nullptr;
}

// Presses the dialog's button of that text, as the user would; the window system leaves no
// window active once the dialog has gone, until a window manager gives one back.
bool answerListDialog(const QString &title, const QString &button)
{
    QDialog *dialog = activeListDialog(title);
    if (!dialog)
        return false;
    QPointer<QDialog> guard(dialog);
    for (QAbstractButton *each : dialog->findChildren<QAbstractButton *>()) {
        if (each->text() == button && each->isVisible()) {
            QTest::mouseClick(each, Qt::LeftButton);
            if (guard && guard->isVisible())
                return false;
            QApplication::setActiveWindow(nullptr);
            return true;
        }
    }
    return false;
}

} // namespace

class SecurityListFocusTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SecurityFixture> m_fixture;

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    // The height of the client's window.
    void init() { m_fixture = std::make_unique<SecurityFixture>(700); }
    void cleanup()
    {
        m_fixture.reset();
        DialogService::setCurrent(nullptr);
    }

    void rowActionKeepsThePlaceAndEscapeLeaves_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("givenBack");
        for (const char *kind : {"revoke", "reset"}) {
            QTest::addRow("%s, the window given back", kind) << QString::fromLatin1(kind) << true;
            QTest::addRow("%s, the window never given back", kind) << QString::fromLatin1(kind) << false;
        }
    }

    void rowActionKeepsThePlaceAndEscapeLeaves()
    {
        QFETCH(QString, kind);
        QFETCH(bool, givenBack);
        SecurityFixture &fixture = *m_fixture;
        fixture.signIn({1000});
        // The application's own dialogs, each a window of its own.
        DialogService::setCurrent(nullptr);
        QWidget *window = fixture.inWindow();
        // The menu the list was opened from lies under it.
        auto *menu = new QWidget;
        fixture.open(menu, u"/panel/security"_s);
        const bool revoke = kind == u"revoke"_s;
        const SecuritySection section = revoke ? SecuritySection::Sessions : SecuritySection::Users;
        auto *page = fixture.open(new AdminSecurityPage(fixture.portal->client.get(), section));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window, test::waitCapMs));
        KORVATH_TRY_VERIFY(!page->isLoading());
        const QString list = revoke ? u"SessionAdministration/GetActive"_s : u"User/GetAll"_s;
        QCOMPARE(fixture.count(list), 1);

        // The second card's button, scrolled to and pressed.
        QWidget *card = page->cards().at(1);
        QAbstractButton *button = AdminSecurityPage::cardButton(card, revoke ? u"پایان نشست"_s : u"عملیات حساب"_s);
        QVERIFY(button);
        QScrollBar *bar = page->scrollArea()->verticalScrollBar();
        // Once the cards are laid out.
        KORVATH_TRY_VERIFY((page->scrollArea()->ensureWidgetVisible(button, 0, 120), bar->value() > 0));
        const int before = bar->value();
        QPointer<QAbstractButton> pressed(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(window->focusWidget(), button);
        if (revoke) {
            QVERIFY(answerListDialog(u"پایان دادن به نشست"_s, u"پایان دادن به نشست"_s));
        } else {
            QVERIFY(answerListDialog(u"عملیات حساب"_s, u"بازنشانی رمز"_s));
            QVERIFY(answerListDialog(u"بازنشانی رمز عبور"_s, u"بازنشانی رمز عبور"_s));
            QVERIFY(answerListDialog(u"رمز موقت کاربر"_s, u"بستن"_s));
        }
        // The list is read again and its cards made anew, the pressed one's gone, while the
        // window is away.
        KORVATH_TRY_COMPARE(fixture.count(list), 2);
        KORVATH_TRY_VERIFY(!page->isLoading() && !page->isBusy());
        KORVATH_TRY_VERIFY(!pressed);
        QVERIFY(!window->isActiveWindow());
        if (givenBack) {
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window, test::waitCapMs));
        }

        // The list stands where the user left it.
        KORVATH_TRY_COMPARE(bar->value(), before);
        // The window keeps the page for its focus, and Escape, as the window system hands it to
        // the window, leaves the page and then the menu under it.
        QWidget *kept = window->focusWidget();
        QVERIFY2(kept == page || page->isAncestorOf(kept),
                 qPrintable(kept ? QString::fromLatin1(kept->metaObject()->className()) + u' ' + kept->objectName() : u"nothing"_s));
        QPointer<QWidget> pageGuard(page);
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        KORVATH_TRY_VERIFY(!pageGuard);
        QCOMPARE(fixture.navigator->top(), menu);
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        KORVATH_TRY_COMPARE(fixture.navigator->depth(), 1);
    }

    // A change made from a row is answered in the row, below its buttons: while it runs, when
    // it fails and once it is done, the list stands where it was and the pressed row in view.
    void rowChangesAnswerInTheirRow_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("action"); // the write
        QTest::addColumn<DevReply>("reply");
        QTest::addColumn<QString>("failure"); // what the row says; empty: it went through
        QTest::addColumn<QString>("list");    // the read that follows a change that went through
        const QString unknown = ConsolePage::uncertainMessage();
        const QString failed = ConsolePage::failedMessage();
        QTest::newRow("a user's reset whose outcome is unknown")
            << int(SecuritySection::Users) << u"بازنشانی رمز"_s << u"User/ResetUserPassword"_s << DevReply::empty(500) << unknown
            << u"User/GetAll"_s;
        QTest::newRow("a user's reset") << int(SecuritySection::Users) << u"بازنشانی رمز"_s << u"User/ResetUserPassword"_s
                                        << DevReply::json(u"Temp-4821"_s) << QString() << u"User/GetAll"_s;
        QTest::newRow("a user's removal refused") << int(SecuritySection::Users) << u"حذف"_s << u"User/Delete"_s
                                                  << DevReply::failure(u"خطا"_s) << failed << u"User/GetAll"_s;
        QTest::newRow("a session ended") << int(SecuritySection::Sessions) << u"پایان نشست"_s
                                         << u"SessionAdministration/Revoke"_s << DevReply::json(true) << QString()
                                         << u"SessionAdministration/GetActive"_s;
        QTest::newRow("a role's removal whose outcome is unknown") << int(SecuritySection::Roles) << u"حذف"_s << u"Role/Delete"_s
                                                                   << DevReply::empty(500) << unknown << u"Role/GetAll"_s;
    }

    void rowChangesAnswerInTheirRow()
    {
        QFETCH(int, section);
        QFETCH(QString, button);
        QFETCH(QString, action);
        QFETCH(DevReply, reply);
        QFETCH(QString, failure);
        QFETCH(QString, list);
        SecurityFixture &fixture = *m_fixture;
        fixture.signIn({1000});
        auto *page = fixture.open(new AdminSecurityPage(fixture.portal->client.get(), SecuritySection(section)));
        KORVATH_TRY_VERIFY(!page->isLoading());
        QVERIFY(page->cards().size() > 3);
        // A row in the middle of the list.
        test::RowWatch watch(page->scrollArea(), [page] { return page->cards().value(2); }, [page] { return page->answer(); });
        QVERIFY(watch.scrollToMiddle());
        watch.note();

        fixture.server().replyOnce("POST", fixture.api(action), reply.withGate(u"row"_s));
        fixture.dialogs->answer(true);
        fixture.dialogs->answer(int(QDialog::Accepted)); // the temporary password, when one comes
        QAbstractButton *pressed = AdminSecurityPage::cardButton(watch.row(), button);
        QVERIFY(pressed);
        // Folded under "عملیات حساب" or not, as the sheet would press it.
        pressed->click();

        // Busy: in the row, below its buttons; the list holds still.
        KORVATH_TRY_VERIFY(watch.answerInRow() && watch.answerInRow()->isBusy());
        QCOMPARE(watch.moved(), QString());
        QVERIFY(watch.shows(watch.answerInRow()->busyFeedback()));

        // Released once held: a gate opened before the request reaches it holds nothing.
        KORVATH_TRY_COMPARE(fixture.count(action), 1);
        fixture.server().releaseGate(u"row"_s);
        KORVATH_TRY_VERIFY(!page->isBusy() && !page->isLoading());
        if (!failure.isEmpty()) {
            KORVATH_TRY_VERIFY(watch.answerInRow() && watch.answerInRow()->errorFeedback());
            QCOMPARE(watch.answerInRow()->errorFeedback()->message(), failure);
            QCOMPARE(watch.moved(), QString());
            QVERIFY(watch.shows(watch.answerInRow()->errorFeedback()));
            QCOMPARE(fixture.count(list), 1);
            return;
        }
        // Done: the list read again where it stood, the row where it was.
        KORVATH_TRY_COMPARE(fixture.count(list), 2);
        KORVATH_TRY_VERIFY(!page->isLoading());
        KORVATH_TRY_COMPARE(watch.moved(), QString());
        QVERIFY(!page->error());
    }

    // While the temporary password of a reset is shown, the list behind the dialog stands where
    // the user pressed, as it does once the dialog has closed and the list is read again.
    void theListKeepsItsPlaceUnderTheTemporaryPassword()
    {
        SecurityFixture &fixture = *m_fixture;
        fixture.signIn({1000});
        auto *page = fixture.open(new AdminSecurityPage(fixture.portal->client.get(), SecuritySection::Users));
        KORVATH_TRY_VERIFY(!page->isLoading());
        QCOMPARE(page->cards().size(), page->rows().size());
        const int index = int(page->cards().size()) - 1;
        QAbstractButton *button = AdminSecurityPage::cardButton(page->cards().at(index), u"عملیات حساب"_s);
        QVERIFY(button);
        QScrollBar *bar = page->scrollArea()->verticalScrollBar();
        KORVATH_TRY_VERIFY((page->scrollArea()->ensureWidgetVisible(button, 0, 120), bar->value() > 0));
        const int before = bar->value();

        std::optional<int> asShown;
        fixture.dialogs->onShow = [&](QDialog *dialog) {
            if (qobject_cast<TemporaryPasswordDialog *>(dialog))
                asShown = bar->value();
        };
        fixture.dialogs->holdUnanswered = true;
        fixture.dialogs->answer(true);
        QCoro::Task<> reset = page->action(u"reset"_s, page->rows().at(index));
        KORVATH_TRY_COMPARE(fixture.dialogs->waiting(), 1);
        QCOMPARE(fixture.dialogs->requests.last().kind, u"show"_s);
        QCOMPARE(asShown, std::optional<int>(before));
        test::settleLayouts();
        QCOMPARE(bar->value(), before);

        fixture.dialogs->answer(int(QDialog::Accepted));
        test::await(std::move(reset));
        KORVATH_TRY_COMPARE(fixture.count(u"User/GetAll"_s), 2);
        KORVATH_TRY_VERIFY(!page->isLoading());
        KORVATH_TRY_COMPARE(bar->value(), before);
    }
};

KORVATH_TEST_MAIN(SecurityListFocusTest)
#include "security_list_focus_test.moc"
