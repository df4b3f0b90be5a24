// Every widget of the areas that sizes itself to its text, given its own size hint, draws that
// text whole: the like button, the welcome dialog's tick row, the contact form's choice chips,
// the sport chips and the sports action buttons, the registration steps. The drawer's entries
// and the bottom bar's are given their width by the drawer and the bar; at the hints those give,
// the portal's own titles and labels show whole as well. Persian words and Persian digits, in
// both themes.
#include "account/registration_step_bar.h"
#include "core/kit/app_fonts.h"
#include "core/kit/chip.h"
#include "core/kit/theme.h"
#include "news/article_like_button.h"
#include "news/entry_message_dialog.h"
#include "news/native_contact_form.h"
#include "shell/portal_bottom_bar.h"
#include "shell/portal_drawer.h"
#include "sports/sports_controls.h"
#include "sports/sports_page.h"

#include "painted_text.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

// Lets QTest carry the optional state in a data column. It must stand at global scope, before the
// first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(std::optional<korvath::ArticleLikeState>)

namespace {

// A widget built for the test, the one that holds it while it is built (if any), and the texts
// it must show whole.
struct Built
{
    // Declared before the widget so that it is destroyed after it: a part goes before the page or
    // dialog that built it. Null when the widget was built alone.
    std::unique_ptr<QWidget> owner;
    std::unique_ptr<QWidget> widget;
    QStringList texts;
};

// A part taken out of the widget that built it, so that it stands at its own size.
Built takenFrom(QWidget *owner, QWidget *part, QStringList texts)
{
    // Takes ownership of both widgets, so an owner can be handed over only once, and the part must
    // not be null.
    Built built;
    built.owner.reset(owner);
    // Without a parent the part is no longer deleted by its owner, which would free it twice, and
    // no layout of the owner sets its size.
    part->setParent(nullptr);
    built.widget.reset(part);
    built.texts = std::move(texts);
    return built;
}

// The entry is found by its key, which the drawer gives its button as object name. Only the title
// is listed as text to show whole; a badge is there to take room from it.
Built drawerEntry(const QString &title, bool selected, const QString &badge)
{
    auto *drawer = new PortalDrawer;
    DrawerItem item{title, u"round/system_update"_s, [] {}};
    item.selected = selected;
    item.badge = badge;
    item.key = u"entry"_s;
    drawer->setItems({item});
    return takenFrom(drawer, drawer->findChild<QAbstractButton *>(item.key), {title});
}

} // namespace

// Each row builds its widgets into Built values and hands them to checkWhole, which measures them
// one at a time. The theme is global and set at the start of each row.
class SelfSizedTextTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PortalFixture> m_fixture;

    // Renders the widget at its own size hint and checks that every text it must show is whole.
    static void checkWhole(const Built &built)
    {
        QWidget *widget = built.widget.get();
        QVERIFY(widget);
        // Polishing applies the style and its font, on which the size hint depends, so it comes
        // before the hint is read.
        widget->ensurePolished();
        widget->resize(widget->sizeHint());
        // At an empty size nothing could be painted, and the message would blame the text instead
        // of the hint.
        QVERIFY2(!widget->size().isEmpty(), "the widget asks for no size");
        const QStringList painted = paintedTexts(widget);
        for (const QString &text : built.texts)
            QVERIFY2(notWhole(painted, text).isEmpty(), qPrintable(notWhole(painted, text)));

        // A quarter as wide as it asked, the same reading finds a text cut.
        widget->resize(widget->width() / 4, widget->height());
        // Shows that the reading can fail at all: a widget 120 wide is painted again at 30, where
        // a text must come out cut.
        const QStringList narrow = paintedTexts(widget);
        // One cut text is enough, since a short label may still fit. With an empty list nothing
        // counts as cut, so a widget listed without texts fails here instead of passing unchecked.
        const bool cut = std::any_of(built.texts.cbegin(), built.texts.cend(),
                                     [&](const QString &text) { return !notWhole(narrow, text).isEmpty(); });
        QVERIFY2(cut, qPrintable(narrow.join(u'|')));
    }

    static void useTheme(bool dark) { ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light); }

    // Each name becomes both the row's value and part of its tag, as in "dark sport chips", and is
    // added once for each theme. Eight names give sixteen rows.
    static void addThemedRows(const QStringList &rows)
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            for (const QString &row : rows)
                QTest::addRow("%s %s", dark ? "dark" : "light", qPrintable(row)) << row << dark;
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        // The fonts are registered before any widget is built, so that hints and painted texts are
        // measured with them.
        QVERIFY(registerAppFonts());
        qRegisterMetaType<std::optional<ArticleLikeState>>();
        m_fixture = std::make_unique<PortalFixture>();
    }
    void cleanupTestCase()
    {
        // The theme controller outlives the fixture, so it is put back to light rather than left
        // in the last row's theme.
        ThemeController::instance().setMode(ThemeMode::Light);
        m_fixture.reset();
    }

    void likeButton_data()
    {
        QTest::addColumn<std::optional<ArticleLikeState>>("state");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("dark");
        // An empty optional stands for a journal not read yet. The button then shows the same word
        // as when a like is available or uncertain; only the confirmed state has the longer one.
        const std::optional<ArticleLikeState> none;
        const auto available = std::optional(ArticleLikeState::Available);
        const auto uncertain = std::optional(ArticleLikeState::Uncertain);
        const auto confirmed = std::optional(ArticleLikeState::Confirmed);
        for (const bool dark : {false, true}) {
            const char *theme = dark ? "dark" : "light";
            // The values follow the order of the columns: state, count, shown text, theme. The
            // count goes in with Latin digits, "637", and is expected on the button in Persian
            // ones, "۶۳۷".
            QTest::addRow("%s, journal unread, 637", theme) << none << u"637"_s << u"پسندیدن ۶۳۷"_s << dark;
            QTest::addRow("%s, may like, 637", theme) << available << u"637"_s << u"پسندیدن ۶۳۷"_s << dark;
            QTest::addRow("%s, may like, 217", theme) << available << u"217"_s << u"پسندیدن ۲۱۷"_s << dark;
            QTest::addRow("%s, may like, 2", theme) << available << u"2"_s << u"پسندیدن ۲"_s << dark;
            QTest::addRow("%s, may like, 0", theme) << available << u"0"_s << u"پسندیدن ۰"_s << dark;
            QTest::addRow("%s, uncertain, 2214", theme) << uncertain << u"2214"_s << u"پسندیدن ۲۲۱۴"_s << dark;
            QTest::addRow("%s, liked, 637", theme) << confirmed << u"637"_s << u"پسندیده‌اید ۶۳۷"_s << dark;
            QTest::addRow("%s, liked, 1234", theme) << confirmed << u"1234"_s << u"پسندیده‌اید ۱۲۳۴"_s << dark;
            // The longest count, seven digits beside the longer word, expected without separators.
            QTest::addRow("%s, liked, 1000000", theme) << confirmed << u"1000000"_s << u"پسندیده‌اید ۱۰۰۰۰۰۰"_s << dark;
        }
    }

    void likeButton()
    {
        QFETCH(std::optional<ArticleLikeState>, state);
        QFETCH(QString, count);
        QFETCH(QString, shown);
        QFETCH(bool, dark);
        useTheme(dark);
        auto *button = new ArticleLikeButton;
        // State and count are set before the check, because the size hint has to include them.
        button->setState(state, count);
        checkWhole(Built{nullptr, std::unique_ptr<QWidget>(button), {shown}});
    }

    void textsOfTheAreas_data()
    {
        // These names must match the comparisons in textsOfTheAreas. A name with no branch there
        // ends in the last one and is tested as a bottom bar.
        addThemedRows({u"welcome tick"_s, u"contact choice chips"_s, u"sport chips"_s, u"sports action buttons"_s,
                       u"registration steps"_s, u"drawer entries"_s, u"bottom bar"_s, u"bottom bar of a member"_s});
    }

    void textsOfTheAreas()
    {
        QFETCH(QString, row);
        QFETCH(bool, dark);
        useTheme(dark);
        // Words of the portal's own and a few lengths, with Persian digits.
        const QStringList words{u"بله"_s, u"گزارش مسابقه"_s, u"پسندیده‌اید ۱۲۳۴"_s, u"فصل ۱۴۰۳–۱۴۰۴ لیگ برتر"_s};
        // Holds all widgets of the row until it ends, also when a check stops it early.
        std::vector<Built> built;
        if (row == u"welcome tick") {
            const QJsonObject record{{u"id"_s, 1}, {u"title"_s, u"خوش آمدید"_s}, {u"html"_s, u"<p>متن</p>"_s}};
            // The dialog is never opened; only its tick row is taken out and measured.
            auto *dialog = new EntryMessageDialog(m_fixture->client.get(), record);
            built.push_back(takenFrom(dialog, dialog->dontShowAgainBox(), {u"دیگر به من نمایش نده"_s}));
        } else if (row == u"contact choice chips") {
            QJsonArray options;
            for (const QString &word : words)
                options.append(word);
            const QJsonObject field{{u"id"_s, 1}, {u"fieldType"_s, int(NativeContactForm::Kind::Choice)},
                                    {u"label"_s, u"موضوع"_s}, {u"options"_s, options}};
            // A new form for each word: takenFrom takes the form over with its chip, so one form
            // cannot serve two chips, though each form offers all four words.
            for (const QString &word : words) {
                auto *form = new NativeContactForm(m_fixture->client.get(),
                                                   QJsonObject{{u"id"_s, 7}, {u"title"_s, u"پیام"_s}, {u"fields"_s, QJsonArray{field}}});
                for (Chip *chip : form->findChildren<Chip *>()) {
                    if (chip->text() == word) {
                        built.push_back(takenFrom(form, chip, {word}));
                        break;
                    }
                }
            }
            // A word for which no chip was found adds nothing to the list, and this count is what
            // notices it: four words, four chips.
            QCOMPARE(qsizetype(built.size()), words.size());
        } else if (row == u"sport chips") {
            // A page for each chip, as with the forms above. The chips are taken to stand in the
            // same order as sports(), so one index serves both.
            for (qsizetype i = 0; i < SportsPage::sports().size(); ++i) {
                auto *page = new SportsPage(m_fixture->client.get());
                const QString title = SportsPage::sports().at(i).title;
                built.push_back(takenFrom(page, page->sportChips().at(i), {title}));
            }
        } else if (row == u"sports action buttons") {
            for (const QString &word : words)
                built.push_back(Built{nullptr, std::make_unique<SportsActionButton>([] {}, u"round/event"_s, word), {word}});
        } else if (row == u"registration steps") {
            // All three labels must show whole whichever step is the current one, so the bar is
            // built at 0, 1 and 2.
            for (int step = 0; step < 3; ++step)
                built.push_back(Built{nullptr, std::make_unique<RegistrationStepBar>(step),
                                   {u"تماس"_s, u"تأیید کد"_s, u"رمز عبور"_s}});
        } else if (row == u"drawer entries") {
            // Three titles, each plain, selected and with a badge, make nine entries.
            for (const QString &title : {u"مسابقات و جدول‌ها"_s, u"به‌روزرسانی برنامه • جدید"_s, u"پروندهٔ سهامداری"_s}) {
                built.push_back(drawerEntry(title, false, {}));
                built.push_back(drawerEntry(title, true, {}));
                built.push_back(drawerEntry(title, false, u"!"_s));
            }
        } else {
            const bool member = row == u"bottom bar of a member";
            const QList<PortalTab> tabs = member ? QList{PortalTab::Home, PortalTab::Sports, PortalTab::Sync,
                                                         PortalTab::Shareholding, PortalTab::Account}
                                                 : QList{PortalTab::Home, PortalTab::Sports, PortalTab::Account};
            // Only the member's bar is given an account name, a long one, beside its five tabs;
            // the other has three tabs and no name.
            const std::optional<QString> account = member ? std::optional(u"عبدالرحمان محمدی"_s) : std::nullopt;
            // One bar for each tab as the current one: five for a member, three otherwise.
            for (const PortalTab current : tabs) {
                auto bar = std::make_unique<PortalBottomBar>(tabs, current, nullptr, account, nullptr);
                // Read before the bar is moved: the braces below are evaluated from left to right,
                // so bar would already be null by the time the labels were asked for.
                const QStringList labels = bar->labels();
                built.push_back(Built{nullptr, std::move(bar), labels});
            }
        }
        // With an empty list the loop below would check nothing and the row would pass.
        QVERIFY(!built.empty());
        for (const Built &one : built) {
            checkWhole(one);
            // A failed QVERIFY inside checkWhole returns from checkWhole only, so the row has to
            // stop here itself.
            if (QTest::currentTestFailed())
                return;
        }
    }
};

KORVATH_TEST_MAIN(SelfSizedTextTest)
#include "self_sized_text_test.moc"
