#include "news/contact_page.h"
#include "news/entry_message_dialog.h"
#include "news/survey_page.h"
#include "test_main.h"
#include "test_paths.h"

#include "core/kit/app_fonts.h"
#include "core/kit/data_section.h"
#include "core/kit/network_artwork.h"
#include "core/kit/selection_option.h"
#include "core/kit/theme.h"
#include "news/entry_message_body.h"
#include "news/native_contact_form.h"
#include "news/survey_form.h"
#include "sample_api.h"

#include "portal_fixture.h"

#include <QDir>
#include <QJsonArray>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::test::PortalFixture;

namespace {

const QSize phone(460, 740);

// Set KORVATH_RENDER_DIR to keep the pictures for a look.
void keep(const QImage &picture, const QString &name)
{
    const QString folder = qEnvironmentVariable("KORVATH_RENDER_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QString theme = ThemeController::instance().isDark() ? u"dark"_s : u"light"_s;
    QVERIFY(picture.save(QDir(folder).filePath(name + u'-' + theme + u".png"_s)));
}

void settle()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

// Every visible widget inside the page keeps within its width (nothing runs off the side).
void fitsTheWidth(QWidget *page)
{
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(page) || qobject_cast<QScrollBar *>(widget))
            continue;
        const QRect area(widget->mapTo(page, QPoint(0, 0)), widget->size());
        QVERIFY2(area.left() >= 0 && area.right() < page->width(),
                 qPrintable(u"%1 spans %2..%3"_s.arg(QString::fromLatin1(widget->metaObject()->className()))
                                .arg(area.left())
                                .arg(area.right())));
    }
}

// The whole scrolling content of a page, as tall as it is, on the colour it is shown on.
QImage wholeContent(QWidget *page, const QColor &background)
{
    QWidget *content = page->findChild<QScrollArea *>()->widget();
    QImage picture(content->size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(background);
    QPainter painter(&picture);
    content->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

} // namespace

class ReaderRenderTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<devserver::SampleApi> m_samples;

private Q_SLOTS:
    void initTestCase()
    {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        QVERIFY(registerAppFonts());
    }

    void init()
    {
        m_fixture = std::make_unique<PortalFixture>();
        m_samples = std::make_unique<devserver::SampleApi>(QStringLiteral(KORVATH_SAMPLE_DIR));
        QString error;
        QVERIFY2(devserver::installReaderSamples(*m_samples, &error), qPrintable(error));
        m_samples->install(m_fixture->server);
    }

    void cleanup()
    {
        ThemeController::instance().setMode(ThemeMode::Light);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_fixture.reset();
        m_samples.reset();
    }

    void pages_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void pages()
    {
        QFETCH(bool, dark);
        ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);

        ContactPage contact(m_fixture->client.get());
        contact.resize(phone);
        contact.show();
        KORVATH_TRY_VERIFY(contact.form());
        QCOMPARE(contact.form()->fields().size(), 7);
        settle();
        fitsTheWidth(&contact);
        keep(contact.grab().toImage(), u"contact-page"_s);
        keep(wholeContent(&contact, currentTheme().pageBackground), u"contact-page-whole"_s);

        const QJsonArray surveys = m_samples->readSample(u"reader/surveys.json"_s)->array();
        SurveyPage survey(m_fixture->client.get(), surveys.first().toObject());
        survey.resize(phone);
        survey.show();
        KORVATH_TRY_VERIFY(survey.form());
        // Something chosen, so the notes and the ranking show too.
        survey.form()->optionTiles(312).last()->setFocus();
        QTest::keyClick(survey.form()->optionTiles(312).last(), Qt::Key_Space);
        QTest::keyClick(survey.form()->optionTiles(313).at(1), Qt::Key_Space);
        QTest::keyClick(survey.form()->optionTiles(313).at(0), Qt::Key_Space);
        QCOMPARE(survey.form()->rankingRows(313).size(), 2);
        settle();
        fitsTheWidth(&survey);
        keep(survey.grab().toImage(), u"survey-page"_s);
        keep(wholeContent(&survey, currentTheme().pageBackground), u"survey-page-whole"_s);
    }

    void announcementDialog_data() { pages_data(); }

    void announcementDialog()
    {
        QFETCH(bool, dark);
        ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
        QWidget window;
        window.resize(phone);
        window.show();
        // Shown on every run, so the box is offered too.
        QJsonObject record = m_samples->readSample(u"reader/entry_announcements.json"_s)->array().first().toObject();
        record.insert(u"showOnce"_s, false);
        EntryMessageDialog dialog(m_fixture->client.get(), record, false, {}, {}, &window);
        dialog.open();
        QCOMPARE(dialog.width(), phone.width() - 2 * EntryMessageDialog::edgeMargin);
        QVERIFY(dialog.height() <= int(phone.height() * 0.85));
        const QList<NetworkArtwork *> pictures = dialog.findChildren<NetworkArtwork *>();
        QCOMPARE(pictures.size(), 1);
        KORVATH_TRY_COMPARE(pictures.first()->state(), NetworkArtwork::State::Loaded);
        QCOMPARE(dialog.body()->paragraphs().size(), 6);
        QCOMPARE(dialog.body()->paragraphs().last()->linkAddresses(), QStringList{u"https://www.korvath.example/about"_s});
        settle();
        fitsTheWidth(&dialog);
        keep(dialog.grab().toImage(), u"announcement-dialog"_s);
        keep(wholeContent(&dialog, currentTheme().colors.surfaceContainerHigh), u"announcement-dialog-whole"_s);

        // As the reader sees it: the dialog over its window.
        QImage screen = window.grab().toImage();
        {
            QPainter painter(&screen);
            painter.fillRect(screen.rect(), QColor(0, 0, 0, 110));
            painter.drawImage(QPoint((phone.width() - dialog.width()) / 2, (phone.height() - dialog.height()) / 2),
                              dialog.grab().toImage());
        }
        keep(screen, u"announcement-screen"_s);
    }
};

KORVATH_TEST_MAIN(ReaderRenderTest)
#include "reader_render_test.moc"
