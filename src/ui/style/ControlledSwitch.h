#pragma once

#include "ui/style/Palette.h"

#include <QAbstractButton>

// An on/off switch that shows only what its owner sets. A click (or Space, or a press from the accessibility
// tree) does not move it: it emits toggleRequested with the wished state, and the owner asks the store and calls
// setOn with what the store then holds. A refused change (a cancelled authentication) thus leaves the switch
// where it was, and a change made elsewhere moves it. The knob slides with the spring animation.
//
// Sizes: small 32 × 18, regular 38 × 22; tinted accent when on. An optional label is drawn at the left, the
// switch at the right edge; without one, give the switch an accessible name (setAccessibleName, or a tool tip).
class ControlledSwitch : public QAbstractButton {
    Q_OBJECT
public:
    enum class Size { small, regular };

    explicit ControlledSwitch(Size size = Size::regular, QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    // Shows `on`; the knob slides there while the switch is visible.
    void setOn(bool on);

    // The visible label at the left (also the accessible name); empty for none.
    QString label() const { return m_label; }
    void setLabel(const QString& label);
    void setLabelFont(const QFont& font);
    void setLabelColor(ColorRef colour);

    // The fill while on; OmbrelBrand::accent when not set.
    void setTint(ColorRef tint);
    // The track while off; the appearance's neutral track when not set (a view of one fixed appearance sets it).
    void setOffTint(ColorRef tint);

    // Shows `read()` now and again after each `changed` signal of `sender`, e.g.
    // follow(&store, &VaultStore::isGuardActiveChanged, [&store] { return store.isGuardActive(); }).
    template <typename Sender, typename Signal, typename Read> void follow(Sender* sender, Signal changed, Read read) {
        setOnImmediately(read());
        connect(sender, changed, this, [this, read] { setOn(read()); });
    }

    QSize trackSize() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user asked for `wanted` (the opposite of what is shown).
    void toggleRequested(bool wanted);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void changeEvent(QEvent* event) override;

private:
    void setOnImmediately(bool on);
    QRectF trackRect() const;

    Size m_size;
    QString m_label;
    bool m_on = false;
    qreal m_knob = 0; // 0 off … 1 on, between the two while sliding
    ColorRef m_tint;
    ColorRef m_offTint;
    ColorRef m_labelColor;
};
