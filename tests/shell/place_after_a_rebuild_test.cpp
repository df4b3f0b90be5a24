// Where the keyboard goes when a press makes anew the list or the form it stood in, in the shell
// as the client runs over the stand-in: another page of the news archive, the videos or the
// short news opens at its top with the focus on its first item, whichever button of the pager
// was pressed, by a key or by the pointer; a row's action that reads its console list again
// leaves the focus on the same row's control or, the row gone, on the control that now stands
// in its place; the password step a typed code opened starts at its first field, not at the app
// bar; the profile's check of a contact opens its code dialog in the code's field and, the
// contact verified, leaves the focus on what stands where its button stood. Each lands in view
// and clear of the bottom bar, marked where a key put it there.
#include "account/account_text_field.h"
#include "account/profile_page.h"
#include "account/registration_page.h"
#include "admin_console/admin_fact.h"
#include "admin_console/admin_routes.h"
#include "core/kit/card_button.h"
#include "core/kit/card_surface.h"
#include "core/kit/data_section.h"
#include "core/kit/focus_in_view.h"
#include "core/kit/focus_mark.h"
#include "core/kit/kit_dialog.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/news_pagination.h"
#include "core/kit/otp_code_field.h"
#include "core/kit/reading_order.h"
#include "core/state/motion.h"
#include "news/news_page.h"
#include "news/news_story_card.h"
#include "news/video_page.h"
#include "shell/portal_tab.h"
#include "vantra/vantra_archive_page.h"
#include "vantra/vantra_news_card.h"

#include "await_task.h"
#include "pressed_shell.h"
#include "sample_accounts.h"
#include "sample_api.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <functional>
#include <optional>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

// The shown buttons inside `root` that say `text`, in reading order.
QList<QAbstractButton *> shownButtonsSaying(QWidget *root, const QString &text)
{
    QList<QAbstractButton *> found;
    for (QWidget *widget : widgetsInReadingOrder(root->window())) {
        auto *button = qobject_cast<QAbstractButton *>(widget);
        if (button && button->isVisible() && root->isAncestorOf(button) && button->text() == text)
            found.append(button);
    }
    return found;
}

// The card of the row a button stands in.
CardSurface *cardOf(QWidget *button)
{
    for (QWidget *up = button; up; up = up->parentWidget()) {
        if (auto *card = qobject_cast<CardSurface *>(up))
            return card;
    }
    return nullptr;
}

void pressAs(QWidget *control, const QString &input)
{
    if (input == u"click"_s)
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    else
        PressedShell::press(control, input == u"Enter"_s ? Qt::Key_Return : Qt::Key_Space);
}

// A paged list of the client, as a reader reaches it.
struct PagedList
{
    QWidget *page = nullptr;
    // Asks for a page, counted from 1, as the program does.
    std::function<void(int)> goTo;
    // The first item of the page shown; null while none is.
    std::function<QWidget *()> firstItem;
};

// The page row the page shows now.
NewsPagination *shownPager(QWidget *page)
{
    for (NewsPagination *pager : page->findChildren<NewsPagination *>()) {
        if (pager->isVisible())
            return pager;
    }
    return nullptr;
}

// The list a widget scrolls in.
QScrollArea *listAround(QWidget *widget)
{
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(up))
            return area;
    }
    return nullptr;
}

// Three pages of short news: the demo's items told again under ids of their own, published.
void fillShortNewsArchive(devserver::DevVantra &vantra)
{
    const QJsonArray sample = vantra.items();
    if (sample.isEmpty() || sample.size() > 40)
        return;
    QJsonArray items;
    for (int i = 0; i < 45; ++i) {
        QJsonObject item = sample.at(i % sample.size()).toObject();
        item.insert(u"id"_s, 1000 + i);
        item.insert(u"status"_s, 2);
        items.append(item);
    }
    vantra.setItems(items);
}

// Whether the row's card says the comment's state is this.
bool cardSays(QWidget *card, const QString &state)
{
    for (const AdminFact *fact : card->findChildren<AdminFact *>()) {
        if (fact->label() == u"وضعیت"_s && fact->value() == state)
            return true;
    }
    return false;
}

} // namespace

class PlaceAfterARebuildTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        // Animations run on the fixture's clock, which stands still.
        Motion::instance().setReduced(true);
        m_shell.emplace();
    }
    void cleanupTestCase()
    {
        m_shell.reset();
        Motion::instance().setReduced(false);
    }
    void cleanup() { m_shell->close(); }

    void aPageOfAListOpensAtItsFirstItem_data();
    void aPageOfAListOpensAtItsFirstItem();
    void aCommentDecidedKeepsTheFocusOnItsCard_data();
    void aCommentDecidedKeepsTheFocusOnItsCard();
    void aSessionEndedHandsTheFocusToTheNextRow_data();
    void aSessionEndedHandsTheFocusToTheNextRow();
    void aStepOpenedStartsAtItsFirstField_data();
    void aStepOpenedStartsAtItsFirstField();
    void aContactCheckStartsAtItsCodeField_data();
    void aContactCheckStartsAtItsCodeField();

private:
    // A console page of the menu's route, once it has read its list.
    QWidget *openRoute(const QString &route)
    {
        PortalClient *client = m_shell->fixture().client.get();
        return m_shell->open([&](PortalShell *shell) {
            shell->contentNavigator()->push(adminPageMaker(route)(client, route), route);
            return true;
        });
    }

    // The list as a reader opens it, once it has shown its first page.
    std::optional<PagedList> openPagedList(const QString &list)
    {
        PortalClient *client = m_shell->fixture().client.get();
        if (list == u"news archive"_s) {
            auto *news = qobject_cast<NewsPage *>(m_shell->open([client](PortalShell *shell) {
                shell->contentNavigator()->push(new NewsPage(client, std::nullopt, true), u"/news"_s);
                return true;
            }));
            if (!news)
                return std::nullopt;
            return PagedList{news, [news](int page) { news->goToPage(page); }, [news]() -> QWidget * {
                if (news->isRefreshing())
                    return nullptr;
                for (QWidget *widget : widgetsInReadingOrder(news->window())) {
                    auto *card = qobject_cast<NewsStoryCard *>(widget);
                    if (card && card->isVisible() && news->content()->isAncestorOf(card))
                        return card->card();
                }
                return nullptr;
            }};
        }
        if (list == u"videos"_s) {
            QWidget *tab = m_shell->open([](PortalShell *shell) {
                shell->changeTab(PortalTab::Videos);
                return true;
            }, false);
            auto *videos = qobject_cast<VideoPage *>(tab);
            if (!videos && tab)
                videos = tab->findChild<VideoPage *>();
            if (!videos)
                return std::nullopt;
            return PagedList{videos, [videos](int page) { videos->moveTo(page); }, [videos]() -> QWidget * {
                return videos->catalog()->phase() == DataSection::Phase::Loaded ? videos->cards().value(0) : nullptr;
            }};
        }
        fillShortNewsArchive(m_shell->shortNews());
        auto *archive = qobject_cast<VantraArchivePage *>(m_shell->open([client](PortalShell *shell) {
            shell->contentNavigator()->push(new VantraArchivePage(client), u"/vantra-vesk"_s);
            return true;
        }));
        if (!archive)
            return std::nullopt;
        return PagedList{archive, [archive](int page) { archive->move(page - 1); }, [archive]() -> QWidget * {
            if (archive->state() != VantraArchivePage::State::Loaded)
                return nullptr;
            for (QWidget *widget : widgetsInReadingOrder(archive->window())) {
                auto *card = qobject_cast<VantraNewsCard *>(widget);
                if (card && card->isVisible() && archive->isAncestorOf(card))
                    return card;
            }
            return nullptr;
        }};
    }

    // Answers the question now shown from the keyboard, by its button that says `confirm`; the
    // window then comes back to the front as the desktop brings it once its question closed.
    bool confirmByKey(const QString &confirm, Qt::Key key)
    {
        KitDialog *dialog = nullptr;
        if (!waitUntil([&] { return (dialog = shownChild<KitDialog>(m_shell->window())) != nullptr; }))
            return false;
        const QList<QAbstractButton *> confirms = shownButtonsSaying(dialog, confirm);
        if (confirms.size() != 1)
            return false;
        QPointer<KitDialog> question(dialog);
        PressedShell::press(confirms.first(), key);
        if (!waitUntil([&] { return !question || !question->isVisible(); }))
            return false;
        m_shell->window()->activateWindow();
        return waitUntil([&] { return QApplication::activeWindow() == m_shell->window(); });
    }

    std::optional<PressedShell> m_shell;
};

void PlaceAfterARebuildTest::aPageOfAListOpensAtItsFirstItem_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<QString>("input");
    for (const char *list : {"news archive", "videos", "short news archive"}) {
        for (const char *input : {"Enter", "Space", "click"}) {
            QTest::addRow("%s, the next page, %s", list, input) << QString::fromLatin1(list) << u"next"_s << QString::fromLatin1(input);
            QTest::addRow("%s, the previous page, %s", list, input) << QString::fromLatin1(list) << u"previous"_s << QString::fromLatin1(input);
            QTest::addRow("%s, page 2, %s", list, input) << QString::fromLatin1(list) << u"2"_s << QString::fromLatin1(input);
        }
    }
}

// Every way to another page ends alike: the list from its top, the keyboard on the new page's
// first item, whether the pager's button stays (the next and previous ones) or becomes the
// current page (a number), and whether the list is kept (the news archive, the videos) or comes
// anew with each page (the short news).
void PlaceAfterARebuildTest::aPageOfAListOpensAtItsFirstItem()
{
    QFETCH(QString, list);
    QFETCH(QString, pressed);
    QFETCH(QString, input);
    const std::optional<PagedList> paged = openPagedList(list);
    QVERIFY2(paged, "the list never showed");
    QVERIFY(waitUntil([&] { return shownPager(paged->page) != nullptr; }));
    QVERIFY2(shownPager(paged->page)->totalPages() >= 3, "the list has too few pages");
    if (pressed == u"previous"_s) {
        paged->goTo(3);
        QVERIFY(waitUntil([&] { return m_shell->calm() && shownPager(paged->page) && shownPager(paged->page)->currentPage() == 3; }));
    }
    NewsPagination *pager = shownPager(paged->page);
    const int from = pager->currentPage();
    const int to = pressed == u"next"_s ? from + 1 : pressed == u"previous"_s ? from - 1 : 2;
    QAbstractButton *control = pressed == u"next"_s       ? pager->nextButton()
                               : pressed == u"previous"_s ? pager->previousButton()
                                                          : pager->pageButton(2);
    QVERIFY(control && control->isEnabled());
    bringIntoView(control);
    settleLayouts();
    QVERIFY2(listAround(pager)->verticalScrollBar()->value() > 0, "the pager stands at the list's top");
    pressAs(control, input);
    const QString fault = m_shell->landingFault([&]() -> QWidget * {
        NewsPagination *shown = shownPager(paged->page);
        return shown && shown->currentPage() == to ? paged->firstItem() : nullptr;
    }, input != u"click"_s);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // From its top: nothing of the list above the first item is scrolled away.
    QCOMPARE(listAround(shownPager(paged->page))->verticalScrollBar()->value(), 0);
}

void PlaceAfterARebuildTest::aCommentDecidedKeepsTheFocusOnItsCard_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("approved by Space") << int(Qt::Key_Space);
    QTest::newRow("approved by Enter") << int(Qt::Key_Return);
}

// The list is read again and every card made anew; the comment stays listed with its new state,
// and the focus on its own "تأیید", not on the first card's nor on the search at the top.
void PlaceAfterARebuildTest::aCommentDecidedKeepsTheFocusOnItsCard()
{
    QFETCH(int, key);
    QWidget *page = openRoute(u"/panel/content/comment"_s);
    QVERIFY(page);
    const auto approvals = [page] { return shownButtonsSaying(page, u"تأیید"_s); };
    QVERIFY2(waitUntil([&] { return approvals().size() >= 4; }), "too few comments to approve");
    // A waiting comment below the first, so that the first card's button is not where it lands
    // by chance.
    QAbstractButton *control = nullptr;
    int ordinal = 0;
    for (int at = 1; at < approvals().size() && !control; ++at) {
        CardSurface *card = cardOf(approvals().at(at));
        if (card && cardSays(card, u"در انتظار / پیش‌نویس"_s)) {
            control = approvals().at(at);
            ordinal = at;
        }
    }
    QVERIFY2(control, "no waiting comment below the first");
    QPointer<QWidget> card = cardOf(control);
    bringIntoView(control);
    settleLayouts();
    PressedShell::press(control, Qt::Key(key));
    const QString fault = m_shell->landingFault([&]() -> QWidget * {
        // The same card made anew, showing the comment approved.
        const QList<QAbstractButton *> shown = approvals();
        if (card || shown.size() <= ordinal)
            return nullptr;
        QAbstractButton *again = shown.at(ordinal);
        CardSurface *remade = cardOf(again);
        return remade && cardSays(remade, u"تأیید / انتشار"_s) ? again : nullptr;
    });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void PlaceAfterARebuildTest::aSessionEndedHandsTheFocusToTheNextRow_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("ended and confirmed by Enter") << int(Qt::Key_Return);
    QTest::newRow("ended and confirmed by Space") << int(Qt::Key_Space);
}

// The confirmation is the real dialog, answered from the keyboard. The row goes with the list
// read again: the focus goes to the "پایان نشست" now standing in its place, the next row's.
void PlaceAfterARebuildTest::aSessionEndedHandsTheFocusToTheNextRow()
{
    QFETCH(int, key);
    QWidget *page = openRoute(u"/panel/security/sessions"_s);
    QVERIFY(page);
    const auto ends = [page] { return shownButtonsSaying(page, u"پایان نشست"_s); };
    QVERIFY2(waitUntil([&] { return ends().size() >= 3; }), "too few sessions to end");
    const int count = int(ends().size());
    // A middle row: a row after it moves into its place.
    QAbstractButton *control = ends().at(1);
    bringIntoView(control);
    settleLayouts();
    PressedShell::press(control, Qt::Key(key));
    QVERIFY(confirmByKey(u"پایان دادن به نشست"_s, Qt::Key(key)));
    const QString fault = m_shell->landingFault([&]() -> QWidget * {
        const QList<QAbstractButton *> shown = ends();
        return shown.size() == count - 1 ? shown.at(1) : nullptr;
    });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void PlaceAfterARebuildTest::aStepOpenedStartsAtItsFirstField_data()
{
    QTest::addColumn<QString>("press");
    QTest::newRow("the code typed: the password step") << u"code"_s;
    QTest::newRow("the e-mail to change, by Enter: the contact step") << u"Enter"_s;
    QTest::newRow("the e-mail to change, by Space: the contact step") << u"Space"_s;
}

// The code typed into its field is checked as its last digit comes; the password step then
// opens with the focus in "رمز عبور", where the next keys go, rather than on the app bar's way
// back, whose Return would ask to throw the registration away. The way back to the contact
// starts at the contact field, not at what stands where the pressed button stood.
void PlaceAfterARebuildTest::aStepOpenedStartsAtItsFirstField()
{
    QFETCH(QString, press);
    PortalClient *client = m_shell->fixture().client.get();
    await(client->endLocalSession());
    auto *page = qobject_cast<RegistrationPage *>(m_shell->open([client](PortalShell *shell) {
        shell->contentNavigator()->push(new RegistrationPage(client), u"/register"_s);
        return true;
    }));
    QVERIFY(page);
    QVERIFY(waitUntil([page] { return !page->isLoading() && page->contactField(); }));
    page->contactField()->lineEdit()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(page->contactField()->lineEdit(), u"keeper@example.org"_s);
    PressedShell::press(page->primaryButton(), Qt::Key_Return);
    QVERIFY(waitUntil([page] { return page->step() == 1 && page->codeField() && page->codeField()->isEnabled(); }));
    QVERIFY(waitUntil([page] { return page->codeField()->input()->hasFocus(); }));
    if (press == u"code"_s) {
        QTest::keyClicks(page->codeField()->input(), u"246810"_s);
    } else {
        QList<QAbstractButton *> change = shownButtonsSaying(page, u"تغییر ایمیل"_s);
        QCOMPARE(change.size(), 1);
        PressedShell::press(change.first(), press == u"Enter"_s ? Qt::Key_Return : Qt::Key_Space);
    }
    const int step = press == u"code"_s ? 2 : 0;
    const QString fault = m_shell->landingFault([page, step]() -> QWidget * {
        if (page->step() != step)
            return nullptr;
        return step == 2 ? page->passwordField()->lineEdit() : page->contactField()->lineEdit();
    }, false);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    m_shell->fixture().signIn({1000});
}

void PlaceAfterARebuildTest::aContactCheckStartsAtItsCodeField_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<int>("key");
    QTest::newRow("the e-mail, by Enter") << u"تأیید ایمیل"_s << int(Qt::Key_Return);
    QTest::newRow("the e-mail, by Space") << u"تأیید ایمیل"_s << int(Qt::Key_Space);
    QTest::newRow("the mobile, by Enter") << u"تأیید موبایل"_s << int(Qt::Key_Return);
    QTest::newRow("the mobile, by Space") << u"تأیید موبایل"_s << int(Qt::Key_Space);
}

// The profile's check of a contact asks for the code in a dialog, which opens with the keyboard
// in its field. The code accepted, the contact is verified and its button goes: the focus the
// page held for it meanwhile goes to the control that now stands in its place, the one that
// followed it, not to the page where no key reaches a control.
void PlaceAfterARebuildTest::aContactCheckStartsAtItsCodeField()
{
    QFETCH(QString, check);
    QFETCH(int, key);
    // The stand-in's member, both contacts still to check, with its own profile, which the
    // stand-in checks; the vote for the best player this member has not cast stays away.
    const auto member = m_shell->asStandInMember({u"isEmailVerified"_s, u"isMobileVerified"_s});
    ProfilePage *page = m_shell->openProfile();
    QVERIFY(page);
    const QList<QAbstractButton *> checks = shownButtonsSaying(page, check);
    QCOMPARE(checks.size(), 1);
    QPointer<QAbstractButton> pressed = checks.first();
    QPointer<QWidget> after = nextInReadingOrder(pressed, true);
    QVERIFY(after && page->isAncestorOf(after));
    bringIntoView(pressed);
    settleLayouts();
    PressedShell::press(pressed, Qt::Key(key));

    KitDialog *dialog = nullptr;
    QVERIFY(waitUntil([&] { return (dialog = shownChild<KitDialog>(m_shell->window())) != nullptr; }));
    auto *code = dialog->findChild<QLineEdit *>();
    QVERIFY(code);
    QVERIFY2(waitUntil([code] { return code->hasFocus(); }),
             qPrintable(u"the dialog opened with the focus on "_s + PressSweep::named(QApplication::focusWidget())));
    QTest::keyClicks(code, u"246810"_s);
    const QList<QAbstractButton *> accept = shownButtonsSaying(dialog, u"تأیید کد"_s);
    QCOMPARE(accept.size(), 1);
    QPointer<KitDialog> question(dialog);
    PressedShell::press(accept.first(), Qt::Key(key));
    QVERIFY(waitUntil([&] { return !question || !question->isVisible(); }));
    m_shell->window()->activateWindow();
    QVERIFY(waitUntil([&] { return QApplication::activeWindow() == m_shell->window(); }));

    const QString fault = m_shell->landingFault([&]() -> QWidget * {
        return !page->isBusy() && page->errorText().isEmpty() && pressed && !pressed->isVisible() ? after.data() : nullptr;
    }, FocusMarks::takesMark(after));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

KORVATH_TEST_MAIN(PlaceAfterARebuildTest)
#include "place_after_a_rebuild_test.moc"
