#pragma once

#include <QByteArray>
#include <QEasingCurve>
#include <QVariant>

#include <functional>

class QObject;
class QSequentialAnimationGroup;
class QVariantAnimation;

// The design's animations as durations and easing curves.
namespace Animations {

struct Timing {
    int durationMs;
    QEasingCurve::Type easing;
};

// A spring of response 0.3 s.
inline constexpr Timing spring{300, QEasingCurve::OutCubic};
// The framework's default animation.
inline constexpr Timing standard{350, QEasingCurve::InOutCubic};
// An ease-in-out of 0.15 s (a tab selection).
inline constexpr Timing quick{150, QEasingCurve::InOutQuad};
// Each half of the 2.6 s pulse that repeats forever, reversing each time.
inline constexpr Timing pulseHalf{2600, QEasingCurve::InOutSine};

// Animates `from` → `to` with `timing`, handing each value to `apply`; owned by `owner`, deleted when done. A
// running animation of `owner` with the same `name` is stopped first, so a new target takes over at once.
QVariantAnimation* animate(QObject* owner, const QByteArray& name, const QVariant& from, const QVariant& to,
                           Timing timing, std::function<void(const QVariant&)> apply);

// Stops the animation of `owner` named `name`, if one runs; its last value stays applied.
void stop(QObject* owner, const QByteArray& name);

// The endless pulse: `from` → `to` → `from` …, each half `pulseHalf`, handing each value to `apply`. Owned by
// `owner`; it runs until stopped or deleted.
QSequentialAnimationGroup* pulse(QObject* owner, const QVariant& from, const QVariant& to,
                                 std::function<void(const QVariant&)> apply);

} // namespace Animations
