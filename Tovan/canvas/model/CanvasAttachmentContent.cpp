/*
 * Turns an attachment's data URL into bytes and then a picture, and writes byte counts as short
 * text. Decoding runs through stages that each can stop it: the MIME type, the comma, the Base64
 * check, the decoder and the image reader. Failure comes back as nullopt or a null image, not as
 * an exception.
 */
#include "canvas/model/CanvasAttachmentContent.h"

#include <QBuffer>
#include <QImageReader>
#include <QLocale>

#include <cmath>
#include <cstdlib>
#include <iterator>

namespace tovan::attachmentContent {

bool isImage(const QString& mimeType)
{
    return mimeType.startsWith(QLatin1String("image/"), Qt::CaseSensitive);
}

namespace {

bool isBase64Alphabet(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/';
}

bool isStrictBase64(QStringView text)
{
    if (text.size() % 4 != 0)
        return false;
    // At most two trailing '=' count as padding. In "Q===" the third one falls into the alphabet
    // check below and fails, while "QQ==" passes. Empty text passes too and decodes to no bytes.
    qsizetype padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == QLatin1Char('='))
        ++padding;
    for (qsizetype i = 0; i < text.size() - padding; ++i)
        if (!isBase64Alphabet(text[i]))
            return false;
    return true;
}

} // namespace

std::optional<QByteArray> payload(const QString& dataUrl)
{
    const qsizetype comma = dataUrl.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    const QStringView text = QStringView(dataUrl).mid(comma + 1);
    if (!isStrictBase64(text))
        return std::nullopt;
    // The check above let only ASCII through, so the Latin-1 conversion loses nothing.
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

QImage decodeImage(const CanvasQuestionAttachment& attachment)
{
    if (!isImage(attachment.mimeType))
        return {};
    auto bytes = payload(attachment.dataUrl);
    // A data URL that ends at its comma has a valid but empty payload, so emptiness needs its own
    // test.
    if (!bytes || bytes->isEmpty())
        return {};
    // The buffer reads from `bytes` in place, so `bytes` must stay alive and unchanged until the
    // read is done.
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the image's metadata, so a rotated photo comes out
    // upright.
    reader.setAutoTransform(true);
    return reader.read(); // null on unreadable bytes and past the reader's allocation limit
}

QString formattedByteCount(qint64 bytes)
{
    const QLocale locale;
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    if (std::llabs(bytes) < 1000)
        return locale.toString(bytes) + (std::llabs(bytes) == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    struct Unit {
        const char* name;
        double size;
        int decimals;
    };
    static constexpr Unit units[] = {{"KB", 1e3, 0}, {"MB", 1e6, 1}, {"GB", 1e9, 2}, {"TB", 1e12, 2}, {"PB", 1e15, 2}};
    const double value = std::abs(double(bytes));
    for (size_t i = 0; i < std::size(units); ++i) {
        const Unit& unit = units[i];
        const double scale = std::pow(10.0, unit.decimals);
        // Rounds to the unit's decimals before the unit is settled: 1,250,000 bytes give 1.25,
        // then 12.5 rounds to 13, so the text is "1.3 MB".
        const double rounded = std::round(value / unit.size * scale) / scale;
        if (rounded >= 1000 && i + 1 < std::size(units))
            continue; // 999,999 bytes read as 1 MB, not 1,000 KB
        QString number = locale.toString(rounded, 'f', unit.decimals);
        if (unit.decimals > 0) { // "2 MB", not "2.0 MB"
            const QString point = locale.decimalPoint();
            // Zeros go only while a decimal point is present, so "10.0" shrinks to "10." and then
            // to "10", not to "1".
            while (number.endsWith(QLatin1Char('0')) && number.contains(point))
                number.chop(1);
            if (number.endsWith(point))
                number.chop(point.size());
        }
        return (bytes < 0 ? locale.negativeSign() : QString()) + number + QLatin1Char(' ') + QLatin1String(unit.name);
    }
    // Not reached: the last unit takes whatever value the smaller ones passed on.
    return {};
}

} // namespace tovan::attachmentContent
