#pragma once

#include "Quorvel/App/AppState.h"

#include "Quorvel/App/AppStateFixture.h"

#include <QBuffer>
#include <QImage>

namespace quorvel::test {

// A PNG of one colour, written by Qt's own encoder.
inline QByteArray pngOf(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace quorvel::test
