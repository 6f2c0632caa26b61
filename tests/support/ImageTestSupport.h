#pragma once

#include <QColor>
#include <QImage>

#include <cstdlib>

namespace ImageTest {

// Whether `image` holds a pixel whose red, green and blue differ from `colour`'s by `tolerance` in all (the
// strongest pixels of antialiased text reach its colour).
inline bool containsColour(const QImage& image, const QColor& colour, int tolerance = 12) {
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb pixel = pixels.pixel(x, y);
            if (std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green()) +
                    std::abs(qBlue(pixel) - colour.blue()) <=
                tolerance)
                return true;
        }
    return false;
}

} // namespace ImageTest
