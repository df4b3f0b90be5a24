// Return in the last field of an account form presses the form's action, as its button does, in
// the shell as the client runs, over the stand-in: the registration's code and password steps,
// the profile's code dialog and the profile itself.
#include "account/account_text_field.h"
#include "account/profile_page.h"
#include "account/registration_page.h"
#include "core/kit/kit_dialog.h"
#include "core/kit/otp_code_field.h"
#include "core/kit/snack_bar_host.h"
#include "core/state/motion.h"
#include "shell/portal_app.h"

#include "await_task.h"
#include "pressed_shell.h"
#include "shown_widgets.h"
#include "test_main.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMutexLocker>
#include <QtTest>

#include <optional>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

// Only a button on screen with exactly this text counts; a hidden one is passed over. Null
// therefore also serves as a sign that a button has gone, as the end of the mobile's check uses
// it.
QAbstractButton *shownButtonSaying(QWidget *root, const QString &text)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

// One shell serves all rows. Each row opens its own window and signs in whom it needs, and a scope
// guard in the row brings the administrator back.
class ReturnPressesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    // Runs after each row, a failed one too. The row's guards have run by then, so the
    // administrator signs in again while the old window still stands.
    void cleanup() { m_shell->close(); }

    void registrationStepsGoOnByReturn_data();
    void registrationStepsGoOnByReturn();
    void theProfilesFormsGoOnByReturn_data();
    void theProfilesFormsGoOnByReturn();

private:
    std::optional<PressedShell> m_shell;
};

void ReturnPressesTest::initTestCase()
{
    // Direction and reduced motion are set before the shell is built, so they hold for the first
    // window too.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    Motion::instance().setReduced(true);
    m_shell.emplace();
}

void ReturnPressesTest::cleanupTestCase()
{
    // The shell goes first, so its window is torn down while motion is still reduced.
    m_shell.reset();
    Motion::instance().setReduced(false);
}

void ReturnPressesTest::registrationStepsGoOnByReturn_data()
{
    // The value picks the branch and also goes into the newcomer's address, so the two rows
    // register different contacts.
    QTest::addColumn<QString>("step");
    // Part of the code only: the check says what is missing, as the button's does.
    QTest::newRow("the code step, a code cut short") << u"code"_s;
    QTest::newRow("the password step, its repeat") << u"password"_s;
}

void ReturnPressesTest::registrationStepsGoOnByReturn()
{
    QFETCH(QString, step);
    PortalFixture &fixture = m_shell->fixture();
    PortalClient *client = fixture.client.get();
    // A newcomer, signed out; the administrator is back for what follows, however the row ends.
    const auto administrator = qScopeGuard([&fixture] { fixture.signIn({1000}); });
    // The session ends before open() starts the window, so the client comes up signed out.
    await(client->endLocalSession());
    auto *page = qobject_cast<RegistrationPage *>(m_shell->open([client](PortalShell *shell) {
        shell->contentNavigator()->push(new RegistrationPage(client), u"/register"_s);
        return true;
    }));
    QVERIFY(page);
    // The field is asked for anew at each look and may be null, so no pointer to it is kept across
    // the waits.
    QVERIFY(waitUntil([page] { return !page->isLoading() && page->contactField() && page->contactField()->isEnabled(); }));
    // The row types an e-mail address, so the mobile choice is turned off first.
    page->chooseMobile(false);
    QVERIFY(waitUntil([page] { return page->contactField() && !page->mobileChosen(); }));
    page->contactField()->setText(u"newcomer-"_s + step + u"@korvath.example"_s);
    QTest::keyClick(page->contactField()->lineEdit(), Qt::Key_Return);
    QVERIFY2(waitUntil([page] { return page->step() == 1 && !page->isBusy() && page->codeField() && page->codeField()->isEnabled(); }),
             qPrintable(u"no code step: "_s + page->message()));
    QLineEdit *code = page->codeField()->input();
    if (step == u"code"_s) {
        code->setFocus(Qt::TabFocusReason);
        // Four digits of six: typing them brings no message, Return does, and the page stays on
        // step 1.
        QTest::keyClicks(code, u"2468"_s);
        QVERIFY(page->message().isEmpty());
        QTest::keyClick(code, Qt::Key_Return);
        QCOMPARE(page->message(), u"کد 6 رقمی را کامل وارد کنید."_s);
        QCOMPARE(page->step(), 1);
        return;
    }
    code->setFocus(Qt::TabFocusReason);
    // With all six digits typed the page goes on to step 2 without Return, so no key is pressed
    // here.
    QTest::keyClicks(code, u"246810"_s);
    QVERIFY2(waitUntil([page] { return page->step() == 2 && !page->isBusy() && page->repeatField() && page->repeatField()->isEnabled(); }),
             qPrintable(u"no password step: "_s + page->message()));
    QTest::keyClicks(page->passwordField()->lineEdit(), u"korvath-newcomer"_s);
    QLineEdit *repeat = page->repeatField()->lineEdit();
    repeat->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(repeat, u"korvath-newcomer"_s);
    // Still signed out with both passwords typed, so the sign-in awaited below comes after Return.
    QVERIFY(!client->signedIn());
    // The page is deleted on success, and this pointer turns null then, where `page` would dangle.
    QPointer<RegistrationPage> shown(page);
    QTest::keyClick(repeat, Qt::Key_Return);
    // Completed: the newcomer is signed in and the page has closed.
    QVERIFY2(waitUntil([&] { return client->signedIn() && !shown; }), qPrintable(shown ? shown->message() : QString()));
}

void ReturnPressesTest::theProfilesFormsGoOnByReturn_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("the code dialog of the mobile's check") << u"code dialog"_s;
    QTest::newRow("the profile, its national code") << u"profile"_s;
}

void ReturnPressesTest::theProfilesFormsGoOnByReturn()
{
    QFETCH(QString, form);
    // The stand-in's member, the mobile still to check, with its own profile, which the stand-in
    // checks.
    const auto member = m_shell->asStandInMember({u"isMobileVerified"_s});
    // Opened after the member has signed in, so the window starts with the member's session and
    // profile.
    ProfilePage *page = m_shell->openProfile();
    QVERIFY(page);

    if (form == u"profile"_s) {
        SnackBarHost *notices = SnackBarHost::find(page);
        // No notice may be up yet, or the wait below could take an old one for the answer to
        // Return.
        QVERIFY(notices && !notices->isShowing());
        QLineEdit *national = page->field(u"nationalCode"_s)->lineEdit();
        national->setFocus(Qt::TabFocusReason);
        QTest::keyClick(national, Qt::Key_Return);
        QVERIFY2(waitUntil([&] { return notices->isShowing() && !page->isBusy(); }), qPrintable(page->errorText()));
        // A notice alone does not prove a save; its text does.
        QCOMPARE(notices->message(), u"مشخصات ذخیره شد."_s);
        return;
    }
    // The button is there because the member was signed in with the mobile marked as not verified.
    QAbstractButton *check = shownButtonSaying(page, u"تأیید موبایل"_s);
    QVERIFY(check);
    PressedShell::press(check, Qt::Key_Return);
    KitDialog *dialog = nullptr;
    QVERIFY(waitUntil([&] { return (dialog = shownChild<KitDialog>(m_shell->window())) != nullptr; }));
    auto *code = dialog->findChild<QLineEdit *>();
    QVERIFY(code);
    // Typing waits until the dialog has put the focus in its code field.
    QVERIFY(waitUntil([code] { return code->hasFocus(); }));
    QTest::keyClicks(code, u"246810"_s);
    // Closing may delete the dialog or only hide it; the guarded pointer lets the wait accept
    // both.
    QPointer<KitDialog> question(dialog);
    QTest::keyClick(code, Qt::Key_Return);
    QVERIFY2(waitUntil([&] { return !question || !question->isVisible(); }), "Return left the dialog open");
    // The code went as the button sends it: the mobile is checked and its button goes.
    QVERIFY2(waitUntil([&] { return !page->isBusy() && !shownButtonSaying(page, u"تأیید موبایل"_s); }), qPrintable(page->errorText()));
    // The button's absence is not enough: the page must also show no error.
    QVERIFY(page->errorText().isEmpty());
}

KORVATH_TEST_MAIN(ReturnPressesTest)
#include "return_presses_test.moc"
