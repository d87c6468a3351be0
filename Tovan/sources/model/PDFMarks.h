#pragma once

#include "contracts/sources/SourceAnnotation.h"
#include "contracts/sources/SourceReaderContent.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <optional>

// The pure geometry and naming of the PDF page view: mark names and their hit test, the mark
// signature that decides when marks are redrawn, the zoom relative to the fit width, and where the
// selection toolbar stands.
namespace tovan {

// The kinds of application mark drawn over a PDF page.
enum class PDFReaderMarkKind { annotation, question, citation };

namespace pdfReaderMarkKind {
QString rawValue(PDFReaderMarkKind kind);
std::optional<PDFReaderMarkKind> fromRaw(const QString& raw);
} // namespace pdfReaderMarkKind

// A passage to mark by page and text only (claim and question-context passages).
struct PDFTextHighlight {
    qint64 pageNumber = 1;
    QString text;
    bool operator==(const PDFTextHighlight&) const = default;
};

namespace pdfmarks {

struct MarkID {
    PDFReaderMarkKind kind = PDFReaderMarkKind::annotation;
    QUuid id;
    bool operator==(const MarkID&) const = default;
};

// "Tovan|<kind>|<lower-case uuid>": the one name of every overlay the application draws.
QString userName(PDFReaderMarkKind kind, const QUuid& id);
// The mark a name stands for: exactly three non-empty "|" parts, "Tovan", a known kind and a UUID
// in either case. Anything else is not an application mark.
std::optional<MarkID> parseUserName(const QString& name);

// One drawn overlay rectangle on a page, in page coordinates, in drawing order.
struct DrawnMark {
    QRectF bounds;
    QString userName;
};

// The hit test of a click at `point` on one page: the last drawn overlay whose bounds, grown by 2
// points on every side, hold the point decides. None when that overlay is not an application mark
// (or nothing is hit): the click is an ordinary one.
std::optional<MarkID> hitTest(const QList<DrawnMark>& marks, const QPointF& point);

// The scale at which the first page fills the view's width less 52 points, never below 0.1.
double fitScale(double viewWidth, double pageWidth);
// A PDF's fit: that scale, but never below the scale at which its text stays readable.
double readableFitScale(double viewWidth, double pageWidth);
// The view's scale for a zoom percent of the fit scale, within the view's bounds.
double scaleFor(double fit, qint64 zoomPercent, double minimumScale, double maximumScale);
// Whether the scale must be applied again: forced, another percent, or a width change above 0.5.
bool zoomNeedsApplying(bool force, qint64 lastPercent, double lastWidth, qint64 percent, double width);

// Changes whenever anything that is drawn changes; stable within one run only.
QString markSignature(const QList<SourceAnnotation>& annotations, const QList<SourceQuestionAnchor>& questions,
                      const QList<SourceAnswerCitation>& citations, const QList<PDFTextHighlight>& claims,
                      const QList<PDFTextHighlight>& contexts, const std::optional<QUuid>& focusedAnnotation,
                      const std::optional<QUuid>& focusedQuestion, const std::optional<QUuid>& focusedCitation);

// Where the selection toolbar's centre stands: 210 points from the sides and 28 from the top and
// bottom, whatever the anchor; at x 210 / y 28 in hosts too small for that. Given the bar's width,
// the bar is then kept wholly inside the host, 8 points from its sides (its leading end where the
// host is narrower still): in a narrow reader the rule alone pushed "Ask a question" past the edge.
QPointF toolbarCenter(const QPointF& anchor, const QSizeF& host, double barWidth = 0);

} // namespace pdfmarks
} // namespace tovan
