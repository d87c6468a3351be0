#include "sources/view/SourceTextReader.h"

#include "platform/desktop/ExternalLinks.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QVBoxLayout>

#include <array>

namespace tovan {

namespace sourcetextreader_detail {

QColor annotationMarkColor(SourceAnnotationColor color, bool focused)
{
    SemanticColor role = SemanticColor::yellow;
    switch (color) {
    case SourceAnnotationColor::pink: role = SemanticColor::pink; break;
    case SourceAnnotationColor::orange: role = SemanticColor::orange; break;
    case SourceAnnotationColor::yellow: role = SemanticColor::yellow; break;
    case SourceAnnotationColor::blue: role = SemanticColor::blue; break;
    case SourceAnnotationColor::purple: role = SemanticColor::purple; break;
    case SourceAnnotationColor::green: role = SemanticColor::green; break;
    }
    return TovanPalette::withAlpha(TovanPalette::color(role), sourcetext::markAlpha(SourceTextMarkKind::annotation, focused));
}

QColor markColor(const sourcetext::DrawnMark& mark)
{
    switch (mark.kind) {
    case SourceTextMarkKind::annotation:
        return annotationMarkColor(mark.color.value_or(SourceAnnotationColor::yellow), mark.focused);
    case SourceTextMarkKind::question:
        return TovanPalette::withAlpha(TovanPalette::color(SemanticColor::green), sourcetext::markAlpha(mark.kind, mark.focused));
    case SourceTextMarkKind::citation:
        return TovanPalette::withAlpha(TovanPalette::color(SemanticColor::orange), sourcetext::markAlpha(mark.kind, mark.focused));
    }
    return {};
}

// Only what the font names (family, style hint, size, weight): every piece and line break of the
// text hashes and compares its format, and a format of fewer properties costs less each time.
QTextCharFormat fontFormat(const QFont& font)
{
    QTextCharFormat f;
    f.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    return f;
}

// Characters past which a text is expected to overflow the reader.
constexpr int likelyScrollingLength = 20000;

QTextCharFormat lineFormat(sourcetext::LineStyle style)
{
    switch (style) {
    case sourcetext::LineStyle::heading1: return fontFormat(TovanFonts::font(24, FontWeight::bold));
    case sourcetext::LineStyle::heading2: return fontFormat(TovanFonts::font(19, FontWeight::semibold));
    case sourcetext::LineStyle::heading3: return fontFormat(TovanFonts::font(16, FontWeight::semibold));
    case sourcetext::LineStyle::code: {
        QTextCharFormat f = fontFormat(TovanFonts::font(13, FontWeight::regular, FontDesign::monospaced));
        f.setBackground(TovanPalette::withAlpha(TovanPalette::quaternaryLabel(), 0.1));
        return f;
    }
    }
    return {};
}

// A format laid over [start, end) of a body. Runs that share one format (line styles, hits) carry
// the same `shared` key, so the pieces they cover can reuse one merged format.
struct FormatRun {
    qsizetype start = 0;
    qsizetype end = 0;
    QTextCharFormat format;
    int shared = -1; // -1: a format of its own (a link or a mark)
};

// Inserts `text` piece by piece, each piece in the base format with every run that covers it merged
// in, in order: the same result as merging each run over the inserted text, without re-splitting
// the document's fragments for every run. `merged` keeps the formats made of shared runs alone
// from one body to the next; a reused format is also one the document knows at once. Before each
// offset of `breaks` (ascending) a paragraph break of the document's own goes in.
void insertRuns(QTextCursor& cursor, const QString& text, const QTextCharFormat& base, const QList<FormatRun>& runs,
                QHash<QList<int>, QTextCharFormat>& merged, const QList<qsizetype>& breaks)
{
    const qsizetype length = text.size();
    // Where each run starts and ends, clamped to the text; empty runs cover nothing.
    struct Edge {
        qsizetype at;
        qsizetype run;
        bool opens;
    };
    QList<Edge> edges;
    edges.reserve(runs.size() * 2);
    for (qsizetype r = 0; r < runs.size(); ++r) {
        const FormatRun& run = runs.at(r);
        const qsizetype from = std::clamp<qsizetype>(run.start, 0, length);
        const qsizetype to = std::clamp<qsizetype>(run.end, 0, length);
        if (to <= from)
            continue;
        edges.append({from, r, true});
        edges.append({to, r, false});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.at < b.at; });

    QList<qsizetype> open; // the runs covering the current piece, in drawing order
    QList<int> key;
    qsizetype e = 0;
    qsizetype b = 0;
    qsizetype from = 0;
    while (from < length) {
        for (; e < edges.size() && edges.at(e).at == from; ++e) {
            const Edge& edge = edges.at(e);
            if (edge.opens)
                open.insert(std::lower_bound(open.begin(), open.end(), edge.run), edge.run);
            else
                open.removeOne(edge.run);
        }
        for (; b < breaks.size() && breaks.at(b) <= from; ++b) {
            if (breaks.at(b) != from || from == 0)
                continue;
            // The piece before runs on into the next with no paragraph gap between them.
            const QTextBlockFormat paragraph = cursor.blockFormat();
            QTextBlockFormat joined = paragraph;
            joined.setBottomMargin(0);
            cursor.setBlockFormat(joined);
            cursor.insertBlock(paragraph, base);
        }
        qsizetype to = e < edges.size() ? edges.at(e).at : length;
        if (b < breaks.size())
            to = std::min(to, breaks.at(b));
        const QString piece = text.mid(from, to - from);
        if (open.isEmpty()) {
            cursor.insertText(piece, base);
        } else {
            key.clear();
            for (const qsizetype r : open) {
                if (runs.at(r).shared < 0) {
                    key.clear();
                    break;
                }
                key.append(runs.at(r).shared);
            }
            if (!key.isEmpty()) {
                auto it = merged.find(key);
                if (it == merged.end()) {
                    QTextCharFormat format = base;
                    for (const qsizetype r : open)
                        format.merge(runs.at(r).format);
                    it = merged.insert(key, format);
                }
                cursor.insertText(piece, it.value());
            } else {
                QTextCharFormat format = base;
                for (const qsizetype r : open)
                    format.merge(runs.at(r).format);
                cursor.insertText(piece, format);
            }
        }
        from = to;
    }
}

} // namespace
using namespace sourcetextreader_detail;

SourceTextReader::SourceTextReader(QWidget* parent, LinkOpener opener) : QWidget(parent), m_opener(std::move(opener))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QTextBrowser(this);
    // Links are ours to judge: the browser never follows or opens one itself.
    m_view->setOpenLinks(false);
    m_view->setOpenExternalLinks(false);
    m_view->setReadOnly(true);
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                    Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setUndoRedoEnabled(false);
    layout->addWidget(m_view);
    m_selectionBar = new SourceSelectionToolbarHost(this, &m_inputs);
    applyLook();

    connect(m_view, &QTextBrowser::anchorClicked, this, &SourceTextReader::activateLink);
    // Wheel, keys, and the bar itself: the learner moves on from the passage.
    connect(m_view->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { m_keptInView.reset(); });
    connect(m_view, &QTextEdit::selectionChanged, this, [this] {
        if (!m_rendering)
            reportSelection();
    });
    render(true);
}

void SourceTextReader::applyLook()
{
    QPalette p = m_view->palette();
    p.setColor(QPalette::Base, TovanPalette::textBackground());
    p.setColor(QPalette::Text, TovanPalette::label());
    p.setColor(QPalette::Highlight, TovanPalette::withAlpha(TovanPalette::color(SemanticColor::yellow), 0.38));
    p.setColor(QPalette::HighlightedText, TovanPalette::label());
    p.setColor(QPalette::Link, TovanPalette::link());
    m_view->setPalette(p);
}

void SourceTextReader::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        if (m_view == nullptr)
            return;
        // Colours are written into the document: rebuild it in the new scheme, staying in place.
        applyLook();
        const int at = m_view->verticalScrollBar()->value();
        m_renderSignature.clear();
        const qint64 last = m_lastPage;
        render(false);
        m_lastPage = last;
        m_view->verticalScrollBar()->setValue(at);
    }
}

void SourceTextReader::setInputs(const SourceTextReaderInputs& inputs)
{
    const bool newRequest = inputs.passageNavigationRequestID != m_inputs.passageNavigationRequestID;
    m_inputs = inputs;
    const int rendered = m_renderCount;
    render(true);
    // A rebuild has scrolled already; a new request alone goes to the passage again.
    scrollToSelectedPage(newRequest && m_renderCount == rendered);
    m_selectionBar->refresh(); // a draft opened or closed changes the question button
}

void SourceTextReader::render(bool scrollAfter)
{
    const SourceTextReaderInputs& in = m_inputs;
    const sourcetext::FocusIDs focus{in.focusedAnnotationID, in.focusedQuestionID, in.focusedCitationID};
    const QString signature = sourcetext::renderSignature(
        in.content.sections, in.annotations, in.questions, in.citations, in.query, focus,
        in.focusedSearchResult ? std::optional<QString>(in.focusedSearchResult->id) : std::nullopt, &m_sectionHashes);
    if (signature == m_renderSignature && m_renderCount > 0)
        return;
    m_renderSignature = signature;
    ++m_renderCount;
    m_rendering = true;

    // Kept as text positions: the new document may break its paragraphs elsewhere.
    const QTextCursor previous = m_view->textCursor();
    const qsizetype selectionAnchor = m_breaks.toText(previous.anchor());
    const qsizetype selectionPosition = m_breaks.toText(previous.position());

    // Built apart from the view, which takes it whole at the end: the view then lays out only
    // what it shows and the rest in the background, rather than the whole text on every edit.
    auto* doc = new QTextDocument(m_view);
    doc->setUndoRedoEnabled(false);
    doc->setDocumentMargin(0);
    QTextFrameFormat frame = doc->rootFrame()->frameFormat();
    frame.setLeftMargin(38);
    frame.setRightMargin(38);
    frame.setTopMargin(30);
    frame.setBottomMargin(30);
    doc->rootFrame()->setFrameFormat(frame);

    const QColor label = TovanPalette::label();
    QTextCharFormat labelFormat = fontFormat(TovanFonts::font(20, FontWeight::semibold));
    labelFormat.setForeground(label);
    QTextBlockFormat labelBlock;
    labelBlock.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
    labelBlock.setBottomMargin(12);
    QTextCharFormat baseFormat = fontFormat(in.kind == SourceKind::text
                                                ? TovanFonts::font(14, FontWeight::regular, FontDesign::monospaced)
                                                : TovanFonts::font(15));
    baseFormat.setForeground(label);
    QTextBlockFormat bodyBlock;
    bodyBlock.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
    bodyBlock.setBottomMargin(8);
    const QTextCharFormat separatorFormat = fontFormat(TovanFonts::font(18));

    m_spans = sourcetext::sectionSpans(in.content.sections);
    m_breaks.clear();
    // Marks by the section whose body holds them (each lies inside one body).
    QList<QList<sourcetext::DrawnMark>> marksBySection(m_spans.size());
    for (const auto& mark : sourcetext::drawnMarks(m_spans, in.content.sections, in.annotations, in.questions,
                                                    in.citations, focus)) {
        for (qsizetype i = 0; i < m_spans.size(); ++i) {
            const auto& body = m_spans.at(i).bodyRange;
            if (mark.range.location >= body.location && mark.range.location < body.location + std::max<qsizetype>(body.length, 1)) {
                marksBySection[i].append(mark);
                break;
            }
        }
    }

    const QColor link = TovanPalette::link();
    QTextCharFormat hit;
    hit.setBackground(TovanPalette::withAlpha(TovanPalette::color(SemanticColor::teal), 0.2));
    // Made once per render, indexed by style; the hit's shared key follows them.
    std::array<QTextCharFormat, 4> lineFormats;
    for (const auto style : {sourcetext::LineStyle::heading1, sourcetext::LineStyle::heading2,
                             sourcetext::LineStyle::heading3, sourcetext::LineStyle::code})
        lineFormats.at(std::size_t(style)) = lineFormat(style);
    const int hitKey = int(lineFormats.size());
    QHash<QList<int>, QTextCharFormat> merged;
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.setBlockFormat(labelBlock);
    for (qsizetype i = 0; i < in.content.sections.size(); ++i) {
        const SourceReaderSection& section = in.content.sections.at(i);
        const qsizetype bodyStart = m_spans.at(i).bodyRange.location;
        cursor.setBlockFormat(labelBlock);
        cursor.insertText(sourcetext::displayText(section.label), labelFormat);
        cursor.insertBlock(bodyBlock, baseFormat);

        // Everything drawn over the body, in drawing order: line styles, web addresses, query hits,
        // then the marks, so that where they overlap the later one's colour and link win.
        QList<FormatRun> runs;
        for (const auto& line : sourcetext::styledLines(section.text)) {
            const int style = int(line.style);
            runs.append({line.range.location, line.range.location + line.range.length,
                         lineFormats.at(std::size_t(style)), style});
        }
        for (const auto& address : sourcetext::webAddresses(section.text)) {
            QTextCharFormat f;
            f.setAnchor(true);
            f.setAnchorHref(address.url.toString(QUrl::FullyEncoded));
            f.setForeground(link);
            f.setFontUnderline(true);
            runs.append({address.range.location, address.range.location + address.range.length, f});
        }
        for (const auto& r : sourcetext::queryHits(section.text, in.query))
            runs.append({r.location, r.location + r.length, hit, hitKey});
        for (const auto& mark : marksBySection.at(i)) {
            QTextCharFormat f;
            f.setBackground(markColor(mark));
            f.setAnchor(true);
            f.setAnchorHref(sourcetext::markLink(mark.kind, mark.id));
            f.setFontUnderline(false);
            f.setForeground(label);
            runs.append({mark.range.location - bodyStart, mark.range.location - bodyStart + mark.range.length, f});
        }
        const sourcetext::ShownBody shown = sourcetext::shownBody(section.text);
        for (const qsizetype at : shown.breaks)
            m_breaks.append(bodyStart + at);
        if (shown.breaks.isEmpty()) {
            insertRuns(cursor, shown.text, baseFormat, runs, merged, shown.breaks);
        } else {
            // A run of thousands of units without a blank is data (minified, Base64, brackets), not
            // prose: it goes without OpenType shaping, which for such runs costs many times the
            // layout itself (complex scripts are still shaped).
            QTextCharFormat dataFormat = baseFormat;
            dataFormat.setFontStyleStrategy(QFont::PreferNoShaping);
            QHash<QList<int>, QTextCharFormat> mergedData;
            insertRuns(cursor, shown.text, dataFormat, runs, mergedData, shown.breaks);
        }

        if (!section.text.endsWith(u'\n'))
            cursor.insertBlock(bodyBlock, QTextCharFormat());
        cursor.insertBlock(bodyBlock, separatorFormat);
        cursor.setBlockFormat(labelBlock);
    }
    cursor.endEditBlock();

    // The view sets the page width and lays the first screen out; a null page size keeps the
    // layout made on attaching from laying it out once before that at no width at all.
    doc->setPageSize(QSizeF(0, 0));
    // A text that will need the scroll bar gets it before the hand-over, so that its appearing
    // does not narrow the page and lay the first screen out once more; where the text turns out
    // to fit, the view takes it away again as it would have.
    const bool barFirst = !m_view->verticalScrollBar()->isVisible() &&
                          doc->characterCount() > sourcetextreader_detail::likelyScrollingLength;
    if (barFirst)
        m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const QPointer<QTextDocument> replaced = m_view->document();
    m_view->setDocument(doc);
    if (barFirst)
        m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (replaced && replaced != doc && replaced->parent() == m_view)
        delete replaced;

    const int length = doc->characterCount() - 1;
    const qsizetype anchorAt = m_breaks.toDocument(selectionAnchor);
    const qsizetype positionAt = m_breaks.toDocument(selectionPosition);
    if (std::max(anchorAt, positionAt) <= length && selectionAnchor != selectionPosition) {
        QTextCursor restored(doc);
        restored.setPosition(int(anchorAt));
        restored.setPosition(int(positionAt), QTextCursor::KeepAnchor);
        m_view->setTextCursor(restored);
    } else {
        m_view->setTextCursor(QTextCursor(doc));
    }
    m_rendering = false;
    reportSelection();
    if (scrollAfter)
        scrollToSelectedPage(true);
}

void SourceTextReader::scrollToSelectedPage(bool force)
{
    if (!force && m_lastPage == m_inputs.selectedPage)
        return; // nothing moves, so the focused mark need not be placed
    const SourceTextReaderInputs& in = m_inputs;
    const sourcetext::FocusIDs focus{in.focusedAnnotationID, in.focusedQuestionID, in.focusedCitationID};
    const auto focused = sourcetext::focusedMarkRange(m_spans, in.content.sections, in.selectedPage, in.annotations,
                                                      in.questions, in.citations, focus);
    const auto decision = sourcetext::scrollDecision(m_spans, in.content.sections, in.selectedPage, m_lastPage, force,
                                                     focused, in.focusedSearchResult);
    m_lastPage = decision.lastPage;
    if (decision.range)
        scrollRangeIntoView(*decision.range);
}

void SourceTextReader::scrollRangeIntoView(const sourcetext::Utf16Range& range)
{
    m_lastScrolled = range;
    m_keptInView = range;
    // Hidden, the view has no size of its own yet: it scrolls once shown.
    if (!m_view->isVisible())
        return;
    QTextDocument* doc = m_view->document();
    const int last = std::max(0, doc->characterCount() - 1);
    const sourcetext::Utf16Range shown = m_breaks.toDocument(range);
    const int start = std::clamp(int(shown.location), 0, last);
    const int end = std::clamp(int(shown.location + shown.length), 0, last);
    QTextCursor c(doc);
    c.setPosition(start);
    const QRect top = m_view->cursorRect(c);
    QScrollBar* bar = m_view->verticalScrollBar();
    const int height = m_view->viewport()->height();
    // As little movement as shows the range; its start when it is taller than the view.
    if (top.top() < 0) {
        bar->setValue(bar->value() + top.top());
        return;
    }
    if (top.top() == 0)
        return; // the start is at the top already: nothing moves, however far the range runs
    // A range whose end lies lower than the view's height below its start moves by the start's
    // distance from the top, wherever that end is: a block before the end's that already reaches
    // so far tells, without laying out the rest of a long range (a whole section).
    const int reach = height + top.top();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    const int endBlock = doc->findBlock(end).position();
    for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() < endBlock; b = b.next()) {
        // Two pixels spare for the rounding of cursor rectangles.
        if (layout->blockBoundingRect(b).bottom() - bar->value() >= reach + 2) {
            bar->setValue(bar->value() + top.top());
            return;
        }
    }
    c.setPosition(end);
    const QRect bottom = m_view->cursorRect(c);
    // The view's last row of pixels is height - 1: an end drawn on row `height` is out of sight.
    if (bottom.bottom() >= height)
        bar->setValue(bar->value() + std::min(bottom.bottom() - height + 1, top.top()));
}

void SourceTextReader::reportSelection()
{
    const QTextCursor cursor = m_view->textCursor();
    std::optional<SourceReaderSelection> reported;
    QPointF point;
    if (cursor.hasSelection()) {
        const sourcetext::Utf16Range selected =
            m_breaks.toText({cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()});
        reported = sourcetext::selectionReport(m_spans, m_inputs.content.sections, m_inputs.kind, selected);
        if (reported) {
            const auto clipped = m_breaks.toDocument(*sourcetext::reportedRange(m_spans, selected));
            QTextCursor at(m_view->document());
            at.setPosition(int(clipped.location));
            QRect first = m_view->cursorRect(at);
            // The first line of the passage: to its end or the line's, whichever comes first.
            const QTextBlock block = at.block();
            qsizetype lineEnd = clipped.location + clipped.length;
            if (const QTextLayout* layout = block.layout()) {
                const QTextLine line = layout->lineForTextPosition(int(clipped.location - block.position()));
                if (line.isValid())
                    lineEnd = std::min<qsizetype>(lineEnd, block.position() + line.textStart() + line.textLength());
            }
            at.setPosition(int(lineEnd));
            first = first.united(m_view->cursorRect(at));
            const QRectF mapped(QPointF(m_view->viewport()->mapTo(this, first.topLeft())), QSizeF(first.size()));
            point = sourcetext::selectionAnchor(mapped);
        }
    }
    m_selectionBar->report(reported, point, m_inputs.allowsHighlighting);
    emit selectionChanged(reported, point);
}

void SourceTextReader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_keptInView)
        scrollRangeIntoView(*m_keptInView);
    m_selectionBar->place();
}

void SourceTextReader::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_keptInView)
        scrollRangeIntoView(*m_keptInView);
}

void SourceTextReader::activateLink(const QUrl& href)
{
    const QString text = href.toString();
    if (text.startsWith(QStringLiteral("tovan-mark:"), Qt::CaseInsensitive)) {
        // A malformed mark link is nobody's to open.
        const auto mark = sourcetext::parseMarkLink(text);
        if (!mark)
            return;
        m_selectionBar->setSelection(std::nullopt);
        std::function<void(const QUuid&)> handler; // copied: the host may hand in new inputs
        switch (mark->kind) {
        case SourceTextMarkKind::annotation:
            handler = m_inputs.selectAnnotation;
            emit annotationSelected(mark->id);
            break;
        case SourceTextMarkKind::question:
            handler = m_inputs.selectQuestion;
            emit questionSelected(mark->id);
            break;
        case SourceTextMarkKind::citation:
            handler = m_inputs.selectCitation;
            emit citationSelected(mark->id);
            break;
        }
        if (handler)
            handler(mark->id);
        return;
    }
    externalLinks::open(href, m_opener);
}

} // namespace tovan
