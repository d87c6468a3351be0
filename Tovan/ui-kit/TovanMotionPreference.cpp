/*
 * Holds the process-wide reduced-motion setting, in which an override outranks the desktop's value
 * and no value means false.
 */
#include "ui-kit/TovanMotionPreference.h"

namespace tovan {

TovanMotionPreference& TovanMotionPreference::shared()
{
    // Never deleted, so the reference stays valid during shutdown too.
    static TovanMotionPreference* instance = new TovanMotionPreference;
    return *instance;
}

bool TovanMotionPreference::reduceMotion() const
{
    if (m_override)
        return *m_override;
    return m_desktop.value_or(false);
}

void TovanMotionPreference::setOverride(std::optional<bool> reduceMotion)
{
    const bool before = this->reduceMotion();
    m_override = reduceMotion;
    publish(before);
}

void TovanMotionPreference::setDesktopReduceMotion(std::optional<bool> reduceMotion)
{
    const bool before = this->reduceMotion();
    m_desktop = reduceMotion;
    publish(before);
}

void TovanMotionPreference::publish(bool before)
{
    // Compares effective values: a desktop change hidden by an override emits nothing.
    const bool now = reduceMotion();
    if (now != before)
        Q_EMIT reduceMotionChanged(now);
}

} // namespace tovan
