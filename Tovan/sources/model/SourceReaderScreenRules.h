#pragma once

#include "contracts/canvas/NotebookCanvasSnapshot.h"
#include "contracts/sources/SourceAnnotation.h"
#include "contracts/sources/SourceDirectory.h"
#include "contracts/sources/SourceKind.h"
#include "contracts/sources/SourceReaderContent.h"
#include "sources/model/SourceReaderSelection.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// The reading screen's rules that need no window: sizes of the study-tools split, the reader bar's
// form and labels, the header's insets and kind, the files panel's lists. The screen's widgets
// only lay out and paint what these give.
namespace tovan::sourcereaderscreen {

// ---- Screen -----------------------------------------------------------------------------------------
inline constexpr int minimumWidth = 520;
inline constexpr int minimumHeight = 540;
// The narrowest the screen still lays out in full: a source pane beside the canvas in an 800-point
// window is 360 wide, and the header's controls must all stay in it.
inline constexpr int narrowestWidth = 360;
inline constexpr int headerHeight = 92;
inline constexpr int captionRowHeight = 48;
inline constexpr int titleRowHeight = 44;
inline constexpr int readerBarHeight = 52;

// ---- Header -----------------------------------------------------------------------------------------
// Where the caption row starts: past the window buttons when windowed, at their leading edge in full
// screen.
double captionLeadingInset(bool isFullScreen, double trafficLightLeadingEdge, double trafficLightTrailingEdge);
// The kind the header shows: the loaded content's, else the linked entry's, else text.
SourceKind headerKind(std::optional<SourceKind> contentKind, QUuid sourceID, const QList<CanvasSourceSummary>& sources,
                      const QList<SourceDirectoryItem>& workspaceSources);
// The kind of a linked file: the workspace item with its id when there is one (its storage path
// counts), else its own MIME type and title.
SourceKind linkedSourceKind(const CanvasSourceSummary& summary, const QList<SourceDirectoryItem>& workspaceSources);
// Workspace sources not linked to the notebook, in workspace order.
QList<SourceDirectoryItem> addableWorkspaceSources(const QList<CanvasSourceSummary>& sources,
                                                   const QList<SourceDirectoryItem>& workspaceSources);
inline constexpr int shownAddableSources = 5;
bool switchButtonEnabled(const QList<CanvasSourceSummary>& sources, const QList<SourceDirectoryItem>& workspaceSources);

// The label and icon of a kind in the files panel and the header tile; the tint's role name is the
// palette's (red, orange, green, blue).
QString kindLabel(SourceKind kind);
QString kindTileSymbol(SourceKind kind);
enum class KindTint { red, orange, green, blue };
KindTint kindTint(SourceKind kind);

// ---- Reader bar -------------------------------------------------------------------------------------
// Below 700 pt for a PDF, below 560 pt otherwise (no kind included), the bar shows icons only.
bool isCompactBar(double width, std::optional<SourceKind> kind);
// The highlighted tab: the hovered one, else the open mode, else none.
std::optional<SourceReaderSidebarMode> highlightedTab(std::optional<SourceReaderSidebarMode> hovered,
                                                      std::optional<SourceReaderSidebarMode> active);
// The learner's highlights: every annotation but the green question-context marks, in order.
QList<SourceAnnotation> visibleAnnotations(const QList<SourceAnnotation>& annotations);
// The tab's number as shown, or none: search shows it from 1, the others always.
std::optional<QString> tabCountText(SourceReaderSidebarMode mode, qsizetype count);
QString tabTitle(SourceReaderSidebarMode mode);
QString tabSymbol(SourceReaderSidebarMode mode);
QList<SourceReaderSidebarMode> barTabs(bool showsStudyTools);

// ---- Navigation -------------------------------------------------------------------------------------
enum class NavigationForm { pdfPages, videoSegments, sectionText, none };
struct Navigation {
    NavigationForm form = NavigationForm::none;
    QString positionText; // page, segment or section text; empty for none
    bool previousEnabled = false;
    bool nextEnabled = false;
    bool operator==(const Navigation&) const = default;
};
inline constexpr double videoSegmentWindow = 180;
// `segmentCount` is the video transcript's (used for youtube only).
Navigation navigation(std::optional<SourceKind> kind, qint64 selectedPage, qint64 pdfPageCount,
                      qsizetype sectionCount, qsizetype segmentCount);
// What a step gives; the model keeps the page at 1 or more.
qint64 nextPage(std::optional<SourceKind> kind, qint64 selectedPage, qint64 pdfPageCount, qsizetype segmentCount);
qint64 previousPage(std::optional<SourceKind> kind, qint64 selectedPage);
QString zoomText(qint64 zoomPercent);
inline constexpr qint64 zoomStep = 10;

// ---- Study-tools split ------------------------------------------------------------------------------
inline constexpr double readingRoom = 350;
inline constexpr double smallestPane = 245;
inline constexpr double largestPane = 380;
inline constexpr double initialFraction = 0.3;
inline constexpr double minimumFraction = 0.2;
inline constexpr double maximumFraction = 0.48;
inline constexpr double accessibilityStep = 0.04;
inline constexpr double handleWidth = 24;
inline constexpr double handleHeight = 72;

double studyToolsWidth(double totalWidth, double fraction);
QPointF handleCentre(double paneWidth, double bodyHeight);
double clampFraction(double fraction);
// The fraction a drag to `x` asks for; unchanged when the body has no width.
double dragFraction(double x, double totalWidth, double fraction);
QString handleAccessibleValue(double paneWidth, double totalWidth);
QString handleAccessibleLabel();
QString handleAccessibleHint();

// ---- Content ----------------------------------------------------------------------------------------
enum class ContentChoice { video, slides, preparingPDF, pdf, readable };
ContentChoice contentChoice(SourceKind kind, bool showsSlides, bool hasPowerPointPreview, bool hasSignedURL);
bool showsSlidePreviewNotice(SourceKind kind, bool showsSlides, bool hasPowerPointPreview);
QString readableHeaderSymbol(SourceKind kind);
// The search result in focus: the selected index when it lies within the results.
std::optional<SourceReaderSearchResult> focusedSearchResult(const QList<SourceReaderSearchResult>& results,
                                                            std::optional<qsizetype> selectedIndex);
// "Open original" is offered only for an http or https address with a host.
bool canOpenOriginal(const std::optional<QUrl>& url);

// ---- Labels -----------------------------------------------------------------------------------------
// Minutes and seconds, "%d:%02d", minutes counting past 59; negative and non-finite times read 0:00,
// a time past the 64-bit range reads as that range's largest minute count.
QString timestampLabel(double seconds);

} // namespace tovan::sourcereaderscreen
