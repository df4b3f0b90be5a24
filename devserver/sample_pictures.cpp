#include "sample_pictures.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace korvath::devserver {

QByteArray samplePicture(const QString &path, int width)
{
    width = qBound(16, width > 0 ? width : 960, 1920);
    const int height = width * 9 / 16;
    const QByteArray seed = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256);
    auto byte = [&seed](int i) { return int(quint8(seed.at(i % seed.size()))); };

    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor top = QColor::fromHsv(byte(0) * 360 / 256, 140 + byte(1) % 80, 90 + byte(2) % 80);
    const QColor bottom = QColor::fromHsv((byte(0) * 360 / 256 + 40) % 360, 160, 40 + byte(3) % 40);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, top);
    sky.setColorAt(1, bottom);
    painter.fillRect(image.rect(), sky);

    // A pitch in perspective with its lines, and a ball.
    QPainterPath pitch;
    pitch.moveTo(width * 0.1, height);
    pitch.lineTo(width * 0.3, height * 0.55);
    pitch.lineTo(width * 0.7, height * 0.55);
    pitch.lineTo(width * 0.9, height);
    pitch.closeSubpath();
    painter.fillPath(pitch, QColor(38, 120 + byte(4) % 40, 60));
    painter.setPen(QPen(QColor(255, 255, 255, 170), qMax(1.0, width / 320.0)));
    painter.drawPath(pitch);
    painter.drawLine(QPointF(width * 0.2, height * 0.775), QPointF(width * 0.8, height * 0.775));
    const double ballX = width * (0.25 + byte(5) / 512.0);
    const double radius = width / 30.0;
    painter.setBrush(Qt::white);
    painter.setPen(QPen(Qt::black, qMax(1.0, width / 480.0)));
    painter.drawEllipse(QPointF(ballX, height * 0.8), radius, radius);
    painter.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 82);
    return bytes;
}

QByteArray sampleCrest(const QString &path, int size)
{
    size = qBound(16, size > 0 ? size : 128, 512);
    const QByteArray seed = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256);
    auto byte = [&seed](int i) { return int(quint8(seed.at(i % seed.size()))); };
    const QColor first = QColor::fromHsv(byte(0) * 360 / 256, 170 + byte(1) % 70, 120 + byte(2) % 90);
    const QColor second = QColor::fromHsv((byte(0) * 360 / 256 + 150) % 360, 60 + byte(3) % 80, 230);

    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 100.0, size / 100.0);
    QPainterPath shield;
    shield.moveTo(50, 4);
    shield.lineTo(90, 16);
    shield.lineTo(90, 46);
    shield.cubicTo(90, 72, 72, 89, 50, 97);
    shield.cubicTo(28, 89, 10, 72, 10, 46);
    shield.lineTo(10, 16);
    shield.closeSubpath();
    painter.fillPath(shield, first);
    painter.save();
    painter.setClipPath(shield);
    // A band, straight or slanted, and a ring.
    painter.translate(50, 50);
    painter.rotate(byte(4) % 2 ? -35 : 0);
    painter.fillRect(QRectF(-60, -9, 120, 18), second);
    painter.restore();
    painter.setPen(QPen(second, 4));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(50, 48), 16, 16);
    painter.setPen(QPen(first.darker(140), 3));
    painter.drawPath(shield);
    painter.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

namespace {

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

QByteArray pngChunk(const char *tag, const QByteArray &data)
{
    const QByteArray typed = QByteArray(tag, 4) + data;
    // CRC-32 of the chunk's type and data, as PNG computes it.
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : typed) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return bigEndian(quint32(data.size())) + typed + bigEndian(~crc);
}

} // namespace

QByteArray sampleFlatPng(QSize size, int depth, int colour, bool interlaced, bool transparency)
{
    const int channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    const auto rowBytes = [&](qint64 width) { return 1 + (width * channels * depth + 7) / 8; };
    qint64 raw = 0;
    if (!interlaced) {
        raw = rowBytes(size.width()) * size.height();
    } else {
        // Adam7: each pass's columns and rows from its start and step.
        const int starts[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
        const int steps[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
        for (int pass = 0; pass < 7; ++pass) {
            const qint64 columns = (size.width() - starts[pass][0] + steps[pass][0] - 1) / steps[pass][0];
            const qint64 rows = (size.height() - starts[pass][1] + steps[pass][1] - 1) / steps[pass][1];
            if (columns > 0 && rows > 0)
                raw += rowBytes(columns) * rows;
        }
    }
    // A zlib stream: qCompress's own, less the length it puts before it.
    const QByteArray data = qCompress(QByteArray(raw, '\0')).mid(4);
    QByteArray header = bigEndian(quint32(size.width())) + bigEndian(quint32(size.height()));
    header += char(depth);
    header += char(colour);
    header += QByteArray(2, '\0');
    header += char(interlaced ? 1 : 0);
    QByteArray bytes("\x89PNG\r\n\x1A\n", 8);
    bytes += pngChunk("IHDR", header);
    if (colour == 3)
        bytes += pngChunk("PLTE", QByteArray("\x16\x81\x4a\xff\xff\xff", 6));
    if (transparency)
        bytes += pngChunk("tRNS", colour == 3 ? QByteArray(1, '\x80') : QByteArray(colour == 2 ? 6 : 2, '\x01'));
    bytes += pngChunk("IDAT", data);
    bytes += pngChunk("IEND", QByteArray());
    return bytes;
}

QByteArray sampleFlatJpeg(QSize size, int components, bool progressive, int scanBytes, int lumaSampling,
                          bool interleaved)
{
    QByteArray bytes;
    const auto put16 = [&bytes](int value) {
        bytes.append(char(value >> 8));
        bytes.append(char(value & 0xFF));
    };
    bytes.append("\xFF\xD8", 2);
    // One quantisation table of ones.
    bytes.append("\xFF\xDB", 2);
    put16(67);
    bytes.append('\0');
    bytes.append(QByteArray(64, '\x01'));
    // The frame.
    bytes.append(progressive ? "\xFF\xC2" : "\xFF\xC0", 2);
    put16(8 + 3 * components);
    bytes.append('\x08');
    put16(size.height());
    put16(size.width());
    bytes.append(char(components));
    for (int c = 0; c < components; ++c) {
        bytes.append(char(c + 1));
        bytes.append(char(c == 0 ? lumaSampling * 0x11 : 0x11));
        bytes.append('\0');
    }
    // Huffman tables of a single one-bit code each: a DC difference of 0 and, for a sequential
    // scan, the end of a block.
    const auto table = [&bytes, &put16](char classAndId) {
        bytes.append("\xFF\xC4", 2);
        put16(20);
        bytes.append(classAndId);
        bytes.append('\x01');
        bytes.append(QByteArray(15, '\0'));
        bytes.append('\0');
    };
    table('\x00');
    if (!progressive)
        table('\x10');
    // One scan: the DC scan of a progressive file, or the whole of a sequential one; zero bits
    // are flat blocks.
    const int inScan = interleaved ? components : 1;
    bytes.append("\xFF\xDA", 2);
    put16(6 + 2 * inScan);
    bytes.append(char(inScan));
    for (int c = 0; c < inScan; ++c) {
        bytes.append(char(c + 1));
        bytes.append('\0');
    }
    bytes.append('\0');
    bytes.append(progressive ? '\0' : '\x3F');
    bytes.append('\0');
    if (scanBytes < 0) {
        // One bit a block (two in a sequential scan, the block's end too); an interleaved scan
        // codes whole units of every component's blocks.
        const auto blocks = [](qint64 pixels, int sampling) { return (pixels + 8 * sampling - 1) / (8 * sampling); };
        qint64 count = 0;
        if (inScan > 1)
            count = blocks(size.width(), lumaSampling) * blocks(size.height(), lumaSampling)
                * (lumaSampling * lumaSampling + components - 1);
        else
            count = blocks(size.width(), 1) * blocks(size.height(), 1);
        const qint64 bits = count * (progressive ? 1 : 2);
        scanBytes = int((bits + 7) / 8);
    }
    bytes.append(QByteArray(scanBytes, '\0'));
    bytes.append("\xFF\xD9", 2);
    return bytes;
}

} // namespace korvath::devserver
