#pragma once

#include "contracts/sources/SourceKind.h"
#include "ui-kit/TovanPalette.h"

#include <QWidget>

namespace tovan {

// The coloured symbol of a source's kind in a 34 × 34 rounded square of the same colour, at the
// start of source rows and in the preview's header.
class SourceKindBadge : public QWidget {
    Q_OBJECT
public:
    explicit SourceKindBadge(SourceKind kind, QWidget* parent = nullptr);

    void setKind(SourceKind kind);
    SourceKind kind() const { return m_kind; }

    // pdf red, powerpoint orange, website blue, youtube pink, markdown purple, text teal.
    static SemanticColor colorRole(SourceKind kind);

    static constexpr int side = 34;
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    SourceKind m_kind;
};

} // namespace tovan
