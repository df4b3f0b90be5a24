// The host and the Linux desktop: the portal's file chooser where the desktop offers one, and
// Qt's built-in texts in Persian.
#include "host/platform/desktop_integration.h"
#include "test_main.h"

#include <QDialogButtonBox>
#include <QLibraryInfo>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace korvath;

namespace {

// Writes a file (and its folders) under a root.
void writeFile(const QString &root, const QString &path, const QByteArray &text = {})
{
    const QString full = root + QLatin1Char('/') + path;
    QDir().mkpath(QFileInfo(full).path());
    QFile file(full);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

bool persianScript(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.script() == QChar::Script_Arabic; });
}

} // namespace

class DesktopIntegrationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theFileChooserNeedsAllItsParts_data();
    void theFileChooserNeedsAllItsParts();
    void aChosenThemeIsKept();
    void qtTextsSpeakPersian();
    void missingTranslationsChangeNothing();
};

void DesktopIntegrationTest::theFileChooserNeedsAllItsParts_data()
{
    QTest::addColumn<bool>("bus");
    QTest::addColumn<bool>("service");
    QTest::addColumn<QByteArray>("backEnd"); // the back end's interfaces; empty: none installed
    QTest::addColumn<bool>("plugin");
    QTest::addColumn<bool>("available");
    const QByteArray gtk = "org.freedesktop.impl.portal.FileChooser;org.freedesktop.impl.portal.AppChooser;";
    QTest::newRow("everything") << true << true << gtk << true << true;
    QTest::newRow("the file chooser last") << true << true << QByteArray("org.freedesktop.impl.portal.Secret;org.freedesktop.impl.portal.FileChooser") << true << true;
    QTest::newRow("no session bus") << false << true << gtk << true << false;
    QTest::newRow("no portal service") << true << false << gtk << true << false;
    QTest::newRow("a back end without the file chooser") << true << true << QByteArray("org.freedesktop.impl.portal.Secret;") << true << false;
    QTest::newRow("no back end") << true << true << QByteArray() << true << false;
    QTest::newRow("no Qt portal theme") << true << true << gtk << false << false;
}

void DesktopIntegrationTest::theFileChooserNeedsAllItsParts()
{
    QFETCH(bool, bus);
    QFETCH(bool, service);
    QFETCH(QByteArray, backEnd);
    QFETCH(bool, plugin);
    QFETCH(bool, available);
    QTemporaryDir home;
    QTemporaryDir shared;
    QTemporaryDir plugins;
    QVERIFY(home.isValid() && shared.isValid() && plugins.isValid());
    if (service)
        writeFile(shared.path(), QStringLiteral("dbus-1/services/org.freedesktop.portal.Desktop.service"));
    // The back end in the user's own folder, the service in the shared one: both count.
    if (!backEnd.isEmpty())
        writeFile(home.path(), QStringLiteral("xdg-desktop-portal/portals/gtk.portal"),
                  "[portal]\nDBusName=org.freedesktop.impl.portal.desktop.gtk\nInterfaces=" + backEnd + "\nUseIn=gnome\n");
    // Another group's interfaces do not count.
    writeFile(shared.path(), QStringLiteral("xdg-desktop-portal/portals/other.portal"),
              "[other]\nInterfaces=org.freedesktop.impl.portal.FileChooser;\n");
    if (plugin)
        writeFile(plugins.path(), QStringLiteral("platformthemes/libqxdgdesktopportal.so"));
    DesktopPlaces places;
    places.dataFolders = {home.path(), shared.path()};
    places.qtPluginFolder = plugins.path();
    places.sessionBus = bus;
    QCOMPARE(portalFileChooserAvailable(places), available);
}

// A theme the user chose is theirs: the host does not replace it.
void DesktopIntegrationTest::aChosenThemeIsKept()
{
    qputenv("QT_QPA_PLATFORMTHEME", "gtk3");
    QVERIFY(!useDesktopFileChooser());
    QCOMPARE(qgetenv("QT_QPA_PLATFORMTHEME"), QByteArray("gtk3"));
    qunsetenv("QT_QPA_PLATFORMTHEME");
}

// With Qt's Persian translations the built-in buttons, the file dialog and the text fields'
// context menus speak Persian.
void DesktopIntegrationTest::qtTextsSpeakPersian()
{
    QVERIFY(QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_fa.qm")));
    QVERIFY(installPersianQtTexts(QCoreApplication::instance()));
    QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    for (QAbstractButton *button : buttons.buttons())
        QVERIFY2(persianScript(button->text()), qPrintable(button->text()));
    for (const auto &[context, text] : {std::pair{"QFileDialog", "Save As"}, std::pair{"QFileDialog", "Open"},
                                        std::pair{"QFileDialog", "File &name:"}, std::pair{"QWidgetTextControl", "&Copy"},
                                        std::pair{"QLineEdit", "&Paste"}, std::pair{"QLineEdit", "Select All"}}) {
        const QString translated = QCoreApplication::translate(context, text);
        QVERIFY2(persianScript(translated), qPrintable(QStringLiteral("%1 %2 → %3").arg(QLatin1String(context), QLatin1String(text), translated)));
    }
}

void DesktopIntegrationTest::missingTranslationsChangeNothing()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    QVERIFY(!installPersianQtTexts(QCoreApplication::instance(), empty.path()));
    QVERIFY(!installPersianQtTexts(nullptr));
}

KORVATH_TEST_MAIN(DesktopIntegrationTest)
#include "desktop_integration_test.moc"
