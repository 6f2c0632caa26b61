#include "ui/style/SymbolIcons.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <vector>

namespace SymbolIcons {

namespace {

// The glyph's share of the square when it sits on a disc.
constexpr qreal discGlyphScale = 0.58;

QString findIconFile(const QString& iconName) {
    const QString fileName = iconName + QStringLiteral(".svg");
    const QStringList themes = QStandardPaths::locateAll(
        QStandardPaths::GenericDataLocation, QStringLiteral("icons/Adwaita"), QStandardPaths::LocateDirectory);
    for (const QString& theme : themes) {
        for (const QString& sizeFolder : {QStringLiteral("scalable"), QStringLiteral("symbolic")}) {
            const QDir sizes(QDir(theme).filePath(sizeFolder));
            for (const QString& context : sizes.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
                const QString candidate = sizes.filePath(context + QLatin1Char('/') + fileName);
                if (QFileInfo::exists(candidate))
                    return candidate;
            }
        }
    }
    return {};
}

// The glyph rendered in `colour` into `target` (device pixels).
void drawGlyph(QImage& target, const QRectF& area, const QString& file, const QColor& colour,
               QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver) {
    QImage glyph(target.size(), QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    {
        QPainter painter(&glyph);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(file);
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(&painter, area);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(glyph.rect(), colour);
    }
    QPainter painter(&target);
    painter.setCompositionMode(mode);
    painter.drawImage(0, 0, glyph);
}

// Paints `colour` under every pixel of `glyph` that cannot be reached from the image's border through pixels that
// are not fully covered: the areas the glyph encloses, and the glyph itself.
QImage enclosedAreas(const QImage& glyph, const QColor& colour) {
    const int width = glyph.width();
    const int height = glyph.height();
    std::vector<char> outside(size_t(width) * size_t(height), 0);
    std::vector<int> pending;
    auto visit = [&](int x, int y) {
        const size_t index = size_t(y) * size_t(width) + size_t(x);
        if (outside[index] || qAlpha(glyph.pixel(x, y)) == 255)
            return;
        outside[index] = 1;
        pending.push_back(int(index));
    };
    for (int x = 0; x < width; ++x) {
        visit(x, 0);
        visit(x, height - 1);
    }
    for (int y = 0; y < height; ++y) {
        visit(0, y);
        visit(width - 1, y);
    }
    while (!pending.empty()) {
        const int index = pending.back();
        pending.pop_back();
        const int x = index % width;
        const int y = index / width;
        if (x > 0)
            visit(x - 1, y);
        if (x + 1 < width)
            visit(x + 1, y);
        if (y > 0)
            visit(x, y - 1);
        if (y + 1 < height)
            visit(x, y + 1);
    }
    QImage layer(glyph.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    const QRgb premultiplied = qPremultiply(colour.rgba());
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(layer.scanLine(y));
        for (int x = 0; x < width; ++x)
            if (!outside[size_t(y) * size_t(width) + size_t(x)])
                line[x] = premultiplied;
    }
    return layer;
}

} // namespace

const QList<Symbol>& table() {
    static const QList<Symbol> symbols{
        {"exclamationmark.triangle.fill", "dialog-warning-symbolic", Layers::filledHoles},
        {"lock.circle.fill", "changes-prevent-symbolic", Layers::onDisc},
        {"touchid", "auth-fingerprint-symbolic", Layers::single},
        {"key.fill", "dialog-password-symbolic", Layers::single},
    };
    return symbols;
}

QString iconName(const QString& symbol) {
    for (const Symbol& entry : table())
        if (symbol == QLatin1String(entry.name))
            return QString::fromLatin1(entry.iconName);
    return {};
}

QString iconFile(const QString& iconName) {
    static QMutex mutex;
    static QHash<QString, QString> files;
    QMutexLocker locker(&mutex);
    auto found = files.constFind(iconName);
    if (found == files.constEnd())
        found = files.insert(iconName, findIconFile(iconName));
    return *found;
}

QImage image(const QString& symbol, int size, const QColor& primary, const QColor& secondary, qreal devicePixelRatio) {
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QImage result(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    result.setDevicePixelRatio(devicePixelRatio);

    const Symbol* entry = nullptr;
    for (const Symbol& candidate : table())
        if (symbol == QLatin1String(candidate.name))
            entry = &candidate;
    const QString file = entry ? iconFile(QString::fromLatin1(entry->iconName)) : QString();
    if (file.isEmpty())
        return result;

    QImage canvas(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    const QRectF whole(0, 0, pixels, pixels);
    switch (entry->layers) {
    case Layers::single:
        drawGlyph(canvas, whole, file, primary);
        break;
    case Layers::filledHoles: {
        drawGlyph(canvas, whole, file, primary);
        if (secondary.isValid()) {
            QImage layered = enclosedAreas(canvas, secondary);
            QPainter painter(&layered);
            painter.drawImage(0, 0, canvas);
            painter.end();
            canvas = layered;
        }
        break;
    }
    case Layers::onDisc: {
        {
            QPainter painter(&canvas);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(secondary.isValid() ? secondary : primary);
            painter.drawEllipse(whole);
        }
        const qreal side = pixels * discGlyphScale;
        const QRectF inner((pixels - side) / 2, (pixels - side) / 2, side, side);
        // In one colour the glyph is cut out of the disc.
        if (secondary.isValid())
            drawGlyph(canvas, inner, file, primary);
        else
            drawGlyph(canvas, inner, file, Qt::black, QPainter::CompositionMode_DestinationOut);
        break;
    }
    }
    canvas.setDevicePixelRatio(devicePixelRatio);
    return canvas;
}

} // namespace SymbolIcons
