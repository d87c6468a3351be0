#pragma once

// Animations in tests are driven to their end or held at their start, never waited for.

#include <QList>
#include <QObject>
#include <QVariantAnimation>

namespace tovan::test {

// Every running animation under `root` jumps to its end, as if its time had passed.
inline void finishAnimations(QObject* root)
{
    for (QVariantAnimation* a : root->findChildren<QVariantAnimation*>()) {
        if (a->state() != QAbstractAnimation::Stopped)
            a->setCurrentTime(a->totalDuration());
    }
}

// Starts every running animation under `root` again from its beginning, and holds it there.
inline void holdAnimationsAtStart(QObject* root)
{
    for (QVariantAnimation* a : root->findChildren<QVariantAnimation*>()) {
        if (a->state() == QAbstractAnimation::Running) {
            a->pause();
            a->setCurrentTime(0);
        }
    }
}

// The running animations under `root`.
inline QList<QVariantAnimation*> runningAnimations(QObject* root)
{
    QList<QVariantAnimation*> running;
    for (QVariantAnimation* a : root->findChildren<QVariantAnimation*>())
        if (a->state() == QAbstractAnimation::Running)
            running.append(a);
    return running;
}

} // namespace tovan::test
