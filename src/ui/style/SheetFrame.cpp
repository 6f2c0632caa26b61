#include "ui/style/SheetFrame.h"

#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/TextStyles.h"
#include "ui/style/WindowEdge.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <utility>

namespace SheetFrame {

namespace {

constexpr QMargins fieldPadding(6, 4, 6, 4);

// Keeps the sheet centred over its window and the keyboard in it.
class SheetPlacement : public QObject {
public:
    SheetPlacement(QDialog* sheet, ColorRef edge) : QObject(sheet), m_sheet(sheet) {
        new WindowEdge(sheet, edge);
        sheet->installEventFilter(this);
        if (QWidget* parent = sheet->parentWidget()) {
            m_window = parent->window();
            m_window->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == m_sheet) {
            if (type == QEvent::Show && !std::exchange(m_padded, true))
                padFields();
            if (type == QEvent::Show || type == QEvent::Resize)
                centre();
        } else if (m_sheet->isVisible()) {
            if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show)
                centre();
            // The window below takes no input while its sheet is up: the keyboard goes back to the sheet.
            if (type == QEvent::WindowActivate && m_sheet->isModal() && !m_sheet->isActiveWindow())
                QMetaObject::invokeMethod(
                    m_sheet,
                    [sheet = QPointer<QDialog>(m_sheet)] {
                        if (sheet && sheet->isVisible()) {
                            sheet->raise();
                            sheet->activateWindow();
                        }
                    },
                    Qt::QueuedConnection);
        }
        return false;
    }

private:
    // The style's framed text fields keep their text and caret a couple of pixels from the frame; the sheets'
    // fields get the room a person expects.
    void padFields() {
        for (QLineEdit* field : m_sheet->findChildren<QLineEdit*>())
            if (field->hasFrame() && field->textMargins().isNull())
                field->setTextMargins(fieldPadding);
    }

    void centre() {
        if (!m_window)
            return;
        const QRect content(m_window->mapToGlobal(QPoint(0, 0)), m_window->size());
        const QSize size = m_sheet->isVisible() ? m_sheet->size() : m_sheet->sizeHint().expandedTo(m_sheet->size());
        QRect placed(QPoint(), size);
        placed.moveCenter(content.center());
        if (const QScreen* screen = m_window->screen()) {
            const QRect available = screen->availableGeometry();
            placed.moveLeft(
                qBound(available.left(), placed.left(), qMax(available.left(), available.right() - size.width() + 1)));
            placed.moveTop(
                qBound(available.top(), placed.top(), qMax(available.top(), available.bottom() - size.height() + 1)));
        }
        if (m_sheet->pos() == placed.topLeft())
            return;
        m_sheet->move(placed.topLeft());
        // Out to the window system now: a request left waiting while the window below moves was seen to be
        // applied only seconds later.
        if (m_sheet->isVisible())
            QGuiApplication::sync();
    }

    QDialog* m_sheet;
    QPointer<QWidget> m_window;
    bool m_padded = false;
};

} // namespace

void attach(QDialog* sheet, ColorRef edge) {
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowFlag(Qt::FramelessWindowHint);
    new SheetPlacement(sheet, edge);
}

QVBoxLayout* frame(QDialog* sheet, const QString& objectName, const QString& title, int width, int padding,
                   int spacing) {
    sheet->setObjectName(objectName);
    sheet->setWindowTitle(title);
    attach(sheet);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setFixedWidth(width);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    QLabel* heading = TextStyles::label(title, TextStyles::font(TextStyles::Style::title3, QFont::Bold),
                                        &OmbrelBrand::primaryText, sheet);
    heading->setObjectName(QStringLiteral("sheetTitle"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    return column;
}

QLabel* errorLabel(QDialog* sheet) {
    QLabel* error =
        TextStyles::label(QString(), TextStyles::font(TextStyles::Style::caption), &OmbrelBrand::danger, sheet);
    error->setObjectName(QStringLiteral("errorLabel"));
    error->setWordWrap(true);
    error->hide();
    return error;
}

KitButton* addButtons(QVBoxLayout* column, QDialog* sheet, const QString& confirmTitle, const QString& confirmName) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new KitButton(QStringLiteral("Cancel"), ButtonStyles::bordered(), sheet);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    row->addWidget(cancel);
    auto* confirm =
        new KitButton(confirmTitle, ButtonStyles::prominent(ControlSize::regular, &OmbrelBrand::accent), sheet);
    confirm->setObjectName(confirmName);
    confirm->makeDefault();
    row->addWidget(confirm);
    column->addLayout(row);
    return confirm;
}

} // namespace SheetFrame
