#pragma once

#include "sources/model/PDFRemoteDocument.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <memory>
#include <optional>

namespace tovan {

// A place in a PDF: page (0-based, as QtPdf counts) and a point on it in page points.
struct PDFDestination {
    int page = 0;
    QPointF point;
    bool operator==(const PDFDestination&) const = default;
};

// A text selection in a PDF: one page and a character range of its text.
struct PDFSelectionRange {
    int page = 0;
    int start = 0;
    int end = 0;
    bool operator==(const PDFSelectionRange&) const = default;
};

// What lets an open document and the reading position outlive one page view: when a source moves
// between the canvas companion and the detached window, the new view finds the open document and
// the last position here. The view is held weakly.
class PDFReaderSession {
public:
    std::shared_ptr<PDFRemoteDocument> document;
    std::optional<PDFDestination> destination;
    std::optional<PDFSelectionRange> selection;
    QPointer<QObject> view;
};

} // namespace tovan
