#pragma once

class QWidget;

namespace tovan {

// How any view opens settings: the nearest ancestor that provides the action performs it; with none
// installed, nothing happens.
class OpenTovanSettingsProvider {
public:
    virtual ~OpenTovanSettingsProvider() = default;
    virtual void openTovanSettings() = 0;
};

namespace openTovanSettings {
// Performs the action for `from`; true when an ancestor (or `from` itself) provided it.
bool perform(QWidget* from);
} // namespace openTovanSettings

} // namespace tovan
