/*
 * Copies where a live page view stands, and the first piece of its text selection, back into its
 * session; a view without a document changes nothing.
 */
#include "sources/view/PDFReaderPositionCapture.h"

#include "sources/view/TovanPDFView.h"

namespace tovan {

void capturePDFReaderPosition(PDFReaderSession& session)
{
    auto* view = qobject_cast<TovanPDFView*>(session.view.data());
    if (!view || !view->document())
        return;
    session.destination = view->currentDestination();
    // Cleared first, so a missing or empty selection does not leave an older range behind.
    session.selection.reset();
    if (const auto& selection = view->currentSelection(); selection && !selection->isEmpty()) {
        const PDFTextSelection::Piece& first = selection->pieces.first();
        session.selection = PDFSelectionRange{first.page, first.start, first.end};
    }
}

} // namespace tovan
