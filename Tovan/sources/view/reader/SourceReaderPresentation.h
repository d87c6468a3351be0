#pragma once

#include "sources/model/SourceReaderScreenRules.h"
#include "sources/model/SourceReaderSelection.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

// What the reading screen shows about itself rather than about the source: hover, open menus, the
// file switcher, the split. A new screen starts with these values; nothing here is stored. The
// screen's pieces (and the study-tools sidebar in its slot) read and write it through the screen.
struct SourceReaderPresentation {
    qint64 pdfPageCount = 1;
    PowerPointView powerPointView = PowerPointView::slides;
    std::optional<QUuid> editingAnnotationID;
    QString annotationComment;
    bool sourceSwitcherPresented = false;
    bool sourceSwitcherHovered = false;
    std::optional<QUuid> hoveredSourceSwitcherID;
    std::optional<SourceReaderSidebarMode> hoveredReaderMode;
    bool sidebarCollapseHovered = false;
    std::optional<QString> hoveredSearchResultID;
    std::optional<QUuid> hoveredAnnotationID;
    std::optional<QUuid> hoveredQuestionID;
    std::optional<QUuid> hoveredCitationID;
    std::optional<QUuid> annotationMenuPresentedID;
    std::optional<QString> hoveredAnnotationMenuItem;
    int visibleSearchResultCount = 5;
    double readerSidebarFraction = sourcereaderscreen::initialFraction;
    bool readerSidebarHandleHovered = false;
    bool readerSidebarHandleActive = false;
    bool searchFocused = false;

    bool operator==(const SourceReaderPresentation&) const = default;
};

} // namespace tovan
