#pragma once

#include "sources/model/PDFReaderSession.h"

namespace tovan {

// Stores the position (the page and point at the top of the view) and the text selection of the
// page view that shows the session into the session, so the next view of that document opens
// there. A session without a live page view is left as it is.
void capturePDFReaderPosition(PDFReaderSession& session);

} // namespace tovan
