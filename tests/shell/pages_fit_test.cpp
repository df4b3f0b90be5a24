// Every page a user can reach fits the 460 wide window, at the normal text size and at 1.3:
// the registered administration pages (whatever area registered them, now or later), the
// shell's tab pages, the pages the drawer opens and the short-news archive, each laid out over
// the stand-in's sample content. Nothing of a page lies past the window's edges, except inside
// areas built to scroll sideways; and every button on it has a name a screen reader says.
#include "account/app_settings_page.h"
#include "account/app_update_page.h"
#include "admin_console/admin_routes.h"
#include "core/kit/page_navigator.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/sideways_strip.h"
#include "core/kit/text_block.h"
#include "editorial/open_editorial.h"
#include "shell/area_hooks.h"
#include "shell/portal_tab.h"
#include "shell/shell_pages.h"
#include "test_main.h"
#include "vantra/vantra_archive_page.h"

#include "demo_stand_in.h"
#include "nothing_under_way.h"
#include "scripted_dialogs.h"
#include "shown_widgets.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <optional>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int windowWidth = 460;

const QList<PortalTab> &everyTab()
{
    static const QList<PortalTab> tabs{PortalTab::Home,    PortalTab::Categories, PortalTab::Sports, PortalTab::Shareholding,
                                       PortalTab::Sync,    PortalTab::Account,    PortalTab::Surveys, PortalTab::Videos,
                                       PortalTab::Statistics, PortalTab::About};
    return tabs;
}

// Inside an area that scrolls sideways by design (a sideways strip, or a scroll bar): its
// content may run past the window and be brought in.
bool scrollsSideways(const QWidget *widget, const QWidget *window)
{
    for (const QWidget *up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        if (isSidewaysArea(up))
            return true;
        const auto *area = qobject_cast<const QAbstractScrollArea *>(up);
        if (area && area->viewport()->isAncestorOf(widget) && area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            return true;
    }
    return false;
}

QString describe(const QWidget *widget, const QRect &at)
{
    QString text;
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        text = button->text();
    else if (const auto *block = qobject_cast<const TextBlock *>(widget))
        text = block->text();
    else if (const auto *label = qobject_cast<const QLabel *>(widget))
        text = label->text();
    return u"%1 \"%2\" %3 at %4..%5"_s.arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
                                           text.left(40))
        .arg(at.left())
        .arg(at.right());
}

// Every shown widget that reaches past the window's left or right edge.
QStringList pastTheEdges(QWidget *window)
{
    QStringList found;
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        if (!widget->isVisibleTo(window) || widget->width() <= 0 || scrollsSideways(widget, window))
            continue;
        const QRect at(widget->mapTo(window, QPoint(0, 0)), widget->size());
        if (at.left() < 0 || at.right() >= window->width())
            found.append(describe(widget, at));
    }
    return found;
}

// Every button of the window that a screen reader would announce without a name.
QStringList unnamedButtons(QWidget *window)
{
    QStringList found;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(button);
        if (!spoken || spoken->text(QAccessible::Name).trimmed().isEmpty()) {
            const QRect at(button->mapTo(window, QPoint(0, 0)), button->size());
            QString where;
            for (const QWidget *up = button->parentWidget(); up && up != window && where.size() < 200; up = up->parentWidget())
                where += u" < "_s + QString::fromLatin1(up->metaObject()->className()) + u' ' + up->objectName();
            found.append(describe(button, at) + where);
        }
    }
    return found;
}

} // namespace

class PagesFitTest : public QObject
{
    Q_OBJECT

// The pages in three groups: the administration pages at each text size, and the shell's own
// pages at both.
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void consolePagesFit_data() { addRows(registeredAdminRoutes(), {1.0}); }
    void consolePagesFit() { checkPageFits(); }
    void consolePagesFitLargerText_data() { addRows(registeredAdminRoutes(), {1.3}); }
    void consolePagesFitLargerText() { checkPageFits(); }
    void shellPagesFit_data();
    void shellPagesFit() { checkPageFits(); }

private:
    static void addRows(const QStringList &pages, std::initializer_list<qreal> scales);
    void checkPageFits();
    QWidget *makePage(const QString &page, PortalFixture &fixture);

    // One stand-in and one signed-in client serve every page: a page only reads. The samples
    // outlive the server, the short news goes before it.
    std::optional<DemoStandIn> m_standIn;
    std::unique_ptr<PortalFixture> m_fixture;
};

void PagesFitTest::initTestCase()
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    installAreaHooks();
    QVERIFY(registeredAdminRoutes().contains(u"/panel/content/entry-announcements"_s));
    m_fixture = std::make_unique<PortalFixture>();
    m_standIn.emplace(*m_fixture);
    m_fixture->signIn({1000, 1078, 1138});
}

void PagesFitTest::cleanupTestCase()
{
    m_standIn->vantra.reset();
    m_fixture.reset();
    m_standIn.reset();
}

void PagesFitTest::cleanup()
{
    setTextScale(1.0);
}

void PagesFitTest::addRows(const QStringList &pages, std::initializer_list<qreal> scales)
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<qreal>("scale");
    for (qreal scale : scales) {
        for (const QString &page : pages)
            QTest::addRow("%s at %.1f", qPrintable(page), scale) << page << scale;
    }
}

void PagesFitTest::shellPagesFit_data()
{
    QStringList pages;
    for (PortalTab tab : everyTab())
        pages.append(u"tab:"_s + portalTabName(tab));
    pages += {u"drawer:settings"_s, u"drawer:update"_s, u"drawer:console"_s, u"short-news archive"_s};
    addRows(pages, {1.0, 1.3});
}

QWidget *PagesFitTest::makePage(const QString &page, PortalFixture &fixture)
{
    PortalClient *client = fixture.client.get();
    if (page.startsWith(u"tab:"_s)) {
        for (PortalTab tab : everyTab()) {
            if (u"tab:"_s + portalTabName(tab) == page)
                return buildTabPage(tab, client, fixture.settings.get());
        }
        return nullptr;
    }
    if (page == u"drawer:settings"_s)
        return new AppSettingsPage(fixture.settings.get(), client);
    if (page == u"drawer:update"_s)
        return new AppUpdatePage;
    if (page == u"drawer:console"_s)
        return new EditorialEntryPage(client);
    if (page == u"short-news archive"_s)
        return new VantraArchivePage(client);
    const AdminPageMaker maker = adminPageMaker(page);
    return maker ? maker(client, page) : nullptr;
}

void PagesFitTest::checkPageFits()
{
    QFETCH(QString, page);
    QFETCH(qreal, scale);
    setTextScale(scale);
    PortalFixture &fixture = *m_fixture;
    ScriptedDialogs dialogs;

    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *navigator = new PageNavigator;
    column->addWidget(navigator);
    QWidget *shown = makePage(page, fixture);
    QVERIFY2(shown, qPrintable(u"no page for "_s + page));
    navigator->setRoot(shown, page);
    window.resize(windowWidth, 740);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, waitCapMs));
    QVERIFY(waitUntilCalm({QCoreApplication::instance(), fixture.client.get(), &window}));
    settleLayouts();
    const QStringList outside = pastTheEdges(&window);
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(u"\n"_s)));
    const QStringList unnamed = unnamedButtons(&window);
    QVERIFY2(unnamed.isEmpty(), qPrintable(u"without a name:\n"_s + unnamed.join(u"\n"_s)));
}

KORVATH_TEST_MAIN(PagesFitTest)
#include "pages_fit_test.moc"
