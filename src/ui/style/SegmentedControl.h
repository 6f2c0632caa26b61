#pragma once

#include <QAbstractButton>
#include <QList>
#include <QStringList>
#include <QWidget>

class QButtonGroup;

// One segment of a SegmentedControl: a checkable, mutually exclusive button (a radio button to assistive
// technology), painted by the control.
class SegmentButton : public QAbstractButton {
    Q_OBJECT
public:
    SegmentButton(const QString& title, QWidget* parent);
    QString title() const { return m_title; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_title;
    bool m_hovered = false;
};

// A row of segments of which one is selected (a capacity picker). Clicking a segment, or the arrow keys while one
// has the focus, selects it. The segments are children named "segment0", "segment1", ….
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList& titles, QWidget* parent = nullptr);

    int count() const { return int(m_segments.size()); }
    QString title(int index) const;
    SegmentButton* segment(int index) const { return m_segments.value(index); }

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);

Q_SIGNALS:
    // The selection changed, by the user or by setCurrentIndex.
    void currentIndexChanged(int index);
    // The user chose a segment.
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QList<SegmentButton*> m_segments;
    QButtonGroup* m_group;
    int m_current = -1;
};
