// Every row that paints an icon on its start side and its label beside it, laid out right to
// left: the drawer's entries, the settings page's theme choices and update tile, the profile
// menu, the sports disclosure header, the welcome dialog's tick row, a player vote option and
// the permission picker's group and entry rows. The label's ink ends right beside the icon,
// not across the row at its far side.
#include "account/account_overview.h"
#include "account/app_settings_page.h"
#include "account/app_update_tile.h"
#include "core/kit/theme.h"
#include "news/entry_message_dialog.h"
#include "shell/portal_drawer.h"
#include "sports/player_vote_option.h"
#include "sports/sports_controls.h"
#include "system_admin/security_permission_picker.h"
#include "system_admin/security_rows.h"

#include "portal_fixture.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHash>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace korvath;
using namespace Qt::StringLiterals;
using korvath::test::PortalFixture;

namespace {

// One row on screen, with the width of its start part (margin and icon, on the right) and of
// its end part (a chevron, a check or a badge, on the left), which the label lies between.
struct ShownRow
{
    std::unique_ptr<QWidget> window;
    QWidget *row = nullptr;
    QRect area; // the row's part of the widget; all of it when empty
    int start = 0;
    int end = 0;
    int bottom = 4; // rows at the bottom that hold no text (a share bar)
};

// How far the label's ink may end from the start part: the gap the row leaves plus a glyph's
// side bearing.
constexpr int nearIcon = 24;

QWidget *phoneWindow()
{
    auto *window = new QWidget;
    window->resize(460, 740);
    return window;
}

QImage picture(QWidget *row, QRect area)
{
    if (area.isEmpty())
        area = row->rect();
    return row->window()->grab(QRect(row->mapTo(row->window(), area.topLeft()), area.size())).toImage();
}

// The rightmost column between the end and start parts whose pixels differ clearly from the
// row's ground there (the colour most of them have), or -1.
int rightmostInk(const QImage &image, int start, int end, int bottom)
{
    QHash<QRgb, int> counts;
    const int left = end;
    const int right = image.width() - start; // exclusive
    const int top = 4;
    const int last = image.height() - bottom; // exclusive
    for (int y = top; y < last; ++y) {
        for (int x = left; x < right; ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    for (int x = right - 1; x >= left; --x) {
        for (int y = top; y < last; ++y) {
            const QRgb pixel = image.pixel(x, y);
            const int distance = qAbs(qRed(pixel) - qRed(ground)) + qAbs(qGreen(pixel) - qGreen(ground))
                + qAbs(qBlue(pixel) - qBlue(ground));
            if (distance > 120)
                return x;
        }
    }
    return -1;
}

} // namespace

class RowLabelsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PortalFixture> m_fixture;

    ShownRow drawerEntry(bool selected, const QString &badge)
    {
        ShownRow shown;
        shown.window.reset(phoneWindow());
        auto *drawer = new PortalDrawer(shown.window.get());
        drawer->resize(shown.window->size());
        DrawerItem item{u"ورود به حساب"_s, u"round/login"_s, [] {}};
        item.selected = selected;
        item.badge = badge;
        item.key = u"drawer-entry"_s;
        drawer->setItems({item});
        shown.window->show();
        drawer->open();
        shown.row = drawer->findChild<QAbstractButton *>(item.key);
        shown.start = 12 + 34;
        shown.end = badge.isEmpty() ? 12 : 12 + 28;
        return shown;
    }

    ShownRow settingsRow(const QString &which)
    {
        ShownRow shown;
        shown.window.reset(phoneWindow());
        auto *column = new QVBoxLayout(shown.window.get());
        auto *page = new AppSettingsPage(m_fixture->settings.get(), m_fixture->client.get());
        column->addWidget(page);
        shown.window->show();
        if (which == u"update tile") {
            shown.row = page->updateTile();
            shown.start = 16 + 26;
            shown.end = 16 + 20 + 8;
            return shown;
        }
        // The settings start in the system mode: its choice is the selected one, with a check.
        const bool selected = which == u"selected theme";
        shown.row = page->themeChoices().at(selected ? 0 : 2);
        shown.start = 16 + 24;
        shown.end = selected ? 16 + 24 + 8 : 16;
        return shown;
    }

    ShownRow profileEntry(int index)
    {
        ShownRow shown;
        shown.window.reset(phoneWindow());
        auto *column = new QVBoxLayout(shown.window.get());
        auto *overview = new AccountOverview(QJsonObject{{u"userName"_s, u"sara"_s}}, false, nullptr, {});
        column->addWidget(overview);
        column->addStretch();
        shown.window->show();
        shown.row = overview->entries().at(index);
        shown.start = 16 + 22;
        shown.end = 16 + 20 + 8;
        return shown;
    }

    ShownRow disclosureHeader()
    {
        ShownRow shown;
        shown.window.reset(phoneWindow());
        auto *column = new QVBoxLayout(shown.window.get());
        auto *disclosure = new SportsDisclosure(u"برنامه و نتایج مسابقات"_s, u"round/event_note"_s, false, [] {},
                                                [] { return new QWidget; });
        column->addWidget(disclosure);
        column->addStretch();
        shown.window->show();
        shown.row = disclosure->header();
        shown.start = 16 + 23;
        shown.end = 14 + 22 + 8;
        return shown;
    }

    ShownRow welcomeTick()
    {
        ShownRow shown;
        shown.window.reset(phoneWindow());
        shown.window->show();
        const QJsonObject record{{u"id"_s, 1}, {u"title"_s, u"خوش آمدید"_s}, {u"html"_s, u"<p>متن</p>"_s},
                                 {u"showOnce"_s, false}};
        auto *dialog = new EntryMessageDialog(m_fixture->client.get(), record, false, {}, {}, shown.window.get());
        dialog->open();
        shown.row = dialog->dontShowAgainBox();
        shown.start = 2 + 18;
        shown.end = 0;
        return shown;
    }

    ShownRow voteOption()
    {
        ShownRow shown;
        shown.window.reset(phoneWindow());
        auto *column = new QVBoxLayout(shown.window.get());
        auto *option = new PlayerVoteOption(u"علی کریمی"_s, 8, 5, 20, false);
        column->addWidget(option);
        column->addStretch();
        shown.window->show();
        shown.row = option;
        shown.start = 12 + 36;
        shown.end = 12 + 20 + 8;
        shown.bottom = 12 + 5 + 4;
        return shown;
    }

    // The picker's rows are painted by its view; a group row holds the tune icon, an entry row
    // the permission's title with nothing before it.
    ShownRow permissionRow(bool group)
    {
        ShownRow shown;
        shown.window.reset(phoneWindow());
        auto *column = new QVBoxLayout(shown.window.get());
        auto *picker = new SecurityPermissionPicker(nullptr, false);
        m_selection = std::make_unique<OrderedIdSet>();
        picker->setPermissions({QJsonObject{{u"id"_s, 10}, {u"title"_s, u"تنظیمات"_s}},
                                QJsonObject{{u"id"_s, 1142}, {u"title"_s, u"نسخه‌ها"_s}, {u"parentId"_s, 10}}},
                               m_selection.get());
        column->addWidget(picker);
        column->addStretch();
        shown.window->show();
        picker->setGroupExpanded(picker->shownGroups().first().first, true);
        PermissionTreeView *view = picker->treeView();
        const QModelIndex groupRow = view->model()->index(0, 0);
        const QModelIndex entryRow = view->model()->index(0, 0, groupRow);
        shown.row = view->viewport();
        shown.area = view->visualRect(group ? groupRow : entryRow).adjusted(0, 0, 0, -6);
        shown.start = group ? 12 + 22 : 12 + 12;
        shown.end = group ? 12 + 24 + 12 : 12 + 12 + 24 + 12;
        return shown;
    }

    std::unique_ptr<OrderedIdSet> m_selection;

private Q_SLOTS:
    void initTestCase()
    {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        m_fixture = std::make_unique<PortalFixture>();
    }

    void cleanupTestCase() { m_fixture.reset(); }

    void labelBesideItsIcon_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            for (const char *row : {"drawer entry", "selected drawer entry", "drawer entry with a badge", "theme",
                                    "selected theme", "update tile", "profile menu", "password entry",
                                    "sports disclosure", "welcome tick", "vote option", "permission group",
                                    "permission entry"})
                QTest::addRow("%s %s", dark ? "dark" : "light", row) << QString::fromLatin1(row) << dark;
        }
    }

    void labelBesideItsIcon()
    {
        QFETCH(QString, row);
        QFETCH(bool, dark);
        ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
        ShownRow shown;
        if (row == u"drawer entry")
            shown = drawerEntry(false, {});
        else if (row == u"selected drawer entry")
            shown = drawerEntry(true, {});
        else if (row == u"drawer entry with a badge")
            shown = drawerEntry(false, u"!"_s);
        else if (row == u"theme" || row == u"selected theme" || row == u"update tile")
            shown = settingsRow(row);
        else if (row == u"profile menu")
            shown = profileEntry(0);
        else if (row == u"password entry")
            shown = profileEntry(1);
        else if (row == u"sports disclosure")
            shown = disclosureHeader();
        else if (row == u"welcome tick")
            shown = welcomeTick();
        else if (row == u"permission group" || row == u"permission entry")
            shown = permissionRow(row == u"permission group");
        else
            shown = voteOption();
        QVERIFY(shown.row);
        QVERIFY(QTest::qWaitForWindowExposed(shown.row->window(), test::waitCapMs));
        KORVATH_TRY_VERIFY(shown.row->isVisible() && shown.row->width() > 250);
        QCOMPARE(shown.row->layoutDirection(), Qt::RightToLeft);

        const QImage image = picture(shown.row, shown.area);
        const int ink = rightmostInk(image, shown.start, shown.end, shown.bottom);
        QVERIFY2(ink >= 0, "no label drawn");
        const int gap = image.width() - shown.start - 1 - ink;
        QVERIFY2(gap <= nearIcon, qPrintable(u"the label ends %1 px from its icon in a row %2 wide"_s.arg(gap).arg(image.width())));
    }
};

KORVATH_TEST_MAIN(RowLabelsTest)
#include "row_labels_test.moc"
