// The about page: its banner, the channel grid and where the tiles lead.
#include "news/about_page.h"

#include "core/state/app_config.h"
#include "core/channel/channel_names.h"
#include "core/channel/method_channel.h"
#include "core/channel/session_channel.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/social_pictures.h"
#include "core/kit/theme.h"
#include "news/social_links.h"
#include "host/host_messenger.h"
#include "shown_widgets.h"
#include "test_main.h"

#include <QClipboard>
#include <QDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;

class AboutPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        AppConfig config = AppConfig::fromBuild();
        config.publicSiteOrigin = u"https://www.korvath.example"_s;
        AppConfig::setCurrent(config);
        setSessionMessenger(&m_messenger);
        MethodChannel channel(QString::fromLatin1(sessionChannelName), &m_messenger);
        channel.setMethodCallHandler([this](const MethodCall &call, const MethodResult &result) {
            if (call.method == u"openLink"_s && m_hostOpens) {
                m_opened.append(call.arguments.toString());
                result.success();
                return;
            }
            if (call.method == u"openLink"_s) {
                result.error(u"LINK_UNAVAILABLE"_s, u"Link unavailable"_s);
                return;
            }
            result.notImplemented();
        });
    }
    void cleanupTestCase() { setSessionMessenger(nullptr); }
    void init()
    {
        m_opened.clear();
        m_hostOpens = true;
    }

    void gridColumns_data();
    void gridColumns();
    void bannerStacksWhenNarrow_data();
    void bannerStacksWhenNarrow();
    void tilesInOrderWithTheirBadges();
    void tilesOpenTheirChannels();
    void unopenedLinkIsCopied();
    void servicesShowTheirBrandIcons();
    void channelAddressesAreBuildSettings();

private:
    HostMessenger m_messenger;
    QStringList m_opened;
    bool m_hostOpens = true;
};

void AboutPageTest::gridColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("200") << 200 << 2;
    QTest::newRow("449") << 449 << 2;
    QTest::newRow("450") << 450 << 3;
    QTest::newRow("649") << 649 << 3;
    QTest::newRow("650") << 650 << 4;
    QTest::newRow("1200") << 1200 << 4;
}

void AboutPageTest::gridColumns()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QCOMPARE(SocialGrid::columnsFor(width), columns);

    SocialGrid grid;
    grid.resize(width, grid.heightForWidth(width));
    grid.show();
    QCOMPARE(grid.columns(), columns);
    const QList<SocialTile *> tiles = grid.tiles();
    QCOMPARE(tiles.size(), 10);
    const int tileWidth = (width - SocialGrid::gap * (columns - 1)) / columns;
    // The first row holds `columns` tiles from the right edge, 12 apart; the next row starts 12 below.
    for (int i = 0; i < columns; ++i) {
        QCOMPARE(tiles.at(i)->y(), 0);
        QVERIFY(qAbs(tiles.at(i)->width() - tileWidth) <= 1);
        QVERIFY(tiles.at(i)->height() >= SocialGrid::minimumTileHeight);
    }
    QVERIFY(qAbs(tiles.at(0)->geometry().right() - (width - 1)) <= 1);
    QVERIFY(qAbs(tiles.at(0)->x() - tiles.at(1)->geometry().right() - 1 - SocialGrid::gap) <= 1);
    QCOMPARE(tiles.at(columns)->y(), tiles.at(0)->height() + SocialGrid::gap);
    const int rows = (10 + columns - 1) / columns;
    QCOMPARE(grid.heightForWidth(width), rows * tiles.at(0)->height() + (rows - 1) * SocialGrid::gap);
}

void AboutPageTest::bannerStacksWhenNarrow_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("stacked");
    QTest::addColumn<QSize>("logo");
    // The banner keeps 18 on each side around its content.
    QTest::newRow("content 259") << 259 + 2 * AboutBanner::padding << true << QSize(48, 54);
    QTest::newRow("content 260") << 260 + 2 * AboutBanner::padding << false << QSize(54, 60);
    QTest::newRow("wide") << 600 << false << QSize(54, 60);
    QTest::newRow("very narrow") << 150 << true << QSize(48, 54);
}

void AboutPageTest::bannerStacksWhenNarrow()
{
    QFETCH(int, width);
    QFETCH(bool, stacked);
    QFETCH(QSize, logo);
    AboutBanner banner;
    banner.resize(width, 200);
    banner.show();
    QCOMPARE(banner.isStacked(), stacked);
    QCOMPARE(banner.logoSize(), logo);
    // Narrow the other way round: the arrangement follows every resize.
    banner.resize(stacked ? 800 : 100, 200);
    QCOMPARE(banner.isStacked(), !stacked);
}

void AboutPageTest::tilesInOrderWithTheirBadges()
{
    AboutPage page;
    page.resize(460, 900);
    const QList<SocialTile *> tiles = page.grid()->tiles();
    QStringList names;
    for (const SocialTile *tile : tiles)
        names.append(tile->link().name);
    QCOMPARE(names, (QStringList{u"وب‌سایت کوروات"_s, u"تلگرام"_s, u"بله"_s, u"روبیکا"_s, u"روبینو"_s, u"اینستاگرام"_s,
                                 u"یوتیوب"_s, u"آپارات"_s, u"ایکس"_s, u"خوراک خبری"_s}));
    // The web site shows the globe on the primary container colour; the services their own colours.
    QCOMPARE(tiles.at(0)->badgeSymbol(), u"round/language"_s);
    QCOMPARE(tiles.at(0)->badgeColor(), currentTheme().colors.primaryContainer);
    QCOMPARE(tiles.at(1)->badgeColor(), QColor(0x16, 0x81, 0xB3));
    QCOMPARE(tiles.at(9)->badgeColor(), QColor(0xA9, 0x56, 0x09));
    for (int i = 1; i < tiles.size(); ++i)
        QVERIFY(tiles.at(i)->badgeSymbol() != u"round/language"_s);
    QCOMPARE(tiles.at(0)->accessibleName(), u"وب‌سایت کوروات"_s);

    // With KORVATH_SNAPSHOT_DIR set the page is kept there as a picture for looking at.
    if (const QString folder = qEnvironmentVariable("KORVATH_SNAPSHOT_DIR"); !folder.isEmpty()) {
        for (const bool dark : {false, true}) {
            ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
            page.show();
            test::settleLayouts();
            QDir().mkpath(folder);
            page.grab().save(QDir(folder).filePath(dark ? u"about-dark.png"_s : u"about-light.png"_s));
        }
        ThemeController::instance().setMode(ThemeMode::Light);
    }
}

void AboutPageTest::tilesOpenTheirChannels()
{
    AboutPage page;
    page.resize(460, 900);
    const QList<SocialTile *> tiles = page.grid()->tiles();
    for (SocialTile *tile : tiles)
        tile->click();
    QVERIFY(test::waitUntil([&] { return m_opened.size() == tiles.size(); }));
    QCOMPARE(m_opened.first(), u"https://www.korvath.example"_s);
    QCOMPARE(m_opened.last(), u"https://www.korvath.example/rss.xml"_s);
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        QCOMPARE(m_opened.at(i), tiles.at(i)->link().url);
        QVERIFY(m_opened.at(i).startsWith(u"https://"_s));
    }
}

void AboutPageTest::unopenedLinkIsCopied()
{
    m_hostOpens = false;
    QWidget window;
    auto *host = new SnackBarHost(&window);
    auto *page = new AboutPage(&window);
    window.resize(460, 900);
    page->resize(460, 900);
    window.show();
    QGuiApplication::clipboard()->clear();
    QSignalSpy shown(host, &SnackBarHost::messageShown);
    page->grid()->tiles().at(1)->click();
    QVERIFY(shown.wait(test::waitCapMs));
    QCOMPARE(QGuiApplication::clipboard()->text(), page->grid()->tiles().at(1)->link().url);
    QCOMPARE(shown.count(), 1);
}

// Each service the brand icon package covers shows its own icon, told apart from the others at
// a glance; the few it does not cover show a neutral symbol.
void AboutPageTest::servicesShowTheirBrandIcons()
{
    AboutPage page;
    page.resize(460, 900);
    QHash<QString, QImage> pictures;
    for (const SocialTile *tile : page.grid()->tiles()) {
        if (!tile->link().asset)
            continue;
        const QString asset = *tile->link().asset;
        const bool branded = QStringList{u"telegram"_s, u"instagram"_s, u"youtube"_s, u"aparat"_s, u"x"_s, u"rss"_s}.contains(asset);
        QCOMPARE(QFile::exists(socialPicturePath(asset)), branded);
        QCOMPARE(tile->badgeSymbol().isEmpty(), branded);
        const QImage picture = socialChannelPicture(asset, 24, 1.0).toImage();
        QCOMPARE(picture.size(), QSize(24, 24));
        int ink = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                if (pixel.alpha() > 0) {
                    ++ink;
                    // Drawn white on the badge colour.
                    QVERIFY(pixel.red() == pixel.green() && pixel.green() == pixel.blue());
                }
            }
        }
        QVERIFY2(ink > 20, qPrintable(asset));
        pictures.insert(asset, picture);
    }
    QCOMPARE(pictures.size(), 9);
    const QStringList assets = pictures.keys();
    for (qsizetype i = 0; i < assets.size(); ++i) {
        for (qsizetype j = i + 1; j < assets.size(); ++j)
            QVERIFY2(pictures.value(assets.at(i)) != pictures.value(assets.at(j)), qPrintable(assets.at(i) + u" "_s + assets.at(j)));
    }
}

void AboutPageTest::channelAddressesAreBuildSettings()
{
    const AppConfig saved = AppConfig::current();
    QCOMPARE(socialLinks().at(1).url, AppConfig::fromBuild().channelAddresses.value(u"telegram"_s));
    for (const SocialLink &link : socialLinks()) {
        QVERIFY(link.url.startsWith(u"https://"_s));
        QVERIFY(QUrl(link.url).userInfo().isEmpty());
    }
    AppConfig config = saved;
    config.channelAddresses.insert(u"telegram"_s, u"https://t.korvath.example/another"_s);
    AppConfig::setCurrent(config);
    QCOMPARE(socialLinks().at(1).url, u"https://t.korvath.example/another"_s);
    AppConfig::setCurrent(saved);
    QCOMPARE(socialLinks().at(1).url, saved.channelAddresses.value(u"telegram"_s));
}

KORVATH_TEST_MAIN(AboutPageTest)
#include "about_page_test.moc"
