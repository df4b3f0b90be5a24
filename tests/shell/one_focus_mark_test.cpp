// The area controls that once drew a focus border of their own show one mark, the kit's ring:
// focused, the control paints itself exactly as unfocused, and the ring alone meets the
// focus-appearance rule, in either theme.
#include "admin_console/collapsible_section.h"
#include "channel_sync/sync_route_picker.h"
#include "core/kit/focus_mark.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/article_like_history.h"
#include "news/article_like_button.h"
#include "sports/club_schedule_row.h"
#include "sports/player_vote_option.h"
#include "sports/sports_controls.h"

#include "focus_contrast.h"
#include "shown_widgets.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonObject>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;

namespace {

// What the control paints itself, without the ring or anything else inside it.
QImage ownPaint(QWidget *control)
{
    QImage image(control->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    control->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

} // namespace

class OneFocusMarkTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QWidget> m_window;

    // The control of this kind, shown in a phone-sized window.
    QWidget *show(const QString &kind)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(460, 740);
        auto *column = new QVBoxLayout(m_window.get());
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(24);
        // Another stop for the focus to stand on meanwhile.
        column->addWidget(new TextButton(u"آغاز"_s));
        QWidget *control = nullptr;
        const auto place = [column](QWidget *widget) {
            column->addWidget(widget);
            return widget;
        };
        if (kind == u"article like") {
            auto *like = new ArticleLikeButton;
            like->setState(ArticleLikeState::Available, u"12"_s);
            like->setEnabled(true);
            control = place(like);
        } else if (kind == u"route choice") {
            auto *choice = new SyncRouteChoice;
            choice->setChoice(u"تلگرام به بله"_s, u"Bale"_s);
            control = place(choice);
        } else if (kind == u"sports disclosure") {
            control = place(new SportsDisclosure(u"جدول لیگ"_s, u"round/leaderboard"_s, false, {},
                                                 [] { return new QWidget; }))
                          ->findChild<QAbstractButton *>();
        } else if (kind == u"stage chip") {
            control = place(new SportsStagePicker({u"رفت"_s, u"برگشت"_s}, 0, {}))->findChildren<QAbstractButton *>().value(1);
        } else if (kind == u"sports action") {
            control = place(new SportsActionButton([] {}, u"round/share"_s, u"اشتراک"_s));
        } else if (kind == u"schedule row") {
            control = place(new ClubScheduleRow(QJsonObject{{u"homeTeamName"_s, u"میزبان"_s}, {u"awayTeamName"_s, u"مهمان"_s}}, [] {}));
        } else if (kind == u"vote option") {
            control = place(new PlayerVoteOption(u"بازیکن"_s, 7, 3, 10, false, [] {}));
        } else if (kind == u"collapsible section") {
            auto *section = new CollapsibleSection(new TextBlock(u"بخش"_s), {new TextBlock(u"متن"_s)}, false);
            place(section);
            control = section->header();
        }
        column->addStretch(1);
        m_window->show();
        return control;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        ThemeController::instance(); // installs the marks with the theme
    }

    void cleanup()
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ThemeController::instance().setMode(ThemeMode::Light);
    }

    void onlyTheRingMarksTheFocus_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            for (const char *kind : {"article like", "route choice", "sports disclosure", "stage chip", "sports action",
                                     "schedule row", "vote option", "collapsible section"})
                QTest::addRow("%s, %s", kind, dark ? "dark" : "light") << QString::fromLatin1(kind) << dark;
        }
    }

    void onlyTheRingMarksTheFocus()
    {
        QFETCH(QString, kind);
        QFETCH(bool, dark);
        ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
        QWidget *control = show(kind);
        QVERIFY(control);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get(), test::waitCapMs));
        KORVATH_TRY_VERIFY(control->isVisible());
        const auto tab = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); };
        if (!QApplication::focusWidget() || control->hasFocus())
            tab();
        QVERIFY(QApplication::focusWidget() && !control->hasFocus());
        test::settleLayouts();
        constexpr int margin = 4;
        const QImage plain = test::pictureAround(control, margin);
        const QImage ownPlain = ownPaint(control);

        for (int press = 0; press < 20 && !control->hasFocus(); ++press)
            tab();
        QVERIFY(control->hasFocus());
        KORVATH_TRY_COMPARE(FocusMarks::markedControl(), control);
        QCOMPARE(ownPaint(control), ownPlain);
        const test::MarkFigure figure = test::measureFocusMark(control, plain, test::pictureAround(control, margin), margin);
        QVERIFY2(figure.meetsRule(), qPrintable(figure.text()));
    }
};

KORVATH_TEST_MAIN(OneFocusMarkTest)
#include "one_focus_mark_test.moc"
