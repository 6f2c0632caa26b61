#include "ui/lock/FakeCrashAlertView.h"

#include "ui/lock/OverlayStyle.h"
#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/SymbolIcons.h"
#include "ui/style/TextStyles.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int warningSymbolSize = 40;
}

FakeCrashAlertView::FakeCrashAlertView(const QString& appName, Action onSecretUnlock, Action onDismiss, QWidget* parent)
    : QWidget(parent), m_onSecretUnlock(std::move(onSecretUnlock)), m_onDismiss(std::move(onDismiss)) {
    QVBoxLayout* layout = OverlayStyle::cardLayout(this, viewWidth, 22);

    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(
        QPixmap::fromImage(SymbolIcons::image(QStringLiteral("exclamationmark.triangle.fill"), warningSymbolSize,
                                              QColor(255, 204, 0), Qt::black, devicePixelRatioF())));
    symbol->setFixedSize(warningSymbolSize, warningSymbolSize);
    top->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    QLabel* title = TextStyles::label(appName + QStringLiteral(" quit unexpectedly."),
                                      TextStyles::font(TextStyles::Style::headline), &OmbrelBrand::primaryText, this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setWordWrap(true);
    texts->addWidget(title);
    QLabel* message =
        TextStyles::label(QStringLiteral("Click Reopen to open the application again. This report "
                                         "will be sent to the developers automatically."),
                          TextStyles::font(TextStyles::Style::subheadline), &SystemColors::secondaryLabel, this);
    message->setObjectName(QStringLiteral("messageLabel"));
    message->setWordWrap(true);
    texts->addWidget(message);
    top->addLayout(texts, 1);
    layout->addLayout(top);

    auto* buttons = new QHBoxLayout;
    auto* ignore = new KitButton(QStringLiteral("Ignore"), ButtonStyles::bordered(), this);
    ignore->setObjectName(QStringLiteral("ignoreButton"));
    auto* report = new KitButton(QStringLiteral("Report..."), ButtonStyles::bordered(), this);
    report->setObjectName(QStringLiteral("reportButton"));
    auto* reopenButton = new KitButton(QStringLiteral("Reopen"), ButtonStyles::prominent(), this);
    reopenButton->setObjectName(QStringLiteral("reopenButton"));
    buttons->addWidget(ignore);
    buttons->addStretch();
    buttons->addWidget(report);
    buttons->addWidget(reopenButton);
    layout->addLayout(buttons);

    connect(ignore, &QPushButton::clicked, this, &FakeCrashAlertView::dismiss);
    // Nothing is reported or written.
    connect(report, &QPushButton::clicked, this, &FakeCrashAlertView::dismiss);
    connect(reopenButton, &QPushButton::clicked, this, &FakeCrashAlertView::reopen);
}

void FakeCrashAlertView::reopen() {
    const Action action =
        QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier) ? m_onSecretUnlock : m_onDismiss;
    if (action)
        action();
}

void FakeCrashAlertView::dismiss() {
    if (const Action action = m_onDismiss)
        action();
}

void FakeCrashAlertView::keyPressEvent(QKeyEvent* event) {
    // Return is the default action wherever the focus is; Escape is not bound.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        reopen();
        return;
    }
    QWidget::keyPressEvent(event);
}

QColor FakeCrashAlertView::cardFill() const {
    return palette().color(QPalette::Window);
}

void FakeCrashAlertView::paintEvent(QPaintEvent*) {
    QColor fill = cardFill();
    fill.setAlphaF(0.97f);
    QColor stroke = palette().color(QPalette::WindowText);
    stroke.setAlphaF(0.12f);
    OverlayStyle::paintCard(this, cornerRadius, fill, stroke);
}
