// Times an asset file's photos from the reply in hand to every picture ready to show: a
// photos reply near the 6 MiB limit (eight JPEG data URLs of about 512 KiB each, 3,000 pixels
// wide), read as the page reads it (the reply's list on the UI thread, then each photo's
// Base64 and pixels on the photo decoder's pool, one after another within the reply's budget, to the
// box it is drawn in), against the same decoding done on the UI thread one photo after another. The two sides take turns; each run checks that
// both produced the same pictures. Reported per side: the median and worst time to the last
// picture, and the longest stretch the UI thread was busy without handling a 1 ms tick (what
// a frame would have waited for).
//   bench_corporate_photos [--runs N]

#include "admin_console/reply_values.h"
#include "corporate/members/asset_photo_bytes.h"
#include "noisy_jpeg.h"
#include "tick_watch.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFuture>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QTextStream>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <memory>
#include <vector>

using namespace korvath;
using namespace Qt::StringLiterals;
using korvath::bench::TickWatch;

namespace {

// The reply's data as the client receives it: the JSON text of the photo list.
QByteArray photoReply()
{
    QJsonArray photos;
    for (int index = 0; index < 8; ++index) {
        const QByteArray jpeg = bench::noisyJpegNear(QSize(3000, 2000), 524288, index);
        photos.append(QJsonObject{{u"id"_s, u"photo-%1"_s.arg(index)},
                                  {u"version"_s, u"v1"_s},
                                  {u"dataUrl"_s, QString(u"data:image/jpeg;base64,"_s + QString::fromLatin1(jpeg.toBase64()))}});
    }
    return QJsonDocument(photos).toJson(QJsonDocument::Compact);
}

struct Outcome
{
    double ms = 0;
    double longestStall = 0;
    QList<QImage> images;
};

// The page's way: the list on the UI thread, every photo on the decoder's pool, results handed back.
Outcome offThread(const QByteArray &reply, TickWatch &watch)
{
    Outcome outcome;
    watch.start();
    QElapsedTimer timer;
    timer.start();
    QList<QJsonObject> rows;
    QFuture<QImage> decoding;
    auto budget = std::make_shared<PhotoBudget>();
    const PhotoBox box = assetPhotoBox(1);
    QTimer::singleShot(0, [&] { rows = replyRows(QJsonDocument::fromJson(reply).array()); });
    // The UI thread keeps handling events; each photo starts on the pool when the one before
    // it is in, as the page has it.
    while (outcome.images.size() < 8) {
        if (decoding.isValid() && decoding.isFinished()) {
            outcome.images.append(decoding.result());
            decoding = QFuture<QImage>();
        }
        if (!decoding.isValid() && outcome.images.size() < rows.size()) {
            const QJsonValue dataUrl = rows.at(outcome.images.size()).value(u"dataUrl"_s);
            decoding = QtConcurrent::run(photoDecoderPool(), [dataUrl, box, budget] { return decodeAssetPhoto(dataUrl, box, budget.get()); });
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    outcome.ms = timer.nsecsElapsed() / 1e6;
    outcome.longestStall = watch.stop();
    return outcome;
}

// The same decoding, one photo after another, on the UI thread.
Outcome onThread(const QByteArray &reply, TickWatch &watch)
{
    Outcome outcome;
    watch.start();
    QElapsedTimer timer;
    timer.start();
    bool done = false;
    QTimer::singleShot(0, [&] {
        const QList<QJsonObject> rows = replyRows(QJsonDocument::fromJson(reply).array());
        PhotoBudget budget;
        for (const QJsonObject &row : rows)
            outcome.images.append(decodeAssetPhoto(row.value(u"dataUrl"_s), assetPhotoBox(1), &budget));
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    outcome.ms = timer.nsecsElapsed() / 1e6;
    outcome.longestStall = watch.stop();
    return outcome;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({u"runs"_s, u"Runs of each side."_s, u"N"_s, u"7"_s});
    parser.addHelpOption();
    parser.process(app);
    const int runs = std::max(1, parser.value(u"runs"_s).toInt());
    QTextStream out(stdout);

    // Made before any timing: only what the user waits for is timed.
    const QByteArray reply = photoReply();
    const QJsonArray photos = QJsonDocument::fromJson(reply).array();
    out << "reply: " << reply.size() << " bytes, " << photos.size() << " photos of ";
    for (const QJsonValue &photo : photos)
        out << assetPhotoBytes(photo.toObject().value(u"dataUrl"_s)).value_or(QByteArray()).size() << ' ';
    out << "bytes\n";

    TickWatch watch;
    std::vector<double> offMs, offStall, onMs, onStall;
    for (int run = 0; run < runs; ++run) {
        // The sides take turns, the first one alternating.
        const bool offFirst = run % 2 == 0;
        Outcome first = offFirst ? offThread(reply, watch) : onThread(reply, watch);
        Outcome second = offFirst ? onThread(reply, watch) : offThread(reply, watch);
        const Outcome &off = offFirst ? first : second;
        const Outcome &on = offFirst ? second : first;
        if (off.images.size() != 8 || off.images != on.images || std::any_of(off.images.cbegin(), off.images.cend(), [](const QImage &i) { return i.isNull() || i.size() != QSize(255, 170); })) {
            out << "the two sides decoded different pictures\n";
            return 1;
        }
        offMs.push_back(off.ms);
        offStall.push_back(off.longestStall);
        onMs.push_back(on.ms);
        onStall.push_back(on.longestStall);
    }
    out << "off the UI thread (the page): median " << median(offMs) << " ms, worst " << *std::max_element(offMs.begin(), offMs.end())
        << " ms; longest UI stall median " << median(offStall) << " ms, worst " << *std::max_element(offStall.begin(), offStall.end()) << " ms\n";
    out << "on the UI thread:             median " << median(onMs) << " ms, worst " << *std::max_element(onMs.begin(), onMs.end())
        << " ms; longest UI stall median " << median(onStall) << " ms, worst " << *std::max_element(onStall.begin(), onStall.end()) << " ms\n";
    return 0;
}
