/*
 * Names the marks drawn over a PDF page, finds the one under a click, and computes the signature,
 * zoom and toolbar position for the view. A name written by userName travels with the drawn
 * overlay and is read back by parseUserName when hitTest meets it, so the two must agree on the
 * format. The functions hold no state: results depend on the arguments alone, and callers keep
 * earlier values, such as the last zoom, themselves.
 */
#include "sources/model/PDFMarks.h"

#include "sources/model/PDFWorkerProtocol.h"

#include "foundation/UuidText.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tovan {

QString pdfReaderMarkKind::rawValue(PDFReaderMarkKind kind)
{
    switch (kind) {
    case PDFReaderMarkKind::annotation: return QStringLiteral("annotation");
    case PDFReaderMarkKind::question: return QStringLiteral("question");
    case PDFReaderMarkKind::citation: return QStringLiteral("citation");
    }
    return {};
}

// Matching goes through rawValue, so both directions share one spelling, and case matters. A new
// kind must be added to this list as well as to the switch, or its names will not parse.
std::optional<PDFReaderMarkKind> pdfReaderMarkKind::fromRaw(const QString& raw)
{
    for (const auto kind : {PDFReaderMarkKind::annotation, PDFReaderMarkKind::question, PDFReaderMarkKind::citation})
        if (raw == rawValue(kind))
            return kind;
    return std::nullopt;
}

namespace pdfmarks {

namespace {
namespace pdfmarks_detail {
// The explicit seed gives equal texts equal hashes on each call, so an unchanged passage leaves
// the signature unchanged.
QString textHash(const QString& text) { return QString::number(qHash(text, size_t(0))); }
// A missing number becomes -1, which keeps it distinct from a real offset of 0.
QString number(const std::optional<qint64>& v) { return QString::number(v.value_or(-1)); }
QString idText(const std::optional<QUuid>& id) { return id ? uuid::upper(*id) : QString(); }
} // namespace pdfmarks_detail
} // namespace

QString userName(PDFReaderMarkKind kind, const QUuid& id)
{
    return QStringLiteral("Tovan|") + pdfReaderMarkKind::rawValue(kind) + u'|' + uuid::lower(id);
}

std::optional<MarkID> parseUserName(const QString& name)
{
    if (!name.startsWith(QLatin1String("Tovan|")))
        return std::nullopt;
    // Empty pieces are dropped before the count, so "Tovan|question|" yields two parts and is
    // refused.
    const QStringList parts = name.split(u'|', Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return std::nullopt;
    const auto kind = pdfReaderMarkKind::fromRaw(parts.at(1));
    const auto id = uuid::parse(parts.at(2));
    if (!kind || !id)
        return std::nullopt;
    return MarkID{*kind, *id};
}

std::optional<MarkID> hitTest(const QList<DrawnMark>& marks, const QPointF& point)
{
    // Marks are listed in drawing order, so walking backwards meets the topmost first. The search
    // ends at the first overlay hit even if its name does not parse; a mark lying beneath it is
    // not reported.
    for (auto it = marks.crbegin(); it != marks.crend(); ++it)
        if (it->bounds.adjusted(-2, -2, 2, 2).contains(point))
            return parseUserName(it->userName); // the topmost overlay decides, mark or not
    return std::nullopt;
}

double fitScale(double viewWidth, double pageWidth) { return pdfworker::fitScale(viewWidth, pageWidth); }
double readableFitScale(double viewWidth, double pageWidth) { return pdfworker::readableFitScale(viewWidth, pageWidth); }

double scaleFor(double fit, qint64 zoomPercent, double minimumScale, double maximumScale)
{
    return pdfworker::scaleFor(fit, zoomPercent, minimumScale, maximumScale);
}

bool zoomNeedsApplying(bool force, qint64 lastPercent, double lastWidth, qint64 percent, double width)
{
    // The width comparison is strict: going from 800 to 800.5 changes nothing, while 800.6 applies
    // the scale again.
    return force || lastPercent != percent || std::abs(lastWidth - width) > 0.5;
}

QString markSignature(const QList<SourceAnnotation>& annotations, const QList<SourceQuestionAnchor>& questions,
                      const QList<SourceAnswerCitation>& citations, const QList<PDFTextHighlight>& claims,
                      const QList<PDFTextHighlight>& contexts, const std::optional<QUuid>& focusedAnnotation,
                      const std::optional<QUuid>& focusedQuestion, const std::optional<QUuid>& focusedCitation)
{
    using namespace pdfmarks_detail;
    // Each kind of mark has its own list and prefix, so equal passages used as a claim and as a
    // context give different entries. Order counts too: the same marks in another order produce
    // another signature.
    QStringList a, q, c, claim, context;
    for (const auto& x : annotations)
        a << QStringLiteral("a:") + uuid::upper(x.id) + u':' + sourceAnnotationColor::rawValue(x.color) + u':'
                 + textHash(x.selectedText) + u':' + number(x.locator ? x.locator->startOffset : std::nullopt) + u':'
                 + number(x.locator ? x.locator->endOffset : std::nullopt) + u':' + x.comment.value_or(QString());
    for (const auto& x : questions)
        q << QStringLiteral("q:") + uuid::upper(x.questionID) + u':' + textHash(x.quoteText) + u':'
                 + number(x.locator.pageNumber) + u':' + number(x.locator.startOffset) + u':' + number(x.locator.endOffset);
    for (const auto& x : citations) {
        // The locator's page wins over the citation's own; with neither, the page is written as
        // -1.
        const std::optional<qint64> page = x.locator && x.locator->pageNumber ? x.locator->pageNumber : x.pageNumber;
        c << QStringLiteral("c:") + uuid::upper(x.id) + u':' + textHash(x.quoteText) + u':' + number(page) + u':'
                 + number(x.locator ? x.locator->startOffset : std::nullopt) + u':'
                 + number(x.locator ? x.locator->endOffset : std::nullopt);
    }
    for (const auto& x : claims)
        claim << QStringLiteral("claim:") + QString::number(x.pageNumber) + u':' + textHash(x.text);
    for (const auto& x : contexts)
        context << QStringLiteral("context:") + QString::number(x.pageNumber) + u':' + textHash(x.text);
    // Focus is part of the signature, so moving it from one mark to another changes the result
    // even when the marks are the same. An absent focus leaves its place empty between the colons.
    return a.join(u'|') + q.join(u'|') + c.join(u'|') + claim.join(u'|') + context.join(u'|') + QStringLiteral("focus:")
           + idText(focusedAnnotation) + u':' + idText(focusedQuestion) + u':' + idText(focusedCitation);
}

QPointF toolbarCenter(const QPointF& anchor, const QSizeF& host, double barWidth)
{
    // The inner maximum keeps the upper bound from falling below the lower one. In a host 800 wide
    // an anchor at 50 moves to 210 and one at 700 to 590; in a host 300 wide the upper bound would
    // be 90, so 210 is used.
    double x = std::min(std::max(anchor.x(), 210.0), std::max(host.width() - 210.0, 210.0));
    const double y = std::min(std::max(anchor.y(), 28.0), std::max(host.height() - 28.0, 28.0));
    if (barWidth > 0) {
        constexpr double margin = 8;
        // The left margin is applied last and therefore wins. A bar of 280 in a host of 300 moves
        // from 210 to 152; in a host of 280 the right limit gives 132, but the left one raises it
        // to 148, so the bar starts at 8 and runs over the right side.
        x = std::max(std::min(x, host.width() - margin - barWidth / 2), margin + barWidth / 2);
    }
    return {x, y};
}

} // namespace pdfmarks
} // namespace tovan
