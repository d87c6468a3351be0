/*
 * Turns plain facts about an open source (its kind, page counts, widths, flags) into what the
 * reading screen shows: labels, symbols, tints, enabled states and pane sizes. The functions are
 * free-standing and keep no state between calls, so an answer follows from the arguments and the
 * calls need no set order. The source kind drives most choices; it comes from the loaded content
 * or is inferred from the linked entry. Some functions must stay in step: the navigation state
 * with the page steps, and the content choice with the slide notice. The split works in two
 * stages, a drag giving a bounded fraction and the fraction then giving a pane width.
 */
#include "sources/model/SourceReaderScreenRules.h"

#include "platform/desktop/ExternalLinks.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovan::sourcereaderscreen {

double captionLeadingInset(bool isFullScreen, double trafficLightLeadingEdge, double trafficLightTrailingEdge)
{
    return isFullScreen ? trafficLightLeadingEdge : trafficLightTrailingEdge + 12;
}

SourceKind linkedSourceKind(const CanvasSourceSummary& summary, const QList<SourceDirectoryItem>& workspaceSources)
{
    for (const SourceDirectoryItem& item : workspaceSources)
        if (item.id == summary.id)
            return sourceKind::infer(item.mimeType, item.storagePath, item.title);
    return sourceKind::infer(summary.mimeType, QString(), summary.title);
}

// Loaded content wins without a look at the lists. An id that is not among the linked sources
// gives text, even when a workspace item has that id, because the workspace list is consulted only
// through a linked entry.
SourceKind headerKind(std::optional<SourceKind> contentKind, QUuid sourceID, const QList<CanvasSourceSummary>& sources,
                      const QList<SourceDirectoryItem>& workspaceSources)
{
    if (contentKind)
        return *contentKind;
    for (const CanvasSourceSummary& s : sources)
        if (s.id == sourceID)
            return linkedSourceKind(s, workspaceSources);
    return SourceKind::text;
}

// Collects the linked ids in a set first, so each workspace item costs one hash lookup instead of
// a scan of the linked list. The result is not cut to shownAddableSources here.
QList<SourceDirectoryItem> addableWorkspaceSources(const QList<CanvasSourceSummary>& sources,
                                                   const QList<SourceDirectoryItem>& workspaceSources)
{
    QSet<QUuid> linked;
    for (const CanvasSourceSummary& s : sources)
        linked.insert(s.id);
    QList<SourceDirectoryItem> out;
    for (const SourceDirectoryItem& item : workspaceSources)
        if (!linked.contains(item.id))
            out.append(item);
    return out;
}

bool switchButtonEnabled(const QList<CanvasSourceSummary>& sources, const QList<SourceDirectoryItem>& workspaceSources)
{
    return !sources.isEmpty() || !workspaceSources.isEmpty();
}

QString kindLabel(SourceKind kind)
{
    return sourceKind::displayName(kind);
}

QString kindTileSymbol(SourceKind kind)
{
    // With no default case, a compiler that checks enum switches can point out a kind added later;
    // the return after the switch covers a value outside the enumerators.
    switch (kind) {
    case SourceKind::pdf: return QStringLiteral("doc.text");
    case SourceKind::powerpoint: return QStringLiteral("rectangle.on.rectangle.angled");
    case SourceKind::website: return QStringLiteral("globe");
    case SourceKind::youtube: return QStringLiteral("play.rectangle");
    case SourceKind::markdown: return QStringLiteral("doc.text");
    case SourceKind::text: return QStringLiteral("doc.plaintext");
    }
    return {};
}

KindTint kindTint(SourceKind kind)
{
    switch (kind) {
    case SourceKind::pdf:
    case SourceKind::youtube: return KindTint::red;
    case SourceKind::powerpoint: return KindTint::orange;
    case SourceKind::website: return KindTint::green;
    case SourceKind::markdown:
    case SourceKind::text: return KindTint::blue;
    }
    return KindTint::blue;
}

bool isCompactBar(double width, std::optional<SourceKind> kind)
{
    // An empty kind compares unequal to pdf and so takes the 560 limit. A width of 600 is compact
    // for a PDF but not for a website; a width exactly at the limit is not compact.
    return width < (kind == SourceKind::pdf ? 700 : 560);
}

std::optional<SourceReaderSidebarMode> highlightedTab(std::optional<SourceReaderSidebarMode> hovered,
                                                      std::optional<SourceReaderSidebarMode> active)
{
    return hovered ? hovered : active;
}

QList<SourceAnnotation> visibleAnnotations(const QList<SourceAnnotation>& annotations)
{
    QList<SourceAnnotation> out;
    for (const SourceAnnotation& a : annotations)
        if (a.color != SourceAnnotationColor::green)
            out.append(a);
    return out;
}

std::optional<QString> tabCountText(SourceReaderSidebarMode mode, qsizetype count)
{
    if (mode == SourceReaderSidebarMode::search && count < 1)
        return std::nullopt;
    return QString::number(count);
}

QString tabTitle(SourceReaderSidebarMode mode)
{
    switch (mode) {
    case SourceReaderSidebarMode::search: return QStringLiteral("Search");
    case SourceReaderSidebarMode::annotations: return QStringLiteral("Annotations");
    case SourceReaderSidebarMode::questions: return QStringLiteral("Questions");
    case SourceReaderSidebarMode::citations: return QStringLiteral("Citations");
    }
    return {};
}

QString tabSymbol(SourceReaderSidebarMode mode)
{
    switch (mode) {
    case SourceReaderSidebarMode::search: return QStringLiteral("magnifyingglass");
    case SourceReaderSidebarMode::annotations: return QStringLiteral("highlighter");
    case SourceReaderSidebarMode::questions: return QStringLiteral("text.bubble");
    case SourceReaderSidebarMode::citations: return QStringLiteral("quote.opening");
    }
    return {};
}

QList<SourceReaderSidebarMode> barTabs(bool showsStudyTools)
{
    if (!showsStudyTools)
        return {SourceReaderSidebarMode::search};
    // The bar follows the order of allCases, so a mode added there appears here too and needs its
    // own case in tabTitle and tabSymbol, which otherwise give empty strings.
    return {sourceReaderSidebarMode::allCases.begin(), sourceReaderSidebarMode::allCases.end()};
}

Navigation navigation(std::optional<SourceKind> kind, qint64 selectedPage, qint64 pdfPageCount,
                      qsizetype sectionCount, qsizetype segmentCount)
{
    Navigation n;
    if (kind == SourceKind::pdf) {
        n.form = NavigationForm::pdfPages;
        // The total is raised to 1 for the text only: page 1 with a count of 0 reads "Page 1 of
        // 1", while the next button tests the real count and stays off.
        n.positionText = QStringLiteral("Page %1 of %2").arg(selectedPage).arg(std::max<qint64>(pdfPageCount, 1));
        n.previousEnabled = selectedPage >= 2;
        n.nextEnabled = selectedPage < pdfPageCount;
        return n;
    }
    if (kind == SourceKind::youtube) {
        const qint64 segments = std::max<qint64>(segmentCount, 1);
        n.form = NavigationForm::videoSegments;
        n.positionText =
            QStringLiteral("Segment %1 of %2").arg(std::min(segments, selectedPage)).arg(segments);
        n.previousEnabled = selectedPage >= 2;
        n.nextEnabled = selectedPage < segments;
        return n;
    }
    // No sections leaves the default state: form none, empty text, both buttons off. With sections
    // only the text is filled in and the buttons stay off.
    if (sectionCount == 0)
        return n;
    const qint64 total = sectionCount;
    n.form = NavigationForm::sectionText;
    n.positionText = QStringLiteral("%1 %2 of %3")
                         .arg(kind == SourceKind::powerpoint ? QStringLiteral("Slide") : QStringLiteral("Section"))
                         .arg(std::min(total, selectedPage))
                         .arg(total);
    return n;
}

qint64 nextPage(std::optional<SourceKind> kind, qint64 selectedPage, qint64 pdfPageCount, qsizetype segmentCount)
{
    if (kind == SourceKind::youtube)
        return std::min<qint64>(selectedPage + 1, std::max<qint64>(segmentCount, 1));
    // The cap is the bare page count, so a step from page 1 with a count of 0 gives 0; the caller
    // has to hold the page at 1 or more.
    return std::min(selectedPage + 1, pdfPageCount);
}

qint64 previousPage(std::optional<SourceKind> kind, qint64 selectedPage)
{
    if (kind == SourceKind::youtube)
        return std::max<qint64>(selectedPage - 1, 1);
    return selectedPage - 1;
}

QString zoomText(qint64 zoomPercent)
{
    return QString::number(zoomPercent) + QLatin1Char('%');
}

double studyToolsWidth(double totalWidth, double fraction)
{
    // Written as a negated test so that a NaN width is caught along with zero and negative ones.
    if (!(totalWidth > 0))
        return 0;
    const double available = totalWidth - readingRoom;
    // The reader's 350 comes before the pane's minimum. At a total of 1000 with fraction 0.3, the
    // bounds are 245 and 380 and the pane gets 300. At 500 only 150 is left, so both bounds become
    // 150; at 300 both are 0 and the pane vanishes. Taking the upper bound from at least the lower
    // one keeps them in order.
    const double lower = std::min(std::max(available, 0.0), smallestPane);
    const double upper = std::min(std::max(lower, available), largestPane);
    return std::min(std::max(totalWidth * fraction, lower), upper);
}

QPointF handleCentre(double paneWidth, double bodyHeight)
{
    // The floor of 36 is half of handleHeight, so in a low body the handle's top edge stops at 0.
    // A height of 600 gives 227; below 218 the floor applies.
    return {paneWidth + 0.5, std::max(bodyHeight * 0.5 - 73, 36.0)};
}

double clampFraction(double fraction)
{
    // std::clamp would let NaN through, so non-finite values fall back to the initial fraction
    // first.
    if (!std::isfinite(fraction))
        return initialFraction;
    return std::clamp(fraction, minimumFraction, maximumFraction);
}

double dragFraction(double x, double totalWidth, double fraction)
{
    if (!(totalWidth > 0))
        return fraction;
    // At a width of 1000, x = 400 gives 0.4, and x = 600 gives 0.6, held to 0.48.
    return clampFraction(x / totalWidth);
}

QString handleAccessibleValue(double paneWidth, double totalWidth)
{
    // The divisor is at least 1, which avoids dividing by zero. The share is cut, not rounded:
    // 299.9 of 1000 reads as 29 percent.
    const double share = paneWidth / std::max(totalWidth, 1.0) * 100;
    return QStringLiteral("Study tools pane %1 percent").arg(qint64(std::trunc(share)));
}

QString handleAccessibleLabel() { return QStringLiteral("Resize study tools and reader panes"); }
QString handleAccessibleHint() { return QStringLiteral("Drag horizontally to resize the panes."); }

ContentChoice contentChoice(SourceKind kind, bool showsSlides, bool hasPowerPointPreview, bool hasSignedURL)
{
    switch (kind) {
    case SourceKind::youtube: return ContentChoice::video;
    case SourceKind::powerpoint:
        return showsSlides && hasPowerPointPreview ? ContentChoice::slides : ContentChoice::readable;
    case SourceKind::pdf: return hasSignedURL ? ContentChoice::pdf : ContentChoice::preparingPDF;
    case SourceKind::website:
    case SourceKind::markdown:
    case SourceKind::text: return ContentChoice::readable;
    }
    return ContentChoice::readable;
}

// True in exactly the case where contentChoice falls back to readable text although slides were
// asked for; change the two conditions together.
bool showsSlidePreviewNotice(SourceKind kind, bool showsSlides, bool hasPowerPointPreview)
{
    return kind == SourceKind::powerpoint && showsSlides && !hasPowerPointPreview;
}

// Unlike the tile's symbols, markdown has its own here, and the default gives every other kind,
// including one added later, the plain document.
QString readableHeaderSymbol(SourceKind kind)
{
    switch (kind) {
    case SourceKind::powerpoint: return QStringLiteral("rectangle.on.rectangle.angled");
    case SourceKind::website: return QStringLiteral("globe");
    case SourceKind::markdown: return QStringLiteral("chevron.left.forwardslash.chevron.right");
    default: return QStringLiteral("doc.plaintext");
    }
}

std::optional<SourceReaderSearchResult> focusedSearchResult(const QList<SourceReaderSearchResult>& results,
                                                            std::optional<qsizetype> selectedIndex)
{
    // The index is signed, so both ends are checked; one left over from a longer result list gives
    // no result instead of reading past the end.
    if (selectedIndex && *selectedIndex >= 0 && *selectedIndex < results.size())
        return results.at(*selectedIndex);
    return std::nullopt;
}

bool canOpenOriginal(const std::optional<QUrl>& url)
{
    return url && externalLinks::isOpenable(*url);
}

QString timestampLabel(double seconds)
{
    // Past the 64-bit range the count is held at its end, so the cast below stays defined.
    constexpr double limit = 9.2e18;
    // NaN, zero and negative times pass neither branch and stay 0. Positive infinity is not
    // finite, so it needs its own branch to reach the limit.
    qint64 whole = 0;
    if (std::isfinite(seconds) && seconds > 0)
        whole = seconds >= limit ? qint64(limit) : qint64(std::trunc(seconds));
    else if (std::isinf(seconds) && seconds > 0)
        whole = qint64(limit);
    // Seconds are padded to two digits: 125.9 is cut to 125 and reads "2:05", and 3600 reads
    // "60:00".
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace tovan::sourcereaderscreen
