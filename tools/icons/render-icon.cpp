// Renders an SVG icon to square PNGs: render-icon SVG OUTPUT-FOLDER SIZE... writes OUTPUT-FOLDER/<SIZE>.png.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 4) {
        QTextStream(stderr) << "usage: render-icon SVG OUTPUT-FOLDER SIZE...\n";
        return 2;
    }
    QSvgRenderer renderer(arguments.at(1));
    if (!renderer.isValid()) {
        QTextStream(stderr) << "render-icon: cannot read " << arguments.at(1) << '\n';
        return 1;
    }
    for (const QString& size : arguments.mid(3)) {
        const int pixels = size.toInt();
        if (pixels <= 0)
            return 2;
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        const QString file = arguments.at(2) + QLatin1Char('/') + size + QStringLiteral(".png");
        if (!image.save(file)) {
            QTextStream(stderr) << "render-icon: cannot write " << file << '\n';
            return 1;
        }
    }
    return 0;
}
