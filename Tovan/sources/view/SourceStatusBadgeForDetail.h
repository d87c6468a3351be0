#pragma once

#include "sources/view/SourceDetailWidgets.h"

namespace tovan {

// The capsule the detail header shows while a source has no learning map: its status label in
// bold caption type on the secondary colour at 9 %.
class SourceStatusBadgeForDetail : public sourcedetail::ShapeLabel {
    Q_OBJECT
public:
    explicit SourceStatusBadgeForDetail(const QString& label, QWidget* parent = nullptr);
};

} // namespace tovan
