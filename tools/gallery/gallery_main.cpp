// korvath_gallery: every element of the kit in the light and the dark theme, for looking at
// them side by side. `--png DIR` writes each sample per theme as a PNG and exits.
#include "gallery_book.h"

#include "core/kit/app_fonts.h"
#include "core/state/motion.h"
#include "core/kit/segmented_button.h"
#include "core/kit/theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

namespace korvath::gallery {

namespace {

using namespace Qt::StringLiterals;

// A sample on the page background, with room around it.
class SampleFrame : public QWidget
{
public:
    explicit SampleFrame(const GallerySample &sample) : m_sample(sample.build())
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(m_sample);
        if (sample.size.height() == 0)
            layout->addStretch(1);
        setFixedWidth(sample.size.width());
        m_fits = sample.size.height() == 0;
        if (m_fits)
            fit();
        else
            setFixedHeight(sample.size.height());
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    // A sample that loads something changes its height when its content arrives.
    bool event(QEvent *event) override
    {
        const bool handled = QWidget::event(event);
        if (m_fits && event->type() == QEvent::LayoutRequest)
            fit();
        return handled;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), currentTheme().pageBackground);
    }

private:
    // Takes the height the sample asks for now.
    void fit()
    {
        QLayout *column = layout();
        int height = column->hasHeightForWidth() ? column->totalHeightForWidth(width()) : column->totalSizeHint().height();
        height = qMax(height, column->totalMinimumSize().height());
        if (height != this->height() || minimumHeight() != maximumHeight())
            setFixedHeight(height);
    }

    QWidget *m_sample;
    bool m_fits = false;
};

QString fileStem(const GallerySample &sample)
{
    QString stem = (sample.section + u'-' + sample.name).toLower();
    stem.replace(QRegularExpression(u"[^a-z0-9]+"_s), u"-"_s);
    stem.remove(QRegularExpression(u"^-+|-+$"_s));
    return stem;
}

int writePngs(const GalleryBook &book, const QString &directory)
{
    QDir().mkpath(directory);
    QTextStream out(stdout);
    int written = 0;
    for (const bool dark : {false, true}) {
        ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
        for (qsizetype i = 0; i < book.samples().size(); ++i) {
            const GallerySample &sample = book.samples().at(i);
            QString stem = fileStem(sample);
            if (stem.isEmpty())
                stem = u"sample-%1"_s.arg(i);
            SampleFrame frame(sample);
            frame.setAttribute(Qt::WA_DontShowOnScreen);
            frame.show();
            if (sample.settleMs > 0) {
                // Samples that load something are written once their load has ended.
                QEventLoop settle;
                QTimer::singleShot(sample.settleMs, &settle, &QEventLoop::quit);
                settle.exec();
            }
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
            const QString path = QDir(directory).filePath(stem + (dark ? u"-dark.png"_s : u"-light.png"_s));
            if (!frame.grab().save(path)) {
                QTextStream(stderr) << "cannot write " << path << '\n';
                return 1;
            }
            ++written;
        }
    }
    out << written << " samples written to " << directory << '\n';
    return 0;
}

// The interactive window: the list of samples on the start side, the sample beside it, and
// the theme switch above.
class GalleryWindow : public QWidget
{
public:
    explicit GalleryWindow(const GalleryBook &book) : m_book(book)
    {
        setWindowTitle(u"Korvath gallery"_s);
        resize(980, 720);
        auto *list = new QListWidget;
        list->setFixedWidth(260);
        for (const GallerySample &sample : book.samples())
            list->addItem(sample.section + u" / "_s + sample.name);

        auto *themes = new SegmentedButton;
        themes->addSegment(u"روشن"_s, u"round/light_mode"_s);
        themes->addSegment(u"تیره"_s, u"round/dark_mode"_s);
        themes->setSelectedIndex(ThemeController::instance().isDark() ? 1 : 0);
        connect(themes, &SegmentedButton::selectionChanged, this, [](int index) {
            ThemeController::instance().setMode(index == 1 ? ThemeMode::Dark : ThemeMode::Light);
        });

        m_scroll = new QScrollArea;
        m_scroll->setWidgetResizable(false);
        m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

        auto *side = new QVBoxLayout;
        side->addWidget(themes);
        side->addWidget(list, 1);
        auto *layout = new QHBoxLayout(this);
        layout->addLayout(side);
        layout->addWidget(m_scroll, 1);
        connect(list, &QListWidget::currentRowChanged, this, [this](int row) { showSample(row); });
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
        if (!book.samples().isEmpty())
            list->setCurrentRow(0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), currentTheme().pageBackground);
    }

private:
    void showSample(int row)
    {
        if (row < 0 || row >= m_book.samples().size())
            return;
        delete m_scroll->takeWidget();
        m_scroll->setWidget(new SampleFrame(m_book.samples().at(row)));
    }

    const GalleryBook &m_book;
    QScrollArea *m_scroll;
};

} // namespace

} // namespace korvath::gallery

int main(int argc, char *argv[])
{
    using namespace korvath;
    using namespace korvath::gallery;

    // Writing pictures needs no screen.
    bool writing = false;
    for (int i = 1; i < argc; ++i)
        writing = writing || qstrcmp(argv[i], "--png") == 0;
    if (writing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The elements of the Korvath kit in both themes."));
    parser.addHelpOption();
    const QCommandLineOption png(QStringLiteral("png"), QStringLiteral("Write every sample as PNG files into <dir>."),
                                 QStringLiteral("dir"));
    parser.addOption(png);
    parser.process(application);

    // As the application prepares itself.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    if (!registerAppFonts())
        QTextStream(stderr) << "the Vazir font is missing\n";
    ThemeController::instance().setMode(ThemeMode::Light);

    GalleryBook book;
    addKitSamples(book);
    addLoaderSamples(book);
    addAdminSamples(book);
    addEditorialSamples(book);
    addSportsSamples(book);
    addCorporateSamples(book);

    if (parser.isSet(png)) {
        // Still pictures: every animation at its end.
        Motion::instance().setReduced(true);
        return writePngs(book, parser.value(png));
    }
    GalleryWindow window(book);
    window.show();
    return application.exec();
}
