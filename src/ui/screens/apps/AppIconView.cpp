#include "ui/screens/apps/AppIconView.h"

#include "ui/style/ApplicationIcon.h"

#include <QPainter>

AppIconView::AppIconView(const QString& desktopEntryPath, int side, QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
    m_path = desktopEntryPath;
    m_icon = ApplicationIcon::forDesktopEntry(desktopEntryPath);
}

void AppIconView::setDesktopEntry(const QString& desktopEntryPath) {
    if (desktopEntryPath == m_path)
        return;
    m_path = desktopEntryPath;
    m_icon = ApplicationIcon::forDesktopEntry(desktopEntryPath);
    update();
}

void AppIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_icon.paint(&painter, rect());
}
