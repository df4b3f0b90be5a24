// Opening an outside address: the host opens it, or the reader gets it on the clipboard.
#include "core/kit/public_link.h"

#include "core/channel/channel_names.h"
#include "core/channel/method_channel.h"
#include "core/kit/snack_bar_host.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <optional>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

const QString notice = u"پیوند کپی شد؛ آن را در مرورگر باز کنید."_s;
const QString untouched = u"clipboard before"_s;

} // namespace

class PublicLinkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void onlySecureAddressesAreHandled_data();
    void onlySecureAddressesAreHandled();
    void hostOpensTheLink_data();
    void hostOpensTheLink();
    void hostFailureCopiesWithOneNotice_data();
    void hostFailureCopiesWithOneNotice();
    void goneCallerStillGetsTheCopy();
    void aLinkFromADialogIsSaidWhereTheReaderIs_data();
    void aLinkFromADialogIsSaidWhereTheReaderIs();

private:
    enum class Answer { Open, Fail, Missing, Hold };
    void serveHost(Answer answer);

    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<QWidget> m_screen;
    SnackBarHost *m_snack = nullptr;
    QStringList m_opened;
    std::optional<MethodResult> m_held;
};

void PublicLinkTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    m_screen = std::make_unique<QWidget>();
    m_screen->resize(400, 600);
    m_snack = new SnackBarHost(m_screen.get());
    m_screen->show();
    m_opened.clear();
    m_held.reset();
    QGuiApplication::clipboard()->setText(untouched);
}

void PublicLinkTest::cleanup()
{
    m_held.reset();
    m_screen.reset();
    m_fixture.reset();
}

void PublicLinkTest::serveHost(Answer answer)
{
    MethodChannel host(QString::fromLatin1(sessionChannelName), &m_fixture->messenger);
    host.setMethodCallHandler([this, answer](const MethodCall &call, const MethodResult &result) {
        if (call.method != u"openLink"_s) {
            result.notImplemented();
            return;
        }
        m_opened.append(call.arguments.toString());
        switch (answer) {
        case Answer::Open:
            result.success();
            break;
        case Answer::Fail:
            result.error(u"OPEN_FAILED"_s, u"no browser"_s);
            break;
        case Answer::Missing:
            result.notImplemented();
            break;
        case Answer::Hold:
            m_held.emplace(result);
            break;
        }
    });
}

void PublicLinkTest::onlySecureAddressesAreHandled_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("http") << u"http://www.korvath.example/post/1"_s;
    QTest::newRow("user information") << u"https://reader:secret@www.korvath.example/"_s;
    QTest::newRow("other scheme") << u"ftp://files.korvath.example/a"_s;
    QTest::newRow("no scheme") << u"www.korvath.example/post/1"_s;
    QTest::newRow("empty user information") << u"https://:@www.korvath.example/"_s;
    QTest::newRow("javascript") << u"javascript:alert(1)"_s;
    QTest::newRow("empty") << QString();
}

void PublicLinkTest::onlySecureAddressesAreHandled()
{
    QFETCH(QString, address);
    serveHost(Answer::Fail);
    QSignalSpy shown(m_snack, &SnackBarHost::messageShown);
    await(openPublicLink(m_screen.get(), address));
    QCoreApplication::processEvents();
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), untouched);
    QCOMPARE(shown.size(), 0);
}

void PublicLinkTest::hostOpensTheLink_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("handedOver");
    QTest::newRow("as written") << u"https://telegram.example/korvath?start=1"_s
                                << u"https://telegram.example/korvath?start=1"_s;
    // What the host gets is ASCII and starts with "https://", or the host would refuse it.
    QTest::newRow("Persian path encoded") << u"https://www.korvath.example/post/12/سلام"_s
                                          << u"https://www.korvath.example/post/12/%D8%B3%D9%84%D8%A7%D9%85"_s;
    QTest::newRow("scheme in capitals") << u"HTTPS://Www.Korvath.Example/a"_s << u"https://www.korvath.example/a"_s;
    QTest::newRow("blank and bar encoded") << u"https://www.korvath.example/a b?q=x|y"_s
                                           << u"https://www.korvath.example/a%20b?q=x%7Cy"_s;
    QTest::newRow("control characters encoded") << u"https://www.korvath.example/a\tb\nc"_s
                                                << u"https://www.korvath.example/a%09b%0Ac"_s;
}

void PublicLinkTest::hostOpensTheLink()
{
    QFETCH(QString, address);
    QFETCH(QString, handedOver);
    serveHost(Answer::Open);
    QSignalSpy shown(m_snack, &SnackBarHost::messageShown);
    await(openPublicLink(m_screen.get(), address));
    QCOMPARE(m_opened, QStringList{handedOver});
    QCOMPARE(QGuiApplication::clipboard()->text(), untouched);
    QCOMPARE(shown.size(), 0);
}

void PublicLinkTest::hostFailureCopiesWithOneNotice_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("host error") << int(Answer::Fail);
    QTest::newRow("method missing") << int(Answer::Missing);
}

void PublicLinkTest::hostFailureCopiesWithOneNotice()
{
    QFETCH(int, answer);
    serveHost(Answer(answer));
    QSignalSpy shown(m_snack, &SnackBarHost::messageShown);
    const QString address = u"https://www.korvath.example/post/12/سلام"_s;
    await(openPublicLink(m_screen.get(), address));
    QCOMPARE(m_opened.size(), 1);
    // The clipboard gets what the host was given, which any browser takes.
    QCOMPARE(QGuiApplication::clipboard()->text(), m_opened.first());
    QCOMPARE(QUrl(QGuiApplication::clipboard()->text()), QUrl(address));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().first().toString(), notice);
    QCOMPARE(m_snack->message(), notice);
    // Shown for 4 s, then gone.
    m_fixture->clock.advance(std::chrono::milliseconds(3999));
    QVERIFY(m_snack->isShowing());
    m_fixture->clock.advance(std::chrono::milliseconds(1));
    QVERIFY(!m_snack->isShowing());
    QCOMPARE(shown.size(), 1);
}

void PublicLinkTest::goneCallerStillGetsTheCopy()
{
    serveHost(Answer::Hold);
    auto *caller = new QWidget(m_screen.get());
    QSignalSpy shown(m_snack, &SnackBarHost::messageShown);
    const QString address = u"https://aparat.example/korvath"_s;
    auto opening = start(openPublicLink(caller, address));
    KORVATH_TRY_VERIFY(m_held.has_value());
    delete caller;
    m_held->error(u"OPEN_FAILED"_s, u"no browser"_s);
    opening.result();
    QCOMPARE(QGuiApplication::clipboard()->text(), address);
    QCOMPARE(shown.size(), 0);
}

void PublicLinkTest::aLinkFromADialogIsSaidWhereTheReaderIs_data()
{
    QTest::addColumn<bool>("closedSoon"); // the dialog closes while the notice still shows
    QTest::newRow("the dialog stays open") << false;
    QTest::newRow("the dialog closes at once") << true;
}

// A link in a dialog that cannot open (no browser): the notice shows in the dialog, over it,
// not in the window below it; a dialog closed before the notice has been read hands it to the
// window below.
void PublicLinkTest::aLinkFromADialogIsSaidWhereTheReaderIs()
{
    QFETCH(bool, closedSoon);
    serveHost(Answer::Fail);
    auto *dialog = new QDialog(m_screen.get());
    dialog->resize(300, 400);
    auto *link = new QWidget(dialog);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, waitCapMs));
    QSignalSpy below(m_snack, &SnackBarHost::messageShown);
    await(openPublicLink(link, u"https://www.korvath.example/about"_s));
    QCOMPARE(QGuiApplication::clipboard()->text(), u"https://www.korvath.example/about"_s);
    auto *over = dialog->findChild<SnackBarHost *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(over);
    QCOMPARE(over->message(), notice);
    QVERIFY(over->isVisible());
    QVERIFY(dialog->rect().contains(over->geometry()));
    QCOMPARE(below.size(), 0);
    if (!closedSoon) {
        m_fixture->clock.advance(SnackBarHost::displayTime);
        QVERIFY(!over->isShowing());
        dialog->close();
        QCOMPARE(below.size(), 0);
        return;
    }
    m_fixture->clock.advance(std::chrono::milliseconds(1000));
    dialog->close();
    QCOMPARE(below.size(), 1);
    QCOMPARE(m_snack->message(), notice);
    QVERIFY(m_snack->isVisible());
}

KORVATH_TEST_MAIN(PublicLinkTest)
#include "public_link_test.moc"
