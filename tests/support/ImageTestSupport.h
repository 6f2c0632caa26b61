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

// `fill` (with its alpha) painted over the opaque `under`.
inline QColor over(const QColor& fill, const QColor& under) {
    const float a = fill.alphaF();
    return QColor::fromRgbF(fill.redF() * a + under.redF() * (1 - a), fill.greenF() * a + under.greenF() * (1 - a),
                            fill.blueF() * a + under.blueF() * (1 - a));
}

// Whether red, green and blue of `a` and `b` each differ by `tolerance` at most.
inline bool near(const QColor& a, const QColor& b, int tolerance = 4) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace ImageTest
