/*
 * Feeds awkward server texts to the kit's widgets and checks that they keep or shorten them as
 * expected and can still be painted. One data row stands for one text; for it the widgets are
 * built afresh, most are asked for the text they hold, and render then paints each at two widths
 * in both themes and deletes it. Checks on a widget therefore have to come before its render call.
 * The length bound is tested on its own through boundedDisplayText, the same function the error
 * card and the banner are compared against.
 */
#include "core/kit/account_boundary.h"
#include "core/kit/biometric_entry.h"
#include "core/kit/branded_loading.h"
#include "core/kit/busy_button_label.h"
#include "core/kit/data_section.h"
#include "core/text/display_text.h"
#include "core/kit/error_feedback.h"
#include "core/kit/loading_label.h"
#include "core/kit/network_artwork.h"
#include "core/kit/otp_code_field.h"
#include "core/net/portal_failure.h"
#include "core/kit/request_state.h"
#include "core/kit/selection_option.h"
#include "core/kit/solar_date_field.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/transient_session_banner.h"
#include "test_main.h"

#include <QLineEdit>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;

namespace {

// Texts a server could send: markup, direction marks, control characters, huge runs.
QStringList hostileTexts()
{
    // The NUL is joined as a QChar between the direction marks and the other control characters.
    // The long runs have few or no places to break a line, and the last row covers no text at all.
    return {
        u"<b>پررنگ</b><img src=\"https://evil.example/x.png\"><a href=\"x\">پیوند</a>"_s,
        u"\u202Eمتن وارونه\u202C \u200F\u200E\u061C"_s + QChar(0) + u"\t\r\n\u0007"_s,
        QString(20000, u'م') + u"…"_s,
        QString(5000, u'W') + u" "_s + QString(5000, u'.'),
        u"😀👍🏽\U0001F1EE\U0001F1F7 &amp; &lt;script&gt;"_s,
        QString(),
    };
}

// Takes the text by value so the coroutine frame owns it. It awaits nothing, so the task is
// already finished when the loader returns it.
QCoro::Task<QString> readyText(QString text)
{
    co_return text;
}

} // namespace

class LoaderWidgetsRenderTest : public QObject
{
    Q_OBJECT

private:
    // Lays the widget out at a phone-like and a narrow width and paints it, in both themes.
    static void render(QWidget *widget)
    {
        // Takes over the widget and deletes it on return, a failed check included, so callers must
        // not use the pointer afterwards.
        std::unique_ptr<QWidget> owner(widget);
        for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
            ThemeController::instance().setMode(mode);
            for (const int width : {400, 90}) {
                // A widget without height-for-width gets 300 pixels; the others get the height
                // they ask for, but at least 60, so an answer of 24 or -1 still leaves something
                // to paint.
                widget->resize(width, qMax(60, widget->hasHeightForWidth() ? widget->heightForWidth(width) : 300));
                widget->show();
                QCoreApplication::processEvents();
                const QImage picture = widget->grab().toImage();
                QVERIFY(!picture.isNull());
            }
        }
        // The theme controller is shared by the whole process, so the next widget starts from the
        // light theme again.
        ThemeController::instance().setMode(ThemeMode::Light);
    }

private Q_SLOTS:
    void cleanup()
    {
        // Runs after each data row and frees what was left to deleteLater, so it does not pile up
        // across rows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void hostileTextsStayPlain_data()
    {
        QTest::addColumn<QString>("text");
        int i = 0;
        for (const QString &text : hostileTexts())
            QTest::addRow("text %d", i++) << text;
    }

    void hostileTextsStayPlain()
    {
        QFETCH(QString, text);

        auto *failure = RequestState::failed(std::make_exception_ptr(PortalFailure(text)), [] {});
        QCOMPARE(failure->message(), text);
        // The request view keeps the whole text while its card holds the bounded one: for the row
        // of 20001 characters that is 1000 and an ellipsis.
        QCOMPARE(failure->findChild<ErrorFeedback *>()->message(), boundedDisplayText(text));
        render(failure);

        auto *section = new DataSection(DataSection::Options<QString>{
            .loader = [text] { return readyText(text); },
            .builder =
                [](const QString &data) {
                    auto *block = new TextBlock(data);
                    return block;
                },
        });
        // Read before events are processed, so this holds only because readyText finishes without
        // suspending.
        QCOMPARE(section->phase(), DataSection::Phase::Loaded);
        QCOMPARE(static_cast<TextBlock *>(section->current())->text(), text);
        render(section);

        auto *view = new BrandedLoadingView(text);
        // Shown as written, markup and all, only without a trailing ellipsis.
        QCOMPARE(view->labelBlock()->text(), loadingLabel(text));
        render(view);

        render(new BusyButtonLabel(text));

        auto *banner = new TransientSessionBanner(text, {});
        QCOMPARE(banner->messageBlock()->text(), boundedDisplayText(text));
        render(banner);

        auto *option = new SelectionOption(text, true, [](bool) {}, {.description = text, .maxLines = 2});
        QCOMPARE(option->titleBlock()->text(), text);
        render(option);

        auto *field = new SolarDateField(text, {.required = true});
        field->setText(text);
        // Validated before painting, so the picture shows the field in the state that validation
        // leaves, also for the empty text of a required field.
        field->validate();
        render(field);

        auto *otp = new OtpCodeField(8, [](const QString &) {});
        // The Persian digits give the input some digits in each row, even where the text has none.
        otp->input()->setText(text + u"۱۲۳"_s);
        render(otp);

        auto *artwork = new NetworkArtwork(text, {.height = 40, .semanticLabel = text, .width = 40});
        render(artwork);

        render(new BiometricEntry(true, {}));
    }

    void cutsHugeTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short") << u"پیام"_s << u"پیام"_s;
        QTest::newRow("exactly the limit") << QString(1000, u'ب') << QString(1000, u'ب');
        QTest::newRow("one more") << QString(1001, u'ب') << QString(QString(1000, u'ب') + u"…"_s);
        // The cut never splits a surrogate pair.
        QTest::newRow("pair at the cut") << QString(QString(999, u'a') + u"😀😀"_s) << QString(QString(999, u'a') + u"…"_s);
    }

    void cutsHugeTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // Lengths are in UTF-16 units. In the last row, 999 letters and two emoji make 1003, and
        // unit 1000 is the first half of an emoji, so the cut falls back to 999.
        QCOMPARE(korvath::boundedDisplayText(text), shown);
    }

    void hugeOtpLengthAndTinyWidths()
    {
        // Sixty-four places in 90 pixels leave under two pixels for each.
        render(new OtpCodeField(64, [](const QString &) {}));
        render(new OtpCodeField(1, [](const QString &) {}));
        auto *boundary = new AccountBoundary(nullptr, [] { return new QWidget; }, true);
        QCOMPARE(boundary->state(), AccountBoundary::State::SignInNeeded);
        render(boundary);
    }
};

KORVATH_TEST_MAIN(LoaderWidgetsRenderTest)
#include "loader_widgets_render_test.moc"
