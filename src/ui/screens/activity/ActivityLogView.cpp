#include "ui/screens/activity/ActivityLogView.h"

#include "platform/UrlOpener.h"
#include "records/Text.h"
#include "store/VaultStore.h"
#include "ui/models/AuditEventsModel.h"
#include "ui/style/CardFrame.h"
#include "ui/style/CardList.h"
#include "ui/style/EmptyStateView.h"
#include "ui/style/KitButton.h"
#include "ui/style/KitPainting.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/ScreenHeader.h"
#include "ui/style/StoreTask.h"
#include "ui/style/SymbolView.h"
#include "ui/style/TextStyles.h"

#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace {

using TextStyles::Style;

constexpr qreal cardRadius = 11;
constexpr qreal photoRadius = 6;
constexpr double photoBorderOpacity = 0.6;
constexpr int symbolSide = 16;
constexpr int symbolColumn = 24;

const QString photoHelp = QStringLiteral("Click to view intruder snapshot");

template <typename T> T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

void setLabelText(QWidget* card, const char* name, const QString& text) {
    if (auto* label = card->findChild<QLabel*>(QString::fromLatin1(name)); label && label->text() != text)
        label->setText(text);
}

// Decodes the card's photo on the worker pool and shows it when the card still exists and the file is an image.
void loadPhoto(QWidget* card, QHBoxLayout* row, const QString& path) {
    auto* button = new IntruderPhotoButton(path, card);
    button->hide();
    row->insertWidget(row->count() - 1, button);
    const QSize pixels = (QSizeF(ActivityLogView::thumbnailSize) * card->devicePixelRatioF()).toSize();
    startStoreTask(button, [path, pixels](QPointer<IntruderPhotoButton> target) -> QCoro::Task<> {
        QFuture<QImage> decoding = QtConcurrent::run(&ActivityLogView::decodeThumbnail, path, pixels);
        const QImage image = co_await decoding;
        if (!target || image.isNull())
            co_return;
        target->setThumbnail(image);
        target->show();
    });
}

} // namespace

ActivityLogView::ActivityLogView(VaultStore& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_model(new AuditEventsModel(store, this)) {
    setObjectName(QStringLiteral("activityLogView"));
    auto* header = new ScreenHeader(QStringLiteral("Activity"),
                                    QStringLiteral("Local audit trail of unlocks, intruder snapshots, and auto-lock "
                                                   "rules."));
    m_clear = named(new KitButton(QStringLiteral("Clear Log"), ButtonStyles::bordered(), header), "clearLogButton");
    header->addAction(m_clear);
    connect(m_clear, &QPushButton::clicked, this, [this] { m_store.clearEvents(); });
    QVBoxLayout* column = header->frame(this);

    m_empty = named(new EmptyStateView(QStringLiteral("clock.arrow.circlepath"), QStringLiteral("No Activity Yet"),
                                       QStringLiteral("App unlock attempts, intruder photos, and file lock events "
                                                      "appear here."),
                                       this),
                    "emptyState");
    column->addWidget(m_empty, 1);
    m_list = named(new CardList(this), "eventList");
    m_list->setSpacing(8);
    m_list->setPadding(18);
    m_list->setModel(
        m_model, [this](const QModelIndex& index) { return makeCard(index); },
        [](QWidget* card, const QModelIndex& index) {
            setLabelText(card, "eventTarget", index.data(AuditEventsModel::TargetRole).toString());
            setLabelText(card, "eventDetail", index.data(AuditEventsModel::DetailRole).toString());
            setLabelText(card, "eventTime", index.data(AuditEventsModel::RelativeTimeRole).toString());
        });
    column->addWidget(m_list, 1);

    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ActivityLogView::refreshContent);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &ActivityLogView::refreshContent);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ActivityLogView::refreshContent);
    refreshContent();
}

void ActivityLogView::refreshContent() {
    const bool empty = m_model->rowCount() == 0;
    m_empty->setVisible(empty);
    m_list->setVisible(!empty);
    m_clear->setEnabled(!empty);
}

QWidget* ActivityLogView::makeCard(const QModelIndex& index) {
    const AuditEvent& event = m_model->record(index.row());
    auto* card = new CardFrame(cardRadius);
    card->setObjectName(QStringLiteral("eventCard-") + uuidText(event.id));
    card->setAccessibleName(event.targetName);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto* symbol = named(new SymbolView(AuditEventsModel::symbolFor(event.kind), symbolSide,
                                        AuditEventsModel::colorFor(event.kind), card),
                         "eventSymbol");
    symbol->setFrameSize(QSize(symbolColumn, symbolSide));
    row->addWidget(symbol);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(named(TextStyles::label(event.targetName, TextStyles::font(Style::body, QFont::DemiBold),
                                             &OmbrelBrand::primaryText, card),
                           "eventTarget"));
    texts->addWidget(
        named(TextStyles::label(event.detail, TextStyles::font(Style::caption), &OmbrelBrand::mutedText, card),
              "eventDetail"));
    row->addLayout(texts, 1);
    row->addWidget(named(TextStyles::label(index.data(AuditEventsModel::RelativeTimeRole).toString(),
                                           TextStyles::font(Style::caption), &OmbrelBrand::subtleText, card),
                         "eventTime"));
    if (event.photoPath && !event.photoPath->isEmpty())
        loadPhoto(card, row, *event.photoPath);
    return card;
}

QImage ActivityLogView::decodeThumbnail(const QString& path, const QSize& pixels) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize full = reader.size();
    if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        full.transpose();
    if (full.isValid() && !full.isEmpty() && pixels.isValid()) {
        // Scaled to fill the frame, in the decoder where the format allows (JPEG decodes at a fraction).
        const double scale = std::max(double(pixels.width()) / full.width(), double(pixels.height()) / full.height());
        if (scale < 1.0) {
            QSize scaled(int(std::ceil(full.width() * scale)), int(std::ceil(full.height() * scale)));
            if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
                scaled.transpose();
            reader.setScaledSize(scaled);
        }
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    image = image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect crop((image.width() - pixels.width()) / 2, (image.height() - pixels.height()) / 2, pixels.width(),
                     pixels.height());
    return image.copy(crop);
}

IntruderPhotoButton::IntruderPhotoButton(const QString& photoPath, QWidget* parent)
    : QPushButton(parent), m_path(photoPath) {
    setObjectName(QStringLiteral("photoButton"));
    setAutoDefault(false);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(photoHelp);
    setAccessibleName(photoHelp);
    setFixedSize(ActivityLogView::thumbnailSize);
    connect(this, &QPushButton::clicked, this, [this] { UrlOpener::open(QUrl::fromLocalFile(m_path)); });
}

void IntruderPhotoButton::setThumbnail(const QImage& thumbnail) {
    m_thumbnail = thumbnail;
    update();
}

QSize IntruderPhotoButton::sizeHint() const {
    return ActivityLogView::thumbnailSize;
}

void IntruderPhotoButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = QRectF(rect());
    const QPainterPath shape = KitPainting::shape(area, photoRadius);
    painter.save();
    painter.setClipPath(shape);
    painter.drawImage(area, m_thumbnail);
    painter.restore();
    KitPainting::fillAndStroke(painter, area, photoRadius, Qt::NoBrush,
                               withOpacity(OmbrelBrand::danger(), photoBorderOpacity));
    if (KitPainting::showsFocusRing(this))
        KitPainting::paintFocusRing(painter, area, photoRadius);
}
