// The chips of a form's picker (the post editor's categories and hashtags, the short-news
// editor's hashtags) are the article's chips: the label keeps the article chip's padding from the
// chip's start and sits at the same height, clear of the chip's top and bottom, at 1x and at 3x;
// a chip that can be removed keeps its close button at its end, clear of the label.
#include "core/kit/card_button.h"
#include "core/kit/chip.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/theme.h"
#include "editorial/editorial_lookup.h"
#include "test_main.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

const QString label = u"تاروان"_s;

// What the chip shows, at the given scale.
QImage chipPicture(QWidget *chip, qreal scale)
{
    QImage picture(chip->size() * scale, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    chip->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return picture;
}

// Where the label's letters lie in the chip, in the chip's coordinates: the pixels well inside
// its rounded border and outside its close button that differ from its own fill, read beside
// the start edge where no letter is.
QRectF letters(const QImage &picture, const QRect &closeButton = {})
{
    const qreal scale = picture.devicePixelRatio();
    const QSizeF size = QSizeF(picture.size()) / scale;
    QPainterPath inside;
    inside.addRoundedRect(QRectF(QPointF(0, 0), size).adjusted(3, 3, -3, -3), 11, 11);
    const QRgb fill = picture.pixel(QPoint(qRound((size.width() - 4) * scale), picture.height() / 2));
    auto differs = [fill](QRgb pixel) {
        return qAbs(qRed(pixel) - qRed(fill)) + qAbs(qGreen(pixel) - qGreen(fill)) + qAbs(qBlue(pixel) - qBlue(fill))
            + qAbs(qAlpha(pixel) - qAlpha(fill)) > 96;
    };
    QRect box;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QPointF at = QPointF(x + 0.5, y + 0.5) / scale;
            if (inside.contains(at) && !QRectF(closeButton).contains(at) && differs(picture.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return QRectF(box.x() / scale, box.y() / scale, box.width() / scale, box.height() / scale);
}

} // namespace

class LookupChipTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }

    void labelSitsAsOnTheArticle_data()
    {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<qreal>("scale");
        for (const qreal scale : {1.0, 3.0}) {
            for (const char *picker : {"post editor's categories", "short-news editor's hashtags"}) {
                QTest::addRow("%s, removable, %gx", picker, scale) << QString::fromLatin1(picker) << true << scale;
                QTest::addRow("%s, read only, %gx", picker, scale) << QString::fromLatin1(picker) << false << scale;
            }
        }
    }

    void labelSitsAsOnTheArticle()
    {
        QFETCH(QString, picker);
        QFETCH(bool, editable);
        QFETCH(qreal, scale);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        IdSelection chosen({101});
        const QJsonArray rows{QJsonObject{{u"id"_s, 101}, {u"title"_s, label}}};
        EditorialLookup *lookup = picker.startsWith(u"post"_s)
            ? new EditorialLookup(nullptr, u"دسته‌بندی"_s, &chosen, editable, true, rows)
            : new EditorialHashtagLookup(nullptr, &chosen, editable, rows);
        column->addWidget(lookup);
        // The article's category chip, as the article makes it.
        auto *article = new Chip(label);
        article->setCheckable(false);
        column->addWidget(article, 0, Qt::AlignRight);
        window.resize(440, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, test::waitCapMs));
        auto *chip = lookup->findChild<QWidget *>(u"lookup-chip"_s);
        QVERIFY(chip);
        QCOMPARE(lookup->chipTexts(), QStringList{label});
        QCOMPARE(chip->height(), article->height());
        auto *remove = chip->findChild<IconButton *>();
        QCOMPARE(remove != nullptr, editable);

        const QRectF ours = letters(chipPicture(chip, scale), remove ? remove->geometry() : QRect());
        const QRectF theirs = letters(chipPicture(article, scale));
        QVERIFY(!theirs.isEmpty() && !ours.isEmpty());
        const auto where = [](const QRectF &box, const QWidget *on) {
            return u"label %1 from the start, %2 from the top, %3 from the bottom"_s.arg(on->width() - box.right())
                .arg(box.top())
                .arg(on->height() - box.bottom());
        };
        const QString both = where(ours, chip) + u"; the article's: "_s + where(theirs, article);
        // The article chip's padding at the start, at the same height.
        QVERIFY2(qAbs((chip->width() - ours.right()) - (article->width() - theirs.right())) <= 1, qPrintable(both));
        QVERIFY2(qAbs(ours.top() - theirs.top()) <= 1 && qAbs(ours.bottom() - theirs.bottom()) <= 1, qPrintable(both));
        QVERIFY2(chip->width() - ours.right() >= 14, qPrintable(both));

        // The close button at the chip's end, clear of the label; none while nothing may change.
        if (remove) {
            QCOMPARE(remove->accessibleName(), u"حذف "_s + label);
            QVERIFY(remove->geometry().right() < ours.left());
            QCOMPARE(remove->geometry().left(), chip->height() - remove->geometry().bottom() - 1);
            QCOMPARE(remove->geometry().center().y(), chip->rect().center().y());
        }
    }

    // A press on a chip opens the picker as a press on its card does; its close button takes the
    // item out instead, and is the only Tab stop the chip adds.
    void pressesGoWhereTheyDid()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        IdSelection chosen({101, 102});
        const QJsonArray rows{QJsonObject{{u"id"_s, 101}, {u"title"_s, label}}, QJsonObject{{u"id"_s, 102}, {u"title"_s, u"دربی"_s}}};
        auto *lookup = new EditorialHashtagLookup(nullptr, &chosen, true, rows);
        column->addWidget(lookup);
        window.resize(440, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, test::waitCapMs));
        auto *chip = lookup->findChild<QWidget *>(u"lookup-chip"_s);
        auto *remove = chip ? chip->findChild<IconButton *>() : nullptr;
        QVERIFY(chip && remove);
        QCOMPARE(chip->focusPolicy(), Qt::NoFocus);
        QSignalSpy cardPressed(lookup->card(), &QAbstractButton::clicked);
        QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(chip->width() - 20, chip->height() / 2));
        QCOMPARE(cardPressed.count(), 1);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(chosen.ids(), QList<qint64>{102});
        QCOMPARE(cardPressed.count(), 1);
        // The card's press opened the picker's sheet: taken down, its wait ends and nothing of
        // the picker is left waiting when the test ends.
        auto *sheet = window.findChild<QDialog *>();
        QVERIFY(sheet);
        sheet->reject();
        KORVATH_TRY_VERIFY(!window.findChild<QDialog *>());
    }
};

KORVATH_TEST_MAIN(LookupChipTest)
#include "lookup_chip_test.moc"
