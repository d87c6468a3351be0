#pragma once

#include "contracts/sources/SourceKind.h"
#include "ui-kit/TovanPalette.h"

#include <QWidget>

namespace tovan {

// The reading screen's icon of a source kind: the kind's symbol in its tint over a rounded square of
// the same tint, `side` points wide (the header and the files panel rows use 26).
class SourceReaderKindTile : public QWidget {
    Q_OBJECT
public:
    explicit SourceReaderKindTile(int side, QWidget* parent = nullptr);
    void setKind(SourceKind kind);
    SourceKind kind() const { return m_kind; }
    static SemanticColor tintRole(SourceKind kind);
    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_side;
    SourceKind m_kind = SourceKind::text;
};

} // namespace tovan
