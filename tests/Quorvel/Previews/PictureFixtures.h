#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QtEndian>

// Picture files written byte by byte where Qt has no writer for what a test needs: a JPEG
// carrying an EXIF orientation, a TIFF of several pages, an animated GIF padded to a size.
namespace quorvel::test {

// A JPEG by Qt's encoder with an EXIF block whose orientation tag holds `orientation`.
inline QByteArray jpegWithOrientation(const QImage &stored, quint16 orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    stored.save(&buffer, "JPEG", 95);
    // Big-endian TIFF header, one entry (0x0112, SHORT, 1, value), no further directory.
    QByteArray exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 24);
    exif.append(char(orientation >> 8)).append(char(orientation & 0xff)).append(QByteArray(2, '\0'));
    exif.append(QByteArray(4, '\0'));
    QByteArray segment("\xff\xe1", 2);
    segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xff)).append(exif);
    // After the JFIF segment that Qt writes first.
    const int afterApp0 = 4 + ((quint8(jpeg[4]) << 8) | quint8(jpeg[5]));
    jpeg.insert(afterApp0, segment);
    return jpeg;
}

// A little-endian TIFF whose pages are grey (8 bits, uncompressed) of the given sizes, page
// i filled with the grey level `levels[i]`.
inline QByteArray tiffPages(const QList<QSize> &sizes, const QList<int> &levels)
{
    QByteArray tiff("II\x2a\0\0\0\0\0", 8);
    qsizetype nextPointer = 4; // where the offset of the next directory goes
    const auto put32 = [&tiff](qsizetype at, quint32 value) { qToLittleEndian(value, tiff.data() + at); };
    for (qsizetype page = 0; page < sizes.size(); ++page) {
        const QSize size = sizes[page];
        const quint32 pixels = quint32(tiff.size());
        tiff.append(QByteArray(size.width() * size.height(), char(levels[page])));
        if (tiff.size() % 2)
            tiff.append('\0');
        put32(nextPointer, quint32(tiff.size()));
        const quint32 entries[][3] = {
            {256, 4, quint32(size.width())},
            {257, 4, quint32(size.height())},
            {258, 3, 8},
            {259, 3, 1},
            {262, 3, 1},
            {273, 4, pixels},
            {277, 3, 1},
            {278, 4, quint32(size.height())},
            {279, 4, quint32(size.width() * size.height())},
        };
        QByteArray directory(2 + 12 * std::size(entries) + 4, '\0');
        qToLittleEndian(quint16(std::size(entries)), directory.data());
        for (size_t i = 0; i < std::size(entries); ++i) {
            char *entry = directory.data() + 2 + 12 * i;
            qToLittleEndian(quint16(entries[i][0]), entry);
            qToLittleEndian(quint16(entries[i][1]), entry + 2);
            qToLittleEndian(quint32(1), entry + 4);
            if (entries[i][1] == 3)
                qToLittleEndian(quint16(entries[i][2]), entry + 8);
            else
                qToLittleEndian(entries[i][2], entry + 8);
        }
        nextPointer = tiff.size() + directory.size() - 4;
        tiff.append(directory);
    }
    return tiff;
}

// A GIF of `frames` frames of `size`, alternating red and blue, with a comment block after
// them that brings the file to at least `paddedTo` bytes.
inline QByteArray gifFrames(QSize size, int frames, qsizetype paddedTo = 0)
{
    QByteArray gif("GIF89a", 6);
    const auto put16 = [&gif](int value) { gif.append(char(value & 0xff)).append(char(value >> 8)); };
    put16(size.width());
    put16(size.height());
    gif.append(char(0x80)).append('\0').append('\0'); // a global table of two colours
    gif.append(QByteArray("\xff\0\0\0\0\xff", 6));
    for (int frame = 0; frame < frames; ++frame) {
        gif.append(QByteArray("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8)); // 0.1 s a frame
        gif.append('\x2c');
        put16(0);
        put16(0);
        put16(size.width());
        put16(size.height());
        gif.append('\0');
        gif.append('\x02'); // the smallest code size: codes of 3 bits while cleared each pixel
        QByteArray codes;
        quint32 bits = 0;
        int count = 0;
        const auto code = [&](quint32 value) {
            bits |= value << count;
            count += 3;
            while (count >= 8) {
                codes.append(char(bits & 0xff));
                bits >>= 8;
                count -= 8;
            }
        };
        for (int pixel = 0; pixel < size.width() * size.height(); ++pixel) {
            code(4);
            code(quint32(frame % 2));
        }
        code(5);
        if (count > 0)
            codes.append(char(bits & 0xff));
        for (qsizetype at = 0; at < codes.size(); at += 255) {
            const QByteArray block = codes.mid(at, 255);
            gif.append(char(block.size())).append(block);
        }
        gif.append('\0');
    }
    if (gif.size() + 1 < paddedTo) {
        gif.append("\x21\xfe");
        const QByteArray block = QByteArray(1, char(255)) + QByteArray(255, 'x');
        while (gif.size() + 2 < paddedTo)
            gif.append(block);
        gif.append('\0');
    }
    gif.append('\x3b');
    return gif;
}

} // namespace quorvel::test
