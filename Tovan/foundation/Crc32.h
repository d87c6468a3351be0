#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace tovan::crc32 {

// The CRC-32 of ZIP and gzip (the reflected 0xEDB88320 polynomial). `running` is the value of the
// bytes before these, so a long file is summed piece by piece.
quint32 update(quint32 running, QByteArrayView bytes);
inline quint32 of(QByteArrayView bytes) { return update(0, bytes); }

} // namespace tovan::crc32
