#include "ui/style/SymbolIcons.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <initializer_list>
#include <vector>

namespace SymbolIcons {

namespace {

// The glyph's share of the square when it sits on a disc.
constexpr qreal discGlyphScale = 0.58;
// The badge's share of the square of a combined symbol.
constexpr qreal badgeScale = 0.56;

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

// A ring whose left half is filled, in `colour`.
void drawHalfCircle(QImage& target, const QColor& colour) {
    const qreal side = target.width();
    const qreal pen = qMax<qreal>(1.0, side / 11.0);
    const QRectF ring(pen / 2 + side * 0.06, pen / 2 + side * 0.06, side * 0.88 - pen, side * 0.88 - pen);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPie(ring, 90 * 16, 180 * 16);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, pen));
    painter.drawEllipse(ring);
}

// The line width of the shapes drawn in code.
qreal drawnLineWidth(qreal side) {
    return qMax<qreal>(1.0, side / 11.0);
}

// The closed polygon through `corners`, given as shares of a square of `side`.
QPainterPath polygon(qreal side, std::initializer_list<QPointF> corners) {
    QPainterPath path;
    for (const QPointF& corner : corners) {
        if (path.elementCount() == 0)
            path.moveTo(corner * side);
        else
            path.lineTo(corner * side);
    }
    path.closeSubpath();
    return path;
}

// A diamond (a square on its corner) with an arrow pointing up and right across its middle; filled, the arrow is
// cut out of it.
void drawArrowDiamond(QImage& target, const QColor& colour, bool filled) {
    const qreal side = target.width();
    const qreal pen = drawnLineWidth(side);
    const QPainterPath diamond = polygon(side, {{0.5, 0.06}, {0.94, 0.5}, {0.5, 0.94}, {0.06, 0.5}});
    QPainterPath arrow;
    arrow.moveTo(side * 0.36, side * 0.64);
    arrow.lineTo(side * 0.62, side * 0.38);
    arrow.moveTo(side * 0.44, side * 0.37);
    arrow.lineTo(side * 0.63, side * 0.37);
    arrow.lineTo(side * 0.63, side * 0.56);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, pen * (filled ? 1.6 : 1.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(filled ? QBrush(colour) : QBrush(Qt::NoBrush));
    painter.drawPath(diamond);
    if (filled)
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(filled ? QColor(Qt::black) : colour, pen * 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(arrow);
}

// A warning triangle drawn as an outline, with its exclamation mark.
void drawWarningOutline(QImage& target, const QColor& colour) {
    const qreal side = target.width();
    const qreal pen = drawnLineWidth(side);
    const QPainterPath triangle = polygon(side, {{0.5, 0.1}, {0.94, 0.86}, {0.06, 0.86}});
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(triangle);
    painter.setPen(QPen(colour, pen * 1.15, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(side * 0.5, side * 0.38), QPointF(side * 0.5, side * 0.6));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(side * 0.5, side * 0.73), pen * 0.7, pen * 0.7);
}

void drawInCode(QImage& target, const QString& symbol, const QColor& colour) {
    if (symbol == QLatin1String("arrow.up.right.diamond"))
        drawArrowDiamond(target, colour, false);
    else if (symbol == QLatin1String("arrow.up.right.diamond.fill"))
        drawArrowDiamond(target, colour, true);
    else if (symbol == QLatin1String("exclamationmark.triangle"))
        drawWarningOutline(target, colour);
}

} // namespace

const QList<Symbol>& table() {
    static const QList<Symbol> symbols{
        // Locks and shields.
        {"lock.fill", "changes-prevent-symbolic", Layers::single},
        {"lock.open.fill", "changes-allow-symbolic", Layers::single},
        {"lock.circle.fill", "changes-prevent-symbolic", Layers::onDisc},
        {"lock.shield", "security-high-symbolic", Layers::single},
        {"lock.shield.fill", "security-high-symbolic", Layers::single},
        {"checkmark.shield.fill", "security-high-symbolic", Layers::badged, "object-select-symbolic"},
        {"lock.app.dashed", "application-x-executable-symbolic", Layers::badged, "changes-prevent-symbolic"},
        {"lock.doc.fill", "text-x-generic-symbolic", Layers::badged, "changes-prevent-symbolic"},
        {"touchid", "auth-fingerprint-symbolic", Layers::single},
        {"key.fill", "dialog-password-symbolic", Layers::single},
        {"number.square.fill", "input-dialpad-symbolic", Layers::single},
        {"hand.raised.fill", "action-unavailable-symbolic", Layers::single},
        // Documents and folders.
        {"doc.fill", "text-x-generic-symbolic", Layers::single},
        {"doc.text.fill", "x-office-document-symbolic", Layers::single},
        {"doc.badge.gearshape", "text-x-generic-symbolic", Layers::badged, "emblem-system-symbolic"},
        {"folder.fill", "folder-symbolic", Layers::single},
        {"folder.fill.badge.minus", "folder-symbolic", Layers::badged, "list-remove-symbolic"},
        {"folder.badge.gearshape", "folder-symbolic", Layers::badged, "emblem-system-symbolic"},
        {"folder.badge.plus", "folder-new-symbolic", Layers::single},
        {"tray.and.arrow.down.fill", "document-save-symbolic", Layers::single},
        {"photo.fill", "image-x-generic-symbolic", Layers::single},
        {"internaldrive.fill", "drive-harddisk-symbolic", Layers::single},
        {"eject.fill", "media-eject-symbolic", Layers::single},
        // Navigation and commands.
        {"clock.arrow.circlepath", "document-open-recent-symbolic", Layers::single},
        {"gearshape", "emblem-system-symbolic", Layers::single},
        {"gearshape.fill", "emblem-system-symbolic", Layers::single},
        {"arrow.up.right.diamond", "", Layers::drawn},
        {"arrow.up.right.diamond.fill", "", Layers::drawn},
        {"arrow.up.forward.app", "window-new-symbolic", Layers::single},
        {"power", "system-shutdown-symbolic", Layers::single},
        {"plus", "list-add-symbolic", Layers::single},
        {"trash", "user-trash-symbolic", Layers::single},
        {"magnifyingglass", "edit-find-symbolic", Layers::single},
        {"xmark.circle.fill", "window-close-symbolic", Layers::onDisc},
        {"checkmark", "object-select-symbolic", Layers::single},
        {"chevron.down", "pan-down-symbolic", Layers::single},
        // Appearance.
        {"circle.lefthalf.filled", "", Layers::halfCircle},
        {"sun.max.fill", "weather-clear-symbolic", Layers::single},
        {"moon.stars.fill", "weather-clear-night-symbolic", Layers::single},
        {"moon.zzz.fill", "weather-few-clouds-night-symbolic", Layers::single},
        // Alerts and devices.
        {"exclamationmark.triangle.fill", "dialog-warning-symbolic", Layers::filledHoles},
        {"exclamationmark.triangle", "", Layers::drawn},
        {"camera.fill", "camera-photo-symbolic", Layers::single},
        {"bolt.fill", "thunderbolt-symbolic", Layers::single},
        {"bolt.circle.fill", "thunderbolt-symbolic", Layers::onDisc},
        {"laptopcomputer", "computer-symbolic", Layers::single},
        {"message.fill", "user-available-symbolic", Layers::single},
    };
    return symbols;
}

const Symbol* find(const QString& symbol) {
    for (const Symbol& entry : table())
        if (symbol == QLatin1String(entry.name))
            return &entry;
    return nullptr;
}

QString iconName(const QString& symbol) {
    const Symbol* entry = find(symbol);
    return entry ? QString::fromLatin1(entry->iconName) : QString();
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

namespace {

QImage render(const Symbol& entry, int pixels, const QColor& primary, const QColor& secondary) {
    QImage canvas(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    const QRectF whole(0, 0, pixels, pixels);
    if (entry.layers == Layers::halfCircle) {
        drawHalfCircle(canvas, primary);
        return canvas;
    }
    if (entry.layers == Layers::drawn) {
        drawInCode(canvas, QString::fromLatin1(entry.name), primary);
        return canvas;
    }
    const QString file = iconFile(QString::fromLatin1(entry.iconName));
    if (file.isEmpty())
        return canvas;
    switch (entry.layers) {
    case Layers::single:
    case Layers::halfCircle:
    case Layers::drawn:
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
    case Layers::badged: {
        drawGlyph(canvas, whole, file, primary);
        const QString badgeFile = iconFile(QString::fromLatin1(entry.badgeIconName));
        const qreal side = pixels * badgeScale;
        const QRectF badge(pixels - side, pixels - side, side, side);
        // A clear margin around the badge keeps it apart from the base glyph.
        const qreal margin = qMax<qreal>(1.0, pixels * 0.06);
        {
            QPainter painter(&canvas);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.drawEllipse(badge.adjusted(-margin, -margin, margin, margin));
        }
        if (!badgeFile.isEmpty())
            drawGlyph(canvas, badge, badgeFile, secondary.isValid() ? secondary : primary);
        break;
    }
    }
    return canvas;
}

// Rendered symbols by size and colours: painting code asks for the same few images over and over.
struct RenderKey {
    QString symbol;
    int pixels;
    QRgb primary;
    QRgb secondary;
    bool operator==(const RenderKey&) const = default;
};
size_t qHash(const RenderKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.symbol, key.pixels, key.primary, key.secondary);
}
constexpr qsizetype maximumCachedImages = 1024;

} // namespace

QImage image(const QString& symbol, int size, const QColor& primary, const QColor& secondary, qreal devicePixelRatio) {
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    const Symbol* entry = find(symbol);
    QImage result;
    if (!entry) {
        result = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        result.fill(Qt::transparent);
    } else {
        static QMutex mutex;
        static QHash<RenderKey, QImage> cache;
        const RenderKey key{symbol, pixels, primary.rgba(), secondary.isValid() ? secondary.rgba() : 0u};
        QMutexLocker locker(&mutex);
        auto found = cache.constFind(key);
        if (found == cache.constEnd()) {
            locker.unlock();
            const QImage rendered = render(*entry, pixels, primary, secondary);
            locker.relock();
            if (cache.size() >= maximumCachedImages)
                cache.clear();
            found = cache.insert(key, rendered);
        }
        result = *found;
    }
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

namespace {

// Draws the symbol at each size a button, menu or view asks for.
class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(QString symbol, QColor colour) : m_symbol(std::move(symbol)), m_colour(colour) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const int side = qMin(rect.width(), rect.height());
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QColor colour = m_colour;
        if (mode == QIcon::Disabled)
            colour.setAlphaF(colour.alphaF() * 0.45f);
        const QImage glyph = image(m_symbol, side, colour, QColor(), ratio);
        painter->drawImage(
            QRect(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side), glyph);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new SymbolIconEngine(m_symbol, m_colour); }

private:
    QString m_symbol;
    QColor m_colour;
};

} // namespace

QIcon icon(const QString& symbol, const QColor& colour) {
    return QIcon(new SymbolIconEngine(symbol, colour));
}

} // namespace SymbolIcons
