#pragma once

#include <QObject>

class QWidget;

namespace tovan {

// Gives every text field a screen-reader name: one that was given none when it shows is named by
// its placeholder ("Search the transcript"), which is what a sighted learner reads in it.
class AccessibleFieldNames : public QObject {
    Q_OBJECT
public:
    // Installs the one instance on the application (idempotent).
    static AccessibleFieldNames& install();
    // Names `field` from its placeholder when it is a text field without a name; true when named.
    static bool nameFromPlaceholder(QWidget* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AccessibleFieldNames() = default;
};

} // namespace tovan
