/*
 * Sorts a source into one kind from three loose texts and gives that kind its raw name, label and
 * icon name. The classifier lowers its inputs and tries its tests in a fixed order, so the first
 * match wins and plain text is what remains. The functions keep no state between calls.
 */
#include "contracts/sources/SourceKind.h"

#include <QStringList>

namespace tovan {

QString sourceKind::rawValue(SourceKind kind)
{
    switch (kind) {
    case SourceKind::pdf: return QStringLiteral("pdf");
    case SourceKind::powerpoint: return QStringLiteral("powerpoint");
    case SourceKind::website: return QStringLiteral("website");
    case SourceKind::youtube: return QStringLiteral("youtube");
    case SourceKind::markdown: return QStringLiteral("markdown");
    case SourceKind::text: return QStringLiteral("text");
    }
    // Reached only by a value outside the enumeration, which gives a null string.
    return {};
}

// Searches with rawValue itself, so the spellings live in one switch. A new kind must also join
// allCases, or its raw name reads as nullopt.
std::optional<SourceKind> sourceKind::fromRaw(const QString& raw)
{
    for (const SourceKind kind : allCases)
        if (raw == rawValue(kind))
            return kind;
    return std::nullopt;
}

QString sourceKind::displayName(SourceKind kind)
{
    switch (kind) {
    case SourceKind::pdf: return QStringLiteral("PDF");
    case SourceKind::powerpoint: return QStringLiteral("PowerPoint");
    case SourceKind::website: return QStringLiteral("Website");
    case SourceKind::youtube: return QStringLiteral("YouTube");
    case SourceKind::markdown: return QStringLiteral("Markdown");
    case SourceKind::text: return QStringLiteral("Text");
    }
    return {};
}

QString sourceKind::symbolName(SourceKind kind)
{
    switch (kind) {
    case SourceKind::pdf: return QStringLiteral("doc.richtext");
    case SourceKind::powerpoint: return QStringLiteral("rectangle.on.rectangle.angled");
    case SourceKind::website: return QStringLiteral("globe");
    case SourceKind::youtube: return QStringLiteral("play.rectangle");
    case SourceKind::markdown: return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case SourceKind::text: return QStringLiteral("doc.plaintext");
    }
    return {};
}

SourceKind sourceKind::infer(const QString& mimeType, const QString& storagePath, const QString& title)
{
    const QString path = storagePath.toLower();
    // Only the first non-empty ";"-piece names the type; parameters such as "name=report.pdf" do not.
    QString mime;
    // For ";;Application/PDF;name=a.md" this takes "application/pdf". Spaces around the piece
    // stay, which the contains() tests below tolerate. With an empty type, the path and title
    // decide alone.
    for (const QString& piece : mimeType.split(u';', Qt::SkipEmptyParts)) {
        mime = piece.toLower();
        break;
    }
    const QString name = title.toLower();

    // Imported videos and web pages are marked in their storage path, whatever their type says.
    if (path.contains(u"-youtube"))
        return SourceKind::youtube;
    if (path.contains(u"-web-"))
        return SourceKind::website;
    // Type and title count equally within one test, but the order of tests ranks the kinds:
    // "text/markdown" with the title "notes.pdf" gives pdf.
    if (mime.contains(u"pdf") || name.endsWith(u".pdf"))
        return SourceKind::pdf;
    if (mime.contains(u"presentation") || mime.contains(u"powerpoint") || name.endsWith(u".ppt")
        || name.endsWith(u".pptx"))
        return SourceKind::powerpoint;
    if (mime.contains(u"markdown") || name.endsWith(u".md"))
        return SourceKind::markdown;
    return SourceKind::text;
}

} // namespace tovan
