#include "ui/style/KitScrollArea.h"

#include "ui/style/KitPainting.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/Palette.h"

#include <QEvent>
#include <QScrollBar>

KitScrollArea::KitScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    styleScrollBar(this);
}

void KitScrollArea::styleScrollBar(QScrollArea* area) {
    const QColor handle = withOpacity(OmbrelBrand::primaryText(), 0.25);
    const QString sheet = QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
                                         "QScrollBar::handle:vertical { background: %1; border-radius: 3px;"
                                         " min-height: 28px; }"
                                         "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                                         "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
                                         " { background: transparent; }")
                              .arg(handle.name(QColor::HexArgb));
    if (area->verticalScrollBar()->styleSheet() != sheet)
        area->verticalScrollBar()->setStyleSheet(sheet);
}

void KitScrollArea::changeEvent(QEvent* event) {
    if (KitPainting::isAppearanceChange(event->type()))
        styleScrollBar(this);
    QScrollArea::changeEvent(event);
}
