#pragma once

#include <QWidget>

class KitButton;
class QLabel;
class VaultStore;

// The row that shows the store's status banner: a warning symbol in orange, the text, and "Dismiss", which clears
// the banner for every screen. Present only while the store holds a banner text; it follows the store by itself.
//
// Object name "statusBanner"; children "statusBannerText", "statusBannerDismiss".
class StatusBannerRow : public QWidget {
    Q_OBJECT
public:
    explicit StatusBannerRow(VaultStore& store, QWidget* parent = nullptr);

    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showBanner();

    VaultStore& m_store;
    QLabel* m_text;
    KitButton* m_dismiss;
};
