/*
 * Calls the host's desktop services by method name over a real session channel and checks the
 * answer, the error code and message, and what reached the platform. Apart from the Qt dialog
 * test, which lays out a real QFileDialog, each test builds its own ChannelRig, scripts the
 * platform's replies (nextSave, nextOpen, openLinkAnswer), makes the call, and then reads the
 * Outcome and the requests the platform recorded. The script must be in place before the call,
 * since the service asks the platform while it runs. Many tests are tables: a slot ending in _data
 * fills the rows and its partner fetches one row per run.
 */
#include "channel_rig.h"
#include "held_workers.h"
#include "shown_widgets.h"

#include "host/platform/file_dialogs.h"
#include "host/platform/host_platform.h"
#include "host/system_services.h"
#include "test_main.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPushButton>
#include <QSplitter>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtTest>

#include <sys/stat.h>

using namespace korvath;
using namespace korvath::test;

namespace {

// Builds the argument map that saveFile takes. The values go in unchecked, so the refusal rows can
// pass bad names, types and sizes through it, or alter the finished map to drop a key or change a
// value's type.
QVariantMap exportRequest(const QString &name, const QString &mime, const QByteArray &bytes)
{
    return {{QStringLiteral("filename"), name}, {QStringLiteral("mime"), mime}, {QStringLiteral("bytes"), bytes}};
}

const QString calendar = QStringLiteral("text/calendar");

// The file's mode: only the owner bits that Qt reports for the user, not the "user" aliases.
int permissionsModeOf(const QString &path)
{
    // Qt also reports ReadUser, WriteUser and ExeUser for whoever runs the test. Masking them off
    // leaves a value that can be compared directly with a set of owner, group and other flags: a
    // file of mode 0600 gives exactly ReadOwner | WriteOwner.
    const QFileDevice::Permissions modeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return int(QFile::permissions(path) & modeBits);
}

} // namespace

// Receives the links QDesktopServices hands out, in place of a browser.
class LinkCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> links;

public Q_SLOTS:
    // QDesktopServices finds this slot by the name "open" at run time, so renaming it breaks the
    // string passed to setUrlHandler without any compile error.
    void open(const QUrl &link) { links.append(link); }
};

// The eight desktop services of the session channel, over the real channel.
class SystemServicesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs these slots in the order they are declared and pairs a test with its table by
    // name alone, so a test and its _data slot have to be renamed together.
    void appInfoIsTheProgramsIdentity();
    void activateWindowRestoresTheWindow();
    void shareChecksTheLinkThenHasNoSheet_data();
    void shareChecksTheLinkThenHasNoSheet();
    void openLinkChecksTheLink_data();
    void openLinkChecksTheLink();
    void openLinkGoesToTheDesktop();
    void openLinkTheDesktopRefuses();
    void saveFileRefusesBadExports_data();
    void saveFileRefusesBadExports();
    void saveFileOffersTheTypesOwnFilter_data();
    void saveFileOffersTheTypesOwnFilter();
    void saveFileCancelledIsFalse();
    void saveFileWritesTheChosenFile();
    void saveFileModes_data();
    void saveFileModes();
    void saveFileFailuresLeaveTheOldFile_data();
    void saveFileFailuresLeaveTheOldFile();
    void saveFileOutlivesTheChannel_data();
    void saveFileOutlivesTheChannel();
    void pickersAnswerThePathOrNull_data();
    void pickersAnswerThePathOrNull();
    void qtDialogFitsTheWindow_data();
    void qtDialogFitsTheWindow();
    void localNetworkProxy_data();
    void localNetworkProxy();
    void servicesWorkWithoutTheStorageFolder_data();
    void servicesWorkWithoutTheStorageFolder();
};

void SystemServicesTest::appInfoIsTheProgramsIdentity()
{
    ChannelRig rig;
    // The argument is there to show that appInfo answers the same way when it is handed something
    // it has no use for.
    const Outcome info = rig.call(QStringLiteral("appInfo"), QStringLiteral("ignored"));
    QVERIFY(info.kind == Outcome::Kind::Success);
    const QVariantMap map = info.value.toMap();
    // QVariantMap keeps its keys sorted, so the expected list is alphabetical. Comparing the whole
    // list means that an added key fails here just as a missing one does.
    QCOMPARE(map.keys(), (QStringList{QStringLiteral("architecture"), QStringLiteral("build"), QStringLiteral("platform"),
                                      QStringLiteral("version")}));
    // The system it really runs on: this build is the Linux one.
    QCOMPARE(map.value(QStringLiteral("platform")), QVariant(QStringLiteral("linux")));
    QCOMPARE(map.value(QStringLiteral("architecture")),
             QVariant(HostPlatform::architectureName(QSysInfo::buildCpuArchitecture())));
    // Only x86_64 is renamed among these three, to x64; arm64 and riscv64 come back as they went
    // in, which covers the case of a name with no shorter form.
    QCOMPARE(HostPlatform::architectureName(QStringLiteral("x86_64")), QStringLiteral("x64"));
    QCOMPARE(HostPlatform::architectureName(QStringLiteral("arm64")), QStringLiteral("arm64"));
    QCOMPARE(HostPlatform::architectureName(QStringLiteral("riscv64")), QStringLiteral("riscv64"));
    // The type is checked apart from the value because QVariant converts freely: a build number
    // sent as the text "59" would still pass toInt(). The two literals have to move together with
    // the program's own version and build.
    QCOMPARE(map.value(QStringLiteral("version")).typeId(), int(QMetaType::QString));
    QCOMPARE(map.value(QStringLiteral("version")).toString(), QStringLiteral("1.0.58"));
    QCOMPARE(map.value(QStringLiteral("build")).typeId(), int(QMetaType::Int));
    QCOMPARE(map.value(QStringLiteral("build")).toInt(), 59);
}

void SystemServicesTest::activateWindowRestoresTheWindow()
{
    ChannelRig rig;
    rig.window().showMinimized();
    // Without this check the test could pass on a window that was never minimised in the first
    // place.
    QVERIFY(rig.window().isMinimized());
    const Outcome activate = rig.call(QStringLiteral("activateWindow"));
    QVERIFY(activate.kind == Outcome::Kind::Success);
    QVERIFY(activate.value.isNull());
    QVERIFY(rig.window().isVisible());
    QVERIFY(!rig.window().isMinimized());
}

void SystemServicesTest::shareChecksTheLinkThenHasNoSheet_data()
{
    QTest::addColumn<QVariant>("link");
    // Here valid means only that the link passes the check. The call ends in an error for every
    // row, and the column decides which of the two errors is expected.
    QTest::addColumn<bool>("valid");
    QTest::newRow("article link") << QVariant(QStringLiteral("https://example.org/news/12")) << true;
    QTest::newRow("exactly https://") << QVariant(QStringLiteral("https://")) << true;
    QTest::newRow("8192 bytes") << QVariant(QStringLiteral("https://") + QString(8184, QLatin1Char('a'))) << true;
    // share lets a lone surrogate through, while openLink refuses one in its own table. The two
    // checks are therefore not interchangeable.
    QTest::newRow("unpaired surrogate") << QVariant(QStringLiteral("https://a/") + QChar(0xD800)) << true;
    QTest::newRow("http") << QVariant(QStringLiteral("http://example.org/")) << false;
    QTest::newRow("tab") << QVariant(QStringLiteral("https://example.org/\t")) << false;
    QTest::newRow("line feed") << QVariant(QStringLiteral("https://example.org/\nx")) << false;
    QTest::newRow("carriage return") << QVariant(QStringLiteral("https://example.org/\rx")) << false;
    QTest::newRow("8193 bytes") << QVariant(QStringLiteral("https://") + QString(8185, QLatin1Char('a'))) << false;
    QTest::newRow("too short") << QVariant(QStringLiteral("https:/")) << false;
    QTest::newRow("number") << QVariant(7) << false;
    QTest::newRow("null") << QVariant() << false;
    // The bytes spell a good link, but only a string is accepted. A service that simply called
    // toString() on its argument would let this row and the number row get past the type check.
    QTest::newRow("bytes") << QVariant(QByteArray("https://example.org/")) << false;
}

void SystemServicesTest::shareChecksTheLinkThenHasNoSheet()
{
    QFETCH(QVariant, link);
    QFETCH(bool, valid);
    ChannelRig rig;
    const Outcome share = rig.call(QStringLiteral("share"), link);
    if (valid) {
        // The link is checked first, so a bad link is reported as INVALID_LINK even though sharing
        // could not have worked anyway.
        QVERIFY(share.isError("SHARE_UNAVAILABLE"));
        QCOMPARE(share.message, QStringLiteral("Windows share UI unavailable"));
    } else {
        QVERIFY(share.isError("INVALID_LINK"));
        QCOMPARE(share.message, QStringLiteral("Invalid link"));
    }
}

void SystemServicesTest::openLinkChecksTheLink_data()
{
    QTest::addColumn<QVariant>("link");
    QTest::addColumn<bool>("valid");
    QTest::newRow("article link") << QVariant(QStringLiteral("https://example.org/news/12?x=1#top")) << true;
    QTest::newRow("exactly https://") << QVariant(QStringLiteral("https://")) << true;
    QTest::newRow("persian path") << QVariant(QStringLiteral("https://example.org/اخبار")) << true;
    QTest::newRow("8192 bytes") << QVariant(QStringLiteral("https://") + QString(8184, QLatin1Char('a'))) << true;
    QTest::newRow("8193 bytes") << QVariant(QStringLiteral("https://") + QString(8185, QLatin1Char('a'))) << false;
    // This row shows that the limit counts UTF-8 bytes and not characters. Each of the 4092
    // letters takes two bytes, so 8 + 8184 + 1 = 8193, although the string holds only 4101 UTF-16
    // units.
    QTest::newRow("8193 bytes in persian") << QVariant(QStringLiteral("https://") + QString(4092, QChar(0x06A9)) + QLatin1Char('a'))
                                           << false;
    QTest::newRow("http") << QVariant(QStringLiteral("http://example.org/")) << false;
    // The scheme is matched with its case, so even a spelling that QUrl would treat as the same
    // scheme is refused.
    QTest::newRow("upper-case scheme") << QVariant(QStringLiteral("HTTPS://example.org/")) << false;
    QTest::newRow("javascript") << QVariant(QStringLiteral("javascript:alert(1)")) << false;
    QTest::newRow("tab") << QVariant(QStringLiteral("https://example.org/\t")) << false;
    QTest::newRow("line feed") << QVariant(QStringLiteral("https://example.org/\n")) << false;
    QTest::newRow("carriage return") << QVariant(QStringLiteral("https://example.org/\r")) << false;
    // A lone surrogate has no valid UTF-8 form, so this text could not be handed on unchanged as a
    // link.
    QTest::newRow("unpaired surrogate") << QVariant(QStringLiteral("https://a/") + QChar(0xDC00)) << false;
    QTest::newRow("number") << QVariant(7) << false;
    QTest::newRow("null") << QVariant() << false;
    QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("url"), QStringLiteral("https://a/")}}) << false;
}

void SystemServicesTest::openLinkChecksTheLink()
{
    QFETCH(QVariant, link);
    QFETCH(bool, valid);
    ChannelRig rig;
    const Outcome open = rig.call(QStringLiteral("openLink"), link);
    if (valid) {
        QVERIFY(open.kind == Outcome::Kind::Success);
        QVERIFY(open.value.isNull());
        // Exactly one link must have reached the platform, equal to the one sent. In the refused
        // branch the list must be empty, which proves that the check comes before the desktop is
        // asked and not after.
        QCOMPARE(rig.platform().openedLinks.size(), 1);
        QCOMPARE(rig.platform().openedLinks.constFirst(), QUrl(link.toString()));
    } else {
        QVERIFY(open.isError("INVALID_LINK"));
        QCOMPARE(open.message, QStringLiteral("Invalid link"));
        QVERIFY(rig.platform().openedLinks.isEmpty());
    }
}

void SystemServicesTest::openLinkGoesToTheDesktop()
{
    // The real Linux path through QDesktopServices, caught before it reaches a browser.
    LinkCatcher catcher;
    // The handler is global to the process and points at a local object, so it has to be removed
    // before this function returns.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    ChannelRig rig;
    // An empty answer means the platform has no scripted reply and takes the real route; a set
    // value, as in the next test, is returned in its place.
    rig.platform().openLinkAnswer.reset();
    const Outcome open = rig.call(QStringLiteral("openLink"), QStringLiteral("https://example.org/a b"));
    // The handler is removed before the checks because a failing QVERIFY or QCOMPARE returns at
    // once and would leave it pointing at a destroyed catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QVERIFY(open.kind == Outcome::Kind::Success);
    // The space sent in the link arrives as %20, so the text went through QUrl's parsing on its
    // way and was not cut at the space.
    QCOMPARE(catcher.links, QList<QUrl>{QUrl(QStringLiteral("https://example.org/a%20b"))});
}

void SystemServicesTest::openLinkTheDesktopRefuses()
{
    ChannelRig rig;
    rig.platform().openLinkAnswer = false;
    const Outcome open = rig.call(QStringLiteral("openLink"), QStringLiteral("https://example.org/"));
    QVERIFY(open.isError("LINK_UNAVAILABLE"));
    QCOMPARE(open.message, QStringLiteral("Link unavailable"));
}

void SystemServicesTest::saveFileRefusesBadExports_data()
{
    QTest::addColumn<QVariant>("request");
    QTest::addColumn<bool>("valid");
    const QByteArray bytes("BEGIN:VCALENDAR");
    QTest::newRow("calendar") << QVariant(exportRequest(QStringLiteral("korvath-Fixtures-2024.ics"), calendar, bytes)) << true;
    // The name limit is 120 bytes including prefix and extension: "korvath-" is 8 and ".ics" is 4,
    // which leaves 108 letters. The refused row further down uses 109 and so reaches 121.
    QTest::newRow("120 bytes") << QVariant(exportRequest(QStringLiteral("korvath-") + QString(108, QLatin1Char('a')) + QStringLiteral(".ics"), calendar, bytes))
                               << true;
    // 33554432 is 32 * 1024 * 1024, the largest accepted size. The row with one byte more is
    // refused, so the limit itself is still allowed.
    QTest::newRow("32 MiB") << QVariant(exportRequest(QStringLiteral("korvath-big.ics"), calendar, QByteArray(33554432, 'x'))) << true;
    // Name and type are each acceptable alone. The row fails because the extension has to be the
    // one that belongs to the type.
    QTest::newRow("ics name with pdf type") << QVariant(exportRequest(QStringLiteral("korvath-fixtures.ics"), QStringLiteral("application/pdf"), bytes))
                                            << false;
    QTest::newRow("space") << QVariant(exportRequest(QStringLiteral("korvath-my fixtures.ics"), calendar, bytes)) << false;
    QTest::newRow("persian letter") << QVariant(exportRequest(QStringLiteral("korvath-بازی.ics"), calendar, bytes)) << false;
    // This name has the right prefix and the right extension, so only the check on the characters
    // between them keeps a path out of the proposed name.
    QTest::newRow("path separator") << QVariant(exportRequest(QStringLiteral("korvath-../x.ics"), calendar, bytes)) << false;
    QTest::newRow("121 bytes") << QVariant(exportRequest(QStringLiteral("korvath-") + QString(109, QLatin1Char('a')) + QStringLiteral(".ics"), calendar, bytes))
                               << false;
    QTest::newRow("no prefix") << QVariant(exportRequest(QStringLiteral("fixtures.ics"), calendar, bytes)) << false;
    QTest::newRow("prefix in other case") << QVariant(exportRequest(QStringLiteral("Korvath-fixtures.ics"), calendar, bytes)) << false;
    QTest::newRow("extension in other case") << QVariant(exportRequest(QStringLiteral("korvath-fixtures.ICS"), calendar, bytes)) << false;
    QTest::newRow("unknown type") << QVariant(exportRequest(QStringLiteral("korvath-fixtures.txt"), QStringLiteral("text/plain"), bytes)) << false;
    QTest::newRow("empty bytes") << QVariant(exportRequest(QStringLiteral("korvath-fixtures.ics"), calendar, QByteArray())) << false;
    QTest::newRow("33554433 bytes") << QVariant(exportRequest(QStringLiteral("korvath-big.ics"), calendar, QByteArray(33554433, 'x'))) << false;
    QVariantMap bytesAsText = exportRequest(QStringLiteral("korvath-fixtures.ics"), calendar, bytes);
    // Qt would convert this string to a byte array without complaint, so the row passes only if
    // the service looks at the stored type before it reads the value.
    bytesAsText.insert(QStringLiteral("bytes"), QString::fromLatin1(bytes));
    QTest::newRow("bytes as text") << QVariant(bytesAsText) << false;
    QVariantMap withoutMime = exportRequest(QStringLiteral("korvath-fixtures.ics"), calendar, bytes);
    withoutMime.remove(QStringLiteral("mime"));
    QTest::newRow("no mime") << QVariant(withoutMime) << false;
    QTest::newRow("not a map") << QVariant(QStringLiteral("korvath-fixtures.ics")) << false;
    QTest::newRow("null") << QVariant() << false;
}

void SystemServicesTest::saveFileRefusesBadExports()
{
    QFETCH(QVariant, request);
    QFETCH(bool, valid);
    ChannelRig rig;
    // Cancelling lets a valid request go all the way to the dialog without writing a file. Valid
    // rows therefore end in false, and the recorded save request is what shows that the export was
    // accepted.
    rig.platform().dialogs.nextSave.outcome = FileDialogs::SaveChoice::Outcome::Cancelled;
    const Outcome save = rig.call(QStringLiteral("saveFile"), request);
    if (valid) {
        QVERIFY(save.kind == Outcome::Kind::Success);
        QCOMPARE(save.value, QVariant(false));
        QCOMPARE(rig.platform().dialogs.saveRequests.size(), 1);
    } else {
        QVERIFY(save.isError("INVALID_EXPORT"));
        QCOMPARE(save.message, QStringLiteral("Invalid export"));
        // A bad export must be turned away before the user sees a dialog, so no request may have
        // been recorded.
        QVERIFY(rig.platform().dialogs.saveRequests.isEmpty());
    }
}

void SystemServicesTest::saveFileOffersTheTypesOwnFilter_data()
{
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("suffix");
    // The types are named in Persian like the rest of the dialogs.
    QTest::newRow("jpeg") << QStringLiteral("image/jpeg") << QStringLiteral("korvath-photo.jpg")
                          << QStringLiteral("تصویر JPEG (*.jpg)") << QStringLiteral("jpg");
    QTest::newRow("png") << QStringLiteral("image/png") << QStringLiteral("korvath-chart.png")
                         << QStringLiteral("تصویر PNG (*.png)") << QStringLiteral("png");
    QTest::newRow("calendar") << calendar << QStringLiteral("korvath-fixtures.ics") << QStringLiteral("تقویم (*.ics)")
                              << QStringLiteral("ics");
    QTest::newRow("pdf") << QStringLiteral("application/pdf") << QStringLiteral("korvath-report.pdf")
                         << QStringLiteral("گزارش PDF (*.pdf)") << QStringLiteral("pdf");
    QTest::newRow("xlsx") << QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")
                          << QStringLiteral("korvath-report.xlsx") << QStringLiteral("گزارش اکسل (*.xlsx)")
                          << QStringLiteral("xlsx");
}

void SystemServicesTest::saveFileOffersTheTypesOwnFilter()
{
    QFETCH(QString, mime);
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(QString, suffix);
    ChannelRig rig;
    QVERIFY(rig.call(QStringLiteral("saveFile"), exportRequest(name, mime, "x")).kind == Outcome::Kind::Success);
    QCOMPARE(rig.platform().dialogs.saveRequests.size(), 1);
    const auto request = rig.platform().dialogs.saveRequests.constFirst();
    // The dialog gets the name exactly as requested, while the filter and default suffix come from
    // the type. The main window is passed as owner so that the dialog belongs to it.
    QCOMPARE(request.proposedName, name);
    QCOMPARE(request.filter.qtFilter(), filter);
    QCOMPARE(request.defaultSuffix, suffix);
    QCOMPARE(request.owner, &rig.window());
}

void SystemServicesTest::saveFileCancelledIsFalse()
{
    ChannelRig rig;
    rig.platform().dialogs.nextSave.outcome = FileDialogs::SaveChoice::Outcome::Cancelled;
    const Outcome save = rig.call(QStringLiteral("saveFile"), exportRequest(QStringLiteral("korvath-a.ics"), calendar, "x"));
    QVERIFY(save.kind == Outcome::Kind::Success);
    // The type is checked because a null answer would also give false from toBool(), and the
    // caller must be able to tell a cancelled save from no answer.
    QCOMPARE(save.value.typeId(), int(QMetaType::Bool));
    QCOMPARE(save.value.toBool(), false);
}

void SystemServicesTest::saveFileWritesTheChosenFile()
{
    ChannelRig rig;
    const QString target = rig.scratch(QStringLiteral("chosen.ics"));
    QVERIFY(writeAll(target, QByteArray(4096, 'o'))); // a longer old file is replaced, not overlaid
    // The bytes run through all 256 values over and over, zero and line ends included, so a write
    // that stopped at a zero or translated line ends would be noticed. At 300000 bytes the content
    // is also far longer than the old file.
    QByteArray bytes;
    for (int i = 0; i < 300000; ++i)
        bytes.append(char(i * 7));
    // The chosen path differs from the proposed name, which shows that the file goes where the
    // dialog says and that the name in the request is only a suggestion.
    rig.platform().dialogs.nextSave = {FileDialogs::SaveChoice::Outcome::Chosen, target};
    const Outcome save = rig.call(QStringLiteral("saveFile"), exportRequest(QStringLiteral("korvath-a.ics"), calendar, bytes));
    QVERIFY(save.kind == Outcome::Kind::Success);
    QCOMPARE(save.value, QVariant(true));
    QCOMPARE(readAll(target), bytes);
}

void SystemServicesTest::saveFileModes_data()
{
    using P = QFileDevice::Permissions;
    // These three sets are the modes 0600, 0644 and 0640 in Qt's flags.
    const P owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const P shared = owner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const P group = owner | QFileDevice::ReadGroup;
    // The mode an ordinary new file gets under this process's umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    P ordinary;
    // A new file starts from 0666 with the umask bits taken away. With a umask of 022 that is
    // 0644, so ordinary becomes owner read and write plus read for group and others. It is worked
    // out at run time because the umask depends on where the tests run.
    const mode_t plain = 0666 & ~mask;
    if (plain & 0400) ordinary |= QFileDevice::ReadOwner;
    if (plain & 0200) ordinary |= QFileDevice::WriteOwner;
    if (plain & 0040) ordinary |= QFileDevice::ReadGroup;
    if (plain & 0020) ordinary |= QFileDevice::WriteGroup;
    if (plain & 0004) ordinary |= QFileDevice::ReadOther;
    if (plain & 0002) ordinary |= QFileDevice::WriteOther;

    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("oldMode");
    QTest::addColumn<int>("expected");
    QTest::newRow("new private paper is the owner's alone") << QStringLiteral("korvath-corporate-d-1.pdf") << false << 0 << int(owner);
    QTest::newRow("new spreadsheet of the company too") << QStringLiteral("korvath-corporate-finance.xlsx") << false << 0 << int(owner);
    QTest::newRow("replaced private paper keeps its mode") << QStringLiteral("korvath-corporate-d-1.pdf") << true << int(shared) << int(shared);
    // Mode 0640 is neither the private 0600 nor the usual 0644, so this row passes only if the old
    // file's mode is really carried over to its replacement.
    QTest::newRow("replaced one of a group keeps it") << QStringLiteral("korvath-corporate-d-1.pdf") << true << int(group) << int(group);
    // Same type and same target as the first row, but another name and another mode: the requested
    // name decides whether a new file is private.
    QTest::newRow("other exports as before") << QStringLiteral("korvath-report.pdf") << false << 0 << int(ordinary);
}

void SystemServicesTest::saveFileModes()
{
    QFETCH(QString, name);
    QFETCH(bool, existing);
    QFETCH(int, oldMode);
    QFETCH(int, expected);
    ChannelRig rig;
    // The target is the same for every row, spreadsheets included, so the expected mode cannot
    // come from the chosen path.
    const QString target = rig.scratch(QStringLiteral("chosen.pdf"));
    if (existing) {
        QVERIFY(writeAll(target, "old"));
        // The mode is set after the old content is written, because creating the file gives it the
        // umask's mode first.
        QVERIFY(QFile::setPermissions(target, QFileDevice::Permissions(oldMode)));
    }
    rig.platform().dialogs.nextSave = {FileDialogs::SaveChoice::Outcome::Chosen, target};
    const QString mime = name.endsWith(QLatin1String(".xlsx"))
        ? QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")
        : QStringLiteral("application/pdf");
    const Outcome save = rig.call(QStringLiteral("saveFile"), exportRequest(name, mime, "%PDF-1.7"));
    QCOMPARE(save.value, QVariant(true));
    QCOMPARE(readAll(target), QByteArray("%PDF-1.7"));
    QCOMPARE(permissionsModeOf(target), expected);
}

void SystemServicesTest::saveFileFailuresLeaveTheOldFile_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("folder does not exist") << QStringLiteral("folder");
    QTest::newRow("folder takes no new files") << QStringLiteral("unwritable");
    QTest::newRow("disk limit reached while writing") << QStringLiteral("limit");
    QTest::newRow("dialog failed") << QStringLiteral("dialog");
}

void SystemServicesTest::saveFileFailuresLeaveTheOldFile()
{
    QFETCH(QString, failure);
    ChannelRig rig;
    const QString target = rig.scratch(QStringLiteral("report.pdf"));
    QVERIFY(writeAll(target, "old report"));
    if (failure == QLatin1String("folder"))
        rig.platform().dialogs.nextSave = {FileDialogs::SaveChoice::Outcome::Chosen, rig.scratch(QStringLiteral("gone/report.pdf"))};
    else if (failure == QLatin1String("unwritable")) // procfs refuses new files even to root
        rig.platform().dialogs.nextSave = {FileDialogs::SaveChoice::Outcome::Chosen, QStringLiteral("/proc/korvath-report.pdf")};
    else if (failure == QLatin1String("dialog"))
        rig.platform().dialogs.nextSave = {FileDialogs::SaveChoice::Outcome::Failed, {}};
    else
        rig.platform().dialogs.nextSave = {FileDialogs::SaveChoice::Outcome::Chosen, target};

    // 64 KiB is four times the limit set in the "limit" case, so the write there has to fail
    // partway, after some bytes have already been accepted.
    const QVariantMap request = exportRequest(QStringLiteral("korvath-report.pdf"), QStringLiteral("application/pdf"),
                                              QByteArray(64 * 1024, 'n'));
    Outcome save;
    if (failure == QLatin1String("limit")) {
        // The limit object lives only for this one call, so the checks that follow run after it is
        // gone. active() is checked first, since a limit that did not take hold would let the save
        // succeed and blame the wrong code.
        const FileSizeLimit limit(16 * 1024);
        QVERIFY(limit.active());
        save = rig.call(QStringLiteral("saveFile"), request);
    } else {
        save = rig.call(QStringLiteral("saveFile"), request);
    }
    QVERIFY(save.isError("SAVE_UNAVAILABLE"));
    QCOMPARE(save.message, QStringLiteral("Save unavailable"));
    // In the "limit" case this file is the chosen target itself, so the old text can survive only
    // if new content is put in its place after the whole write has succeeded.
    QCOMPARE(readAll(target), QByteArray("old report"));
    // Nothing half-written is left beside it either.
    QCOMPARE(QDir(rig.scratch(QString())).entryList({QStringLiteral("report.pdf*")}, QDir::Files),
             QStringList{QStringLiteral("report.pdf")});
    // The host makes no folder for a path that names a missing one.
    QVERIFY(!QFileInfo::exists(rig.scratch(QStringLiteral("gone"))));
}

void SystemServicesTest::saveFileOutlivesTheChannel_data()
{
    QTest::addColumn<bool>("wholeHost");
    QTest::newRow("the channel goes, the messenger stays") << false;
    QTest::newRow("the whole host goes") << true;
}

// The window closes while a chosen file is still being written: the write ends whole and the
// late answer goes to whoever is left, or nowhere.
void SystemServicesTest::saveFileOutlivesTheChannel()
{
    QFETCH(bool, wholeHost);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("korvath-corporate-d-1.pdf"));
    // Under the channel's bulk size, so that the write alone needs a worker.
    QByteArray bytes(MethodChannel::bulkBytes / 2, Qt::Uninitialized);
    // i * 13 alone repeats every 256 bytes, which would make all 4096-byte blocks identical.
    // Adding i / 4096 shifts each block by one, so byte 0 is 0 and byte 4096 is 1, and a lost or
    // swapped block shows up in the comparison.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 13 + i / 4096);
    // The workers have to be held before the call starts, or the write could finish before the
    // channel is taken away. The folder and the workers are declared ahead of the rig and so
    // outlive it even when a check returns early.
    HeldWorkers workers;
    auto rig = std::make_unique<ChannelRig>();
    rig->platform().dialogs.nextSave = {FileDialogs::SaveChoice::Outcome::Chosen, target};
    auto saving = test::start(rig->app().invokeMethod(
        QStringLiteral("saveFile"), exportRequest(QStringLiteral("korvath-corporate-d-1.pdf"), QStringLiteral("application/pdf"), bytes)));
    // The call only starts above; this wait runs the event loop until the request has reached the
    // dialog.
    QTRY_COMPARE(rig->platform().dialogs.saveRequests.size(), 1);
    // The dialog has closed and the write waits for the held worker.
    QVERIFY(!QFileInfo::exists(target));
    if (wholeHost)
        rig.reset();
    else
        rig->dropChannel();
    // Pending events get a chance to run first, so that an answer sent too early would have
    // arrived by the time done() is checked.
    QCoreApplication::processEvents();
    QVERIFY(!saving.done());

    workers.release();
    if (wholeHost) {
        // No one is left to take the answer: the write ends, its answer back on this thread
        // goes nowhere, and the call ends unanswered rather than waiting for ever.
        QTRY_COMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        QVERIFY_THROWS_EXCEPTION(PlatformException, saving.result());
    } else {
        QCOMPARE(saving.result(), QVariant(true));
    }
    // Both branches have waited for the write by now, one through the idle thread pool and the
    // other through the answer, so the file can be read without a race.
    QCOMPARE(readAll(target), bytes);
    QCOMPARE(permissionsModeOf(target), int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

void SystemServicesTest::pickersAnswerThePathOrNull_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("chosen");
    const QString images = QStringLiteral("تصویرها (*.jpg *.jpeg *.png *.webp)");
    const QString documents = QStringLiteral("سندهای خصوصی (*.pdf *.jpg *.jpeg *.png)");
    QTest::newRow("image chosen") << QStringLiteral("pickImage") << images << true;
    QTest::newRow("image cancelled") << QStringLiteral("pickImage") << images << false;
    QTest::newRow("document chosen") << QStringLiteral("pickDocument") << documents << true;
    QTest::newRow("document cancelled") << QStringLiteral("pickDocument") << documents << false;
}

void SystemServicesTest::pickersAnswerThePathOrNull()
{
    QFETCH(QString, method);
    QFETCH(QString, filter);
    QFETCH(bool, chosen);
    ChannelRig rig;
    // The path need not exist, as the scripted dialog merely returns it. Its Persian letters,
    // space and Persian digit show that a path crosses the channel unchanged.
    const QString path = QStringLiteral("/home/کاربر/تصویر ۱.png");
    if (chosen)
        rig.platform().dialogs.nextOpen = path;
    const Outcome pick = rig.call(method, QStringLiteral("ignored"));
    QVERIFY(pick.kind == Outcome::Kind::Success);
    if (chosen)
        QCOMPARE(pick.value, QVariant(path));
    else
        QVERIFY(pick.value.isNull());
    // The dialog opens once whether or not a file is chosen, with the filter that belongs to the
    // method.
    QCOMPARE(rig.platform().dialogs.openRequests.size(), 1);
    QCOMPARE(rig.platform().dialogs.openRequests.constFirst().qtFilter(), filter);
}

void SystemServicesTest::qtDialogFitsTheWindow_data()
{
    QTest::addColumn<bool>("saving");
    QTest::addColumn<int>("windowWidth");
    QTest::newRow("open, the client's window") << false << 460;
    QTest::newRow("save, the client's window") << true << 460;
    QTest::newRow("open, a wide window") << false << 1000;
}

// Where Qt's own dialog stands in for the desktop's, it opens inside the client's window,
// centred, with its places panel and every button whole, and names the type in words alone.
void SystemServicesTest::qtDialogFitsTheWindow()
{
    QFETCH(bool, saving);
    QFETCH(int, windowWidth);
    // The direction applies to the whole application, so both the owner window and the dialog are
    // laid out from right to left.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    QWidget owner;
    owner.resize(windowWidth, 740);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner, waitCapMs));
    QFileDialog dialog(&owner);
    // This has to come before the searches below: the buttons, the splitter and the file type box
    // exist as child widgets only when Qt draws the dialog itself.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // As a desktop theme that puts icons on dialog buttons would.
    for (QPushButton *button : dialog.findChildren<QPushButton *>())
        button->setIcon(dialog.style()->standardIcon(QStyle::SP_DialogOpenButton));
    QtFileDialogs::prepare(dialog, &owner, FileFilter{QStringLiteral("تقویم"), {QStringLiteral("*.ics")}});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, waitCapMs));
    // Sizes are final only after the layouts have settled, and everything below measures them.
    settleLayouts();

    const QRect area(owner.mapToGlobal(QPoint(0, 0)), owner.size());
    const int margin = QtFileDialogs::windowMargin;
    const QRect placed = dialog.frameGeometry();
    const QString where = QStringLiteral("%1,%2 %3x%4").arg(placed.x() - area.x()).arg(placed.y() - area.y())
                              .arg(placed.width()).arg(placed.height());
    // The whole frame, title bar included, must stay at least the margin away from each edge of
    // the owner. The text in where gives the offset and size so that a failure can be understood
    // from the log.
    QVERIFY2(area.adjusted(margin, margin, -margin, -margin).contains(placed), qPrintable(where));
    // The left and right gaps may differ by one pixel, for an odd remainder. A dialog 427 wide in
    // a window of 460 leaves 33, split into 16 and 17. Only the horizontal centring is checked.
    QVERIFY2(qAbs((placed.left() - area.left()) - (area.right() - placed.right())) <= 1, qPrintable(where));
    // Every button shows its whole label, with no icon over it; the places panel stays in view.
    for (const QPushButton *button : dialog.findChildren<QPushButton *>()) {
        QVERIFY2(button->icon().isNull(), qPrintable(button->text()));
        // Hidden buttons are skipped because the layout gives them no meaningful width, though
        // their icons must be gone as well.
        if (button->isVisible())
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    }
    auto *panels = dialog.findChild<QSplitter *>();
    QVERIFY(panels);
    const QList<int> shares = panels->sizes();
    QCOMPARE(shares.size(), 2);
    // A splitter reports 0 for a panel that is hidden or collapsed, so the first test keeps the
    // places in view. The second caps them at a third, with one pixel for rounding: of 420 in
    // total, 141 passes and 142 fails.
    QVERIFY2(shares.at(0) > 0 && shares.at(0) <= (shares.at(0) + shares.at(1)) / 3 + 1,
             qPrintable(QStringLiteral("%1 | %2").arg(shares.at(0)).arg(shares.at(1))));
    // The places show their names whole where a third of the width holds them.
    auto *places = dialog.findChild<QAbstractItemView *>(QStringLiteral("sidebar"));
    QVERIFY(places);
    const int names = places->sizeHintForColumn(0);
    // The names need either their full width or, if that is more than the panel may take, what is
    // left of a third after both frame edges and 16 pixels. With 420 in total and a frame of 1
    // that is 140 - 2 - 16 = 122: names 90 wide need 90, names 200 wide need only 122.
    QVERIFY2(places->viewport()->width() >= qMin(names, (shares.at(0) + shares.at(1)) / 3 - 2 * places->frameWidth() - 16),
             qPrintable(QStringLiteral("%1 for %2").arg(places->viewport()->width()).arg(names)));
    auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    // The box shows the words without "(*.ics)", which is why the name filters are checked
    // separately below.
    QCOMPARE(types->currentText(), QStringLiteral("تقویم"));
    // The pattern still chooses the files listed.
    auto *files = dialog.findChild<QFileSystemModel *>();
    QVERIFY(files);
    QCOMPARE(files->nameFilters(), QStringList{QStringLiteral("*.ics")});
}

void SystemServicesTest::localNetworkProxy_data()
{
    QTest::addColumn<QByteArray>("lower");
    QTest::addColumn<QByteArray>("upper");
    QTest::addColumn<QVariant>("expected");
    const QVariant port3128(QStringLiteral("127.0.0.1:3128"));
    QTest::newRow("plain") << QByteArray("127.0.0.1:3128") << QByteArray() << port3128;
    QTest::newRow("url") << QByteArray("http://127.0.0.1:3128") << QByteArray() << port3128;
    QTest::newRow("url with slash") << QByteArray("http://127.0.0.1:3128/") << QByteArray() << port3128;
    QTest::newRow("upper-case variable") << QByteArray() << QByteArray("http://127.0.0.1:3128/") << port3128;
    // The two variables name different ports so that the answer tells which one was read.
    QTest::newRow("lower-case wins") << QByteArray("127.0.0.1:3128") << QByteArray("127.0.0.1:9999") << port3128;
    // In a list by protocol the https entry is taken wherever it stands, and a list with only an
    // http entry gives null. Port 8080 marks the http entry and must never be the answer.
    QTest::newRow("per protocol, http first") << QByteArray("http=127.0.0.1:8080;https=127.0.0.1:3128") << QByteArray() << port3128;
    QTest::newRow("per protocol, https first") << QByteArray("https=127.0.0.1:3128;http=127.0.0.1:8080") << QByteArray() << port3128;
    QTest::newRow("lowest port") << QByteArray("127.0.0.1:1") << QByteArray() << QVariant(QStringLiteral("127.0.0.1:1"));
    QTest::newRow("highest port") << QByteArray("127.0.0.1:65535") << QByteArray() << QVariant(QStringLiteral("127.0.0.1:65535"));
    QTest::newRow("per protocol, http only") << QByteArray("http=127.0.0.1:8080") << QByteArray() << QVariant();
    QTest::newRow("host name") << QByteArray("http://localhost:3128") << QByteArray() << QVariant();
    QTest::newRow("other address") << QByteArray("10.0.0.1:3128") << QByteArray() << QVariant();
    QTest::newRow("empty port") << QByteArray("127.0.0.1:") << QByteArray() << QVariant();
    QTest::newRow("letters in port") << QByteArray("127.0.0.1:31a8") << QByteArray() << QVariant();
    QTest::newRow("port 0") << QByteArray("127.0.0.1:0") << QByteArray() << QVariant();
    QTest::newRow("port 65536") << QByteArray("127.0.0.1:65536") << QByteArray() << QVariant();
    // This number is too large for 64 bits, so a parser that wrapped around instead of failing
    // could end up with a port that looks valid.
    QTest::newRow("huge port") << QByteArray("127.0.0.1:99999999999999999999") << QByteArray() << QVariant();
    QTest::newRow("with credentials") << QByteArray("http://user:pw@127.0.0.1:3128") << QByteArray() << QVariant();
    QTest::newRow("unset") << QByteArray() << QByteArray() << QVariant();
}

void SystemServicesTest::localNetworkProxy()
{
    QFETCH(QByteArray, lower);
    QFETCH(QByteArray, upper);
    QFETCH(QVariant, expected);
    const auto set = [](const char *name, const QByteArray &value) {
        // An empty value removes the variable instead of setting it to empty text, so the empty
        // columns in the table stand for a variable that is absent.
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("https_proxy", lower);
    set("HTTPS_PROXY", upper);
    ChannelRig rig;
    const Outcome proxy = rig.call(QStringLiteral("localNetworkProxy"));
    // Both variables are cleared before the checks, since a failing check returns at once and
    // would leave them set for later tests.
    qunsetenv("https_proxy");
    qunsetenv("HTTPS_PROXY");
    // A proxy that cannot be used is not an error: the call succeeds and the value is null.
    QVERIFY(proxy.kind == Outcome::Kind::Success);
    QCOMPARE(proxy.value, expected);
}

void SystemServicesTest::servicesWorkWithoutTheStorageFolder_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariant>("argument");
    // share has no row because it ends in an error even for a good link, while this test expects
    // success from each method.
    QTest::newRow("appInfo") << QStringLiteral("appInfo") << QVariant();
    QTest::newRow("activateWindow") << QStringLiteral("activateWindow") << QVariant();
    QTest::newRow("localNetworkProxy") << QStringLiteral("localNetworkProxy") << QVariant();
    QTest::newRow("pickImage") << QStringLiteral("pickImage") << QVariant();
    QTest::newRow("pickDocument") << QStringLiteral("pickDocument") << QVariant();
    QTest::newRow("openLink") << QStringLiteral("openLink") << QVariant(QStringLiteral("https://example.org/"));
    QTest::newRow("saveFile") << QStringLiteral("saveFile")
                              << QVariant(exportRequest(QStringLiteral("korvath-a.ics"), calendar, "x"));
}

void SystemServicesTest::servicesWorkWithoutTheStorageFolder()
{
    QFETCH(QString, method);
    QFETCH(QVariant, argument);
    ChannelRig rig;
    rig.platform().failFolderLookup = true;
    const Outcome outcome = rig.call(method, argument);
    QVERIFY(outcome.kind == Outcome::Kind::Success);
    // Success alone could hide a lookup that failed and was ignored, so the count shows that the
    // folder was never asked for at all.
    QCOMPARE(rig.platform().folderLookups, 0);
}

// The .moc file is included after this because the Q_OBJECT classes are defined in this source
// file and not in a header; without it their slots and meta-objects would be missing at link time.
KORVATH_TEST_MAIN(SystemServicesTest)
#include "system_services_test.moc"
