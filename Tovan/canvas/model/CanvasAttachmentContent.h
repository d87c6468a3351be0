#pragma once

#include "contracts/canvas/CanvasSourceAnchor.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace tovan::attachmentContent {

// An image attachment by its own MIME type field (case-sensitive "image/" prefix); the data URL's
// header is not consulted.
bool isImage(const QString& mimeType);

// The bytes after the data URL's first comma, decoded as strict Base64 (RFC 4648 alphabet, padded to
// whole quanta; any other character, line breaks included, fails); nullopt without a comma or on a
// bad payload. Data URLs come from the backend, so nothing here is trusted.
std::optional<QByteArray> payload(const QString& dataUrl);

// The attachment's picture, or a null image when it is no image attachment, its payload does not
// decode, or the image reader refuses the bytes (including pictures past Qt's allocation limit).
QImage decodeImage(const CanvasQuestionAttachment& attachment);

// A byte count as the desktop's file managers write it (decimal units): "Zero KB", "1 byte",
// "512 bytes", "2 KB", "2.1 MB", "1.25 GB".
QString formattedByteCount(qint64 bytes);

} // namespace tovan::attachmentContent
