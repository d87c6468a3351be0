#pragma once

// Values the question pictures share: ids and a source anchor with an attached image.

#include "contracts/canvas/CanvasQuestion.h"

#include <QUuid>

namespace tovan::pictures {

inline QUuid pictureUuid(int n)
{
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Page 12 with `quote`, and one attached PNG.
inline CanvasSourceAnchor anchorWithSpectrumImage(const QString& quote)
{
    CanvasSourceAnchor anchor;
    anchor.pageNumber = 12;
    anchor.quoteText = quote;
    CanvasQuestionAttachment image;
    image.id = QStringLiteral("file-1");
    image.name = QStringLiteral("spectrum.png");
    image.mimeType = QStringLiteral("image/png");
    image.size = 48213;
    image.dataUrl = QStringLiteral("data:image/png;base64,");
    anchor.attachments = QList<CanvasQuestionAttachment>{image};
    return anchor;
}

} // namespace tovan::pictures
