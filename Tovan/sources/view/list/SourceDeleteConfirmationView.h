#pragma once

#include "contracts/sources/SourceDirectory.h"
#include "ui-kit/DestructiveDeleteConfirmationView.h"
#include "ui-kit/TovanPalette.h"

#include <QList>

#include <functional>

namespace tovan {

// The confirmation before sources are deleted: the shared dialog with a title that counts them, a
// message that names one source or counts several, and the typed word "DELETE". It closes itself
// before it calls `confirm`.
class SourceDeleteConfirmationView : public DestructiveDeleteConfirmationView {
    Q_OBJECT
public:
    SourceDeleteConfirmationView(const QList<SourceDirectoryItem>& sources, std::function<void()> confirm,
                                 QWidget* parent = nullptr);

    static QString titleFor(int count);
    static QList<DestructiveDeleteMessageRun> messageFor(const QList<SourceDirectoryItem>& sources, ColorScheme scheme);
};

} // namespace tovan
