// Every element of the kit painted once with hostile input: huge texts, markup, empty strings,
// tiny and large sizes, in both themes.
#include "core/kit/bottom_sheet.h"
#include "core/kit/chip.h"
#include "core/kit/content_skeleton.h"
#include "core/kit/error_feedback.h"
#include "core/kit/home_section_heading.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/kit_dialog.h"
#include "core/state/motion.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/scrolling_title.h"
#include "core/kit/segmented_button.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/status_feedback.h"
#include "core/kit/switch_button.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/vesk_masthead.h"
#include "core/kit/vesk_pattern.h"
#include "core/kit/vesk_surface.h"

#include "fake_clock.h"
#include "test_main.h"

#include <QVBoxLayout>
#include <QtTest>

#include <functional>

using namespace korvath;
using namespace korvath::test;
using namespace std::chrono_literals;

namespace {

// Ten thousand characters of mixed scripts, markup and line breaks.
QString hostile()
{
    // One round of the seven pieces is 38 UTF-16 units. 263 rounds give 9,994, the next two pieces
    // bring 10,010, and the final left() cuts that back to exactly 10,000, in the middle of the
    // bold markup.
    QString text;
    const QString pieces[] = {QStringLiteral("خبر "), QStringLiteral("<b>bold</b> "), QStringLiteral("&amp; "),
                              QStringLiteral("\n"), QStringLiteral("Korvath "), QStringLiteral("\u200F\u202E "),
                              QStringLiteral("۱۲۳ ")};
    // The index runs on past the array and is wrapped by the modulo, so the 7 has to change
    // together with the number of pieces.
    int i = 0;
    while (text.size() < 10000)
        text += pieces[i++ % 7];
    return text.left(10000);
}

// A row label and a factory. The factory hands back a widget without a parent, and whoever calls
// it owns the result.
struct Element
{
    const char *name;
    // A function rather than a ready widget, so that listing the elements creates nothing and a
    // row can set clock, motion and theme before its widget exists. The lambdas return their own
    // widget types, which convert to QWidget pointers here.
    std::function<QWidget *(const QString &text)> build;
};

// The position in this list is the element's identity: the data function stores an index and the
// test looks it up in a second call, so the order must be the same in each call.
QList<Element> elements()
{
    return {
        {"text block", [](const QString &t) { return new TextBlock(t); }},
        {"filled button", [](const QString &t) { return new FilledButton(t); }},
        {"outlined button", [](const QString &t) { auto *b = new OutlinedButton(t); b->setIconName(QStringLiteral("round/share")); return b; }},
        {"icon button", [](const QString &t) { return new IconButton(QStringLiteral("round/search"), t); }},
        {"chip", [](const QString &t) { auto *c = new Chip(t); c->setChecked(true); return c; }},
        {"segmented", [](const QString &t) {
             auto *s = new SegmentedButton;
             s->addSegment(t, QStringLiteral("round/check"));
             // The second segment has neither text nor icon, which puts an empty one beside the
             // huge one in the same control.
             s->addSegment(QString());
             s->setSelectedIndex(0);
             return s;
         }},
        {"switch", [](const QString &t) { return new SwitchButton(t); }},
        {"error feedback", [](const QString &t) { return new ErrorFeedback(t, t); }},
        {"status feedback", [](const QString &t) { return new StatusFeedback(t, t, FeedbackTone::Success); }},
        {"portal notice", [](const QString &t) { return new PortalNotice(QStringLiteral("outlined/inbox"), t, t, new TextButton(t)); }},
        {"content skeleton", [](const QString &t) { return new ContentSkeleton(t, true); }},
        {"surface", [](const QString &t) { return new VeskSurface(new TextBlock(t), true); }},
        {"pattern", [](const QString &t) { return new VeskPattern(QColor(Qt::red), new TextBlock(t)); }},
        {"masthead", [](const QString &t) { return new VeskMasthead(t, t, t); }},
        {"app bar", [](const QString &t) {
             PortalPageAppBarOptions options;
             options.actions = {new IconButton(QStringLiteral("round/share"), t)};
             options.flexibleSpace = new VeskSurface;
             return new PortalPageAppBar(t, options);
         }},
        {"app bar in shell", [](const QString &t) {
             // The outer widget is what gets returned and painted, so the bar is laid out inside a
             // parent the chrome was built on, not as a window of its own.
             auto *scope = new QWidget;
             auto *layout = new QVBoxLayout(scope);
             layout->addWidget(new PortalPageAppBar(new ScrollingTitle(t)));
             new PortalPageChrome(scope, [] {}, 70);
             return scope;
         }},
        {"section heading", [](const QString &t) { return new HomeSectionHeading(t, QStringLiteral("round/star"), new TextButton(t)); }},
        {"scrolling title", [](const QString &t) { return new ScrollingTitle(t); }},
        {"dialog", [](const QString &t) {
             auto *dialog = new KitDialog(t);
             dialog->setMessage(t);
             dialog->addCancel();
             dialog->addAction(new FilledButton(t), QDialog::Accepted);
             // Qt::Widget clears the dialog window type. It is set before the test shows the
             // widget, because setWindowFlags() hides a widget that is already visible.
             dialog->setWindowFlags(Qt::Widget);
             return dialog;
         }},
        {"bottom sheet", [](const QString &t) {
             auto *sheet = new BottomSheet(t, {SheetChoice{t, QStringLiteral("round/share"), true}});
             sheet->setWindowFlags(Qt::Widget);
             return sheet;
         }},
        {"snack bar", [](const QString &t) {
             auto *host = new QWidget;
             // The message is requested while the host is still hidden and has no final size. The
             // host is returned, so the grab covers it together with whatever the bar draws on it.
             auto *bar = new SnackBarHost(host);
             bar->showMessage(t, t);
             return host;
         }},
    };
}

} // namespace

// Qt Test runs each slot named with _data first and then calls its partner once per row. The class
// has Q_OBJECT inside a .cpp file, so the moc output must be included at the end.
class KitRenderingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The application lays everything out right to left.
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    void cleanup();
    void paintsHostileInput_data();
    void paintsHostileInput();
};

// Runs after each row, a failed one too. Theme and motion live in shared instances, so without
// this reset a dark or animated row would leak into the next.
void KitRenderingTest::cleanup()
{
    ThemeController::instance().setMode(ThemeMode::Light);
    Motion::instance().setReduced(true);
}

void KitRenderingTest::paintsHostileInput_data()
{
    // The element travels as an int because a column type must be known to Qt's meta-type system,
    // which Element is not registered with.
    QTest::addColumn<int>("element");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dark");
    const QList<Element> all = elements();
    for (int i = 0; i < all.size(); ++i) {
        QTest::addRow("%s huge light", all.at(i).name) << i << hostile() << false;
        QTest::addRow("%s huge dark", all.at(i).name) << i << hostile() << true;
        QTest::addRow("%s empty", all.at(i).name) << i << QString() << false;
    }
}

void KitRenderingTest::paintsHostileInput()
{
    QFETCH(int, element);
    QFETCH(QString, text);
    QFETCH(bool, dark);
    // Locals are destroyed in reverse order, so clock and scope are declared before the widget in
    // order to outlive it.
    FakeClock clock;
    FakeClock::Scope scope(clock);
    Motion::instance().setReduced(false);
    // Set before the build, so constructors already see the row's theme.
    ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
    std::unique_ptr<QWidget> widget(elements().at(element).build(text));
    // One widget passes through all four sizes, so growing from a single pixel to a full window is
    // exercised as well as each size alone.
    for (const QSize size : {QSize(1, 1), QSize(40, 30), QSize(360, 200), QSize(1200, 900)}) {
        widget->resize(size);
        widget->show();
        // Moves the fake clock on between showing and painting without a real wait.
        clock.advance(3000ms);
        const QImage image = widget->grab().toImage();
        // Compared with the widget's actual size, since a minimum size may keep it larger than
        // asked. The two agree at a device pixel ratio of 1, as grab() returns device pixels.
        QCOMPARE(image.size(), widget->size());
    }
    // Layouts settle to a finite size.
    QVERIFY(widget->sizeHint().height() < 100000);
}

KORVATH_TEST_MAIN(KitRenderingTest)
#include "kit_rendering_test.moc"
