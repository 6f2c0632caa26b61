#include "ui/style/Animations.h"

#include <QObject>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

namespace Animations {

namespace {
QVariantAnimation* makeAnimation(QObject* parent, const QVariant& from, const QVariant& to, Timing timing,
                                 const std::function<void(const QVariant&)>& apply) {
    auto* animation = new QVariantAnimation(parent);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(timing.durationMs);
    animation->setEasingCurve(timing.easing);
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation, apply);
    return animation;
}

QString animationName(const QByteArray& name) {
    return QStringLiteral("qk-animation-") + QString::fromLatin1(name);
}
} // namespace

void stop(QObject* owner, const QByteArray& name) {
    const QString objectName = animationName(name);
    for (QObject* child : owner->children()) {
        if (auto* running = qobject_cast<QVariantAnimation*>(child); running && child->objectName() == objectName) {
            running->setObjectName(QString());
            running->stop(); // deletes it
        }
    }
}

QVariantAnimation* animate(QObject* owner, const QByteArray& name, const QVariant& from, const QVariant& to,
                           Timing timing, std::function<void(const QVariant&)> apply) {
    stop(owner, name);
    const QString objectName = animationName(name);
    QVariantAnimation* animation = makeAnimation(owner, from, to, timing, apply);
    animation->setObjectName(objectName);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

QSequentialAnimationGroup* pulse(QObject* owner, const QVariant& from, const QVariant& to,
                                 std::function<void(const QVariant&)> apply) {
    auto* group = new QSequentialAnimationGroup(owner);
    group->addAnimation(makeAnimation(group, from, to, pulseHalf, apply));
    group->addAnimation(makeAnimation(group, to, from, pulseHalf, apply));
    group->setLoopCount(-1);
    group->start();
    return group;
}

} // namespace Animations
