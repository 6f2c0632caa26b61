#include "ui/style/ScreenHeader.h"

#include "ui/style/ElidedLabel.h"
#include "ui/style/KitPainting.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/TextStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

ScreenHeader::ScreenHeader(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = TextStyles::label(title, TextStyles::font(TextStyles::Style::title2, QFont::Bold),
                                &OmbrelBrand::primaryText, this);
    m_title->setObjectName(QStringLiteral("screenTitle"));
    titles->addWidget(m_title);
    // One line, as every screen's header is as tall as the others; a subtitle longer than the room beside the
    // actions is cut, whole in its tool tip.
    m_subtitle =
        new ElidedLabel(subtitle, TextStyles::font(TextStyles::Style::caption), &SystemColors::secondaryLabel, this);
    m_subtitle->setObjectName(QStringLiteral("screenSubtitle"));
    m_subtitle->setVisible(!subtitle.isEmpty());
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    row->addLayout(m_actions);
}

QString ScreenHeader::title() const {
    return m_title->text();
}

QString ScreenHeader::subtitle() const {
    return m_subtitle->text();
}

void ScreenHeader::setSubtitle(const QString& subtitle) {
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void ScreenHeader::addAction(QWidget* action) {
    m_actions->addWidget(action, 0, Qt::AlignVCenter);
}

QVBoxLayout* ScreenHeader::frame(QWidget* screen) {
    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setParent(screen);
    column->addWidget(this);
    column->addWidget(new Divider(screen));
    return column;
}

Divider::Divider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), OmbrelBrand::cardStroke());
}

void Divider::changeEvent(QEvent* event) {
    if (KitPainting::isAppearanceChange(event->type()))
        update();
    QWidget::changeEvent(event);
}
