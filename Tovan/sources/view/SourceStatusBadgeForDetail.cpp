/*
 * Builds a bold caption label over a faint fill, the secondary label colour at 0.09 opacity.
 */
#include "sources/view/SourceStatusBadgeForDetail.h"

#include "ui-kit/TovanPalette.h"
#include "ui-kit/WidgetColorScheme.h"

namespace tovan {

// Both colours are worked out once, here, from the parent's colour scheme; the fill is an argument
// to the base constructor, so this widget cannot be asked yet.
SourceStatusBadgeForDetail::SourceStatusBadgeForDetail(const QString& label, QWidget* parent)
    : sourcedetail::ShapeLabel(label,
                               sourcedetail::withOpacity(TovanPalette::color(SemanticColor::secondaryLabel,
                                                                             colorSchemeOf(parent)),
                                                         0.09),
                               9, 5, -1, parent)
{
    setObjectName(QStringLiteral("statusBadge"));
    setFont(TovanFonts::font(TextStyle::caption, FontWeight::bold));
    sourcedetail::setTextColor(this, TovanPalette::color(SemanticColor::label, colorSchemeOf(parent)));
}

} // namespace tovan
