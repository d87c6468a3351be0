#pragma once

#include <QObject>

#include <optional>

namespace tovan {

// Whether the kit's animations should be reduced: the desktop's wish as the application hands it
// in (motion stays on while the desktop has said nothing), unless an override (tests, pictures)
// says otherwise.
class TovanMotionPreference : public QObject {
    Q_OBJECT
public:
    static TovanMotionPreference& shared();

    bool reduceMotion() const;
    void setOverride(std::optional<bool> reduceMotion);
    std::optional<bool> override() const { return m_override; }
    // What the desktop said, if anything.
    std::optional<bool> desktopReduceMotion() const { return m_desktop; }
    void setDesktopReduceMotion(std::optional<bool> reduceMotion);

Q_SIGNALS:
    void reduceMotionChanged(bool reduceMotion);

private:
    TovanMotionPreference() = default;
    void publish(bool before);

    std::optional<bool> m_override;
    std::optional<bool> m_desktop;
};

} // namespace tovan
