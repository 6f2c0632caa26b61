#pragma once

#include <QImage>
#include <QPushButton>
#include <QWidget>

class AuditEventsModel;
class CardList;
class EmptyStateView;
class KitButton;
class VaultStore;

// The activity screen: the audit trail as cards, newest first, each with its kind's symbol and colour, target,
// detail, intruder photo (when the file decodes as an image) and the time since the event, kept current on the
// store's clock; "Clear Log" empties the trail. Built anew each time its section is selected, over the store
// alone.
//
// Object names: "activityLogView", "clearLogButton", "emptyState", "eventList"; cards "eventCard-<UUID>" with
// "eventSymbol", "eventTarget", "eventDetail", "eventTime" and, once decoded, "photoButton".
class ActivityLogView : public QWidget {
    Q_OBJECT
public:
    // The thumbnail's size in design points.
    static constexpr QSize thumbnailSize{44, 32};

    explicit ActivityLogView(VaultStore& store, QWidget* parent = nullptr);

    // The photo at `path` decoded straight to `pixels` (scaled to fill, centre cropped), never at full size; a
    // null image when the file is missing or is no image. Safe on any thread.
    static QImage decodeThumbnail(const QString& path, const QSize& pixels);

private:
    QWidget* makeCard(const QModelIndex& index);
    void refreshContent();

    VaultStore& m_store;
    AuditEventsModel* m_model;
    KitButton* m_clear;
    EmptyStateView* m_empty;
    CardList* m_list;
};

// An intruder photo's thumbnail on an event card: a click opens the photo with the desktop's viewer. It is shown
// only once the file has decoded as an image.
class IntruderPhotoButton : public QPushButton {
    Q_OBJECT
public:
    IntruderPhotoButton(const QString& photoPath, QWidget* parent = nullptr);

    QString photoPath() const { return m_path; }
    const QImage& thumbnail() const { return m_thumbnail; }
    void setThumbnail(const QImage& thumbnail);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
    QImage m_thumbnail;
};
