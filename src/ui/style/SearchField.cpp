#include "ui/style/SearchField.h"

#include "ui/style/KitButton.h"
#include "ui/style/KitPainting.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/SymbolView.h"
#include "ui/style/TextStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace {
constexpr qreal radius = 9;
constexpr int symbolSide = 12;
} // namespace

SearchField::SearchField(const QString& placeholder, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("searchField"));
    setAcceptDrops(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    layout->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), symbolSide, &OmbrelBrand::mutedText, this));

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("searchFieldEdit"));
    m_edit->setFrame(false);
    m_edit->setAcceptDrops(false);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setAccessibleName(placeholder);
    m_edit->setFont(TextStyles::system(12.5));
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    followColor(m_edit, QPalette::Base, Qt::transparent);
    followColor(m_edit, QPalette::Text, &OmbrelBrand::primaryText);
    followColor(m_edit, QPalette::PlaceholderText, &OmbrelBrand::subtleText);
    layout->addWidget(m_edit, 1);

    m_clear = new KitButton(QString(), QStringLiteral("xmark.circle.fill"),
                            ButtonStyles::plainIcon(symbolSide, &OmbrelBrand::mutedText), this);
    m_clear->setObjectName(QStringLiteral("searchFieldClear"));
    m_clear->setHelp(QStringLiteral("Clear search"));
    m_clear->setFocusPolicy(Qt::TabFocus);
    m_clear->hide();
    layout->addWidget(m_clear);

    connect(m_clear, &QPushButton::clicked, this, [this] { m_edit->clear(); });
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        Q_EMIT textChanged(text);
    });
}

QString SearchField::text() const {
    return m_edit->text();
}

void SearchField::setText(const QString& text) {
    m_edit->setText(text);
}

void SearchField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    KitPainting::fillAndStroke(painter, QRectF(rect()), radius, OmbrelBrand::cardFill(), OmbrelBrand::cardStroke());
}

void SearchField::changeEvent(QEvent* event) {
    if (KitPainting::isAppearanceChange(event->type()))
        update();
    QWidget::changeEvent(event);
}
