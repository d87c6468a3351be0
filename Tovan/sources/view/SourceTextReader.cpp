#include "sources/view/SourceTextReader.h"

#include "platform/desktop/ExternalLinks.h"
#include "sources/model/PDFMarks.h"
#include "sources/view/SourceSelectionToolbar.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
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

QTextCharFormat fontFormat(const QFont& font)
{
    QTextCharFormat f;
    f.setFont(font, QTextCharFormat::FontPropertiesAll);
    return f;
}

// A format laid over [start, end) of a body.
struct FormatRun {
    qsizetype start = 0;
    qsizetype end = 0;
    QTextCharFormat format;
};

// Inserts `text` piece by piece, each piece in the base format with every run that covers it merged
// in, in order: the same result as merging each run over the inserted text, without re-splitting
// the document's fragments for every run.
void insertRuns(QTextCursor& cursor, const QString& text, const QTextCharFormat& base, const QList<FormatRun>& runs)
{
    const qsizetype length = text.size();
    QList<qsizetype> cuts{0, length};
    cuts.reserve(runs.size() * 2 + 2);
    for (const FormatRun& run : runs) {
        if (run.end <= run.start)
            continue;
        cuts.append(std::clamp<qsizetype>(run.start, 0, length));
        cuts.append(std::clamp<qsizetype>(run.end, 0, length));
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (qsizetype k = 0; k + 1 < cuts.size(); ++k) {
        const qsizetype from = cuts.at(k);
        const qsizetype to = cuts.at(k + 1);
        QTextCharFormat format = base;
        for (const FormatRun& run : runs) {
            if (run.start <= from && run.end >= to && run.end > run.start)
                format.merge(run.format);
        }
        cursor.insertText(text.mid(from, to - from), format);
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
    m_toolbar = new SourceSelectionToolbar({}, this);
    m_toolbar->hide();
    applyLook();

    connect(m_view, &QTextBrowser::anchorClicked, this, &SourceTextReader::activateLink);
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
    m_inputs = inputs;
    render(true);
    scrollToSelectedPage(false);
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

    const QTextCursor previous = m_view->textCursor();
    const int selectionAnchor = previous.anchor();
    const int selectionPosition = previous.position();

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
            QTextCharFormat f;
            switch (line.style) {
            case sourcetext::LineStyle::heading1: f = fontFormat(TovanFonts::font(24, FontWeight::bold)); break;
            case sourcetext::LineStyle::heading2: f = fontFormat(TovanFonts::font(19, FontWeight::semibold)); break;
            case sourcetext::LineStyle::heading3: f = fontFormat(TovanFonts::font(16, FontWeight::semibold)); break;
            case sourcetext::LineStyle::code:
                f = fontFormat(TovanFonts::font(13, FontWeight::regular, FontDesign::monospaced));
                f.setBackground(TovanPalette::withAlpha(TovanPalette::quaternaryLabel(), 0.1));
                break;
            }
            runs.append({line.range.location, line.range.location + line.range.length, f});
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
            runs.append({r.location, r.location + r.length, hit});
        for (const auto& mark : marksBySection.at(i)) {
            QTextCharFormat f;
            f.setBackground(markColor(mark));
            f.setAnchor(true);
            f.setAnchorHref(sourcetext::markLink(mark.kind, mark.id));
            f.setFontUnderline(false);
            f.setForeground(label);
            runs.append({mark.range.location - bodyStart, mark.range.location - bodyStart + mark.range.length, f});
        }
        insertRuns(cursor, sourcetext::displayText(section.text), baseFormat, runs);

        if (!section.text.endsWith(u'\n'))
            cursor.insertBlock(bodyBlock, QTextCharFormat());
        cursor.insertBlock(bodyBlock, separatorFormat);
        cursor.setBlockFormat(labelBlock);
    }
    cursor.endEditBlock();

    const QPointer<QTextDocument> replaced = m_view->document();
    m_view->setDocument(doc);
    if (replaced && replaced != doc && replaced->parent() == m_view)
        delete replaced;

    const int length = doc->characterCount() - 1;
    if (std::max(selectionAnchor, selectionPosition) <= length && selectionAnchor != selectionPosition) {
        QTextCursor restored(doc);
        restored.setPosition(selectionAnchor);
        restored.setPosition(selectionPosition, QTextCursor::KeepAnchor);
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
    QTextDocument* doc = m_view->document();
    const int last = std::max(0, doc->characterCount() - 1);
    QTextCursor c(doc);
    c.setPosition(std::clamp(int(range.location), 0, last));
    const QRect top = m_view->cursorRect(c);
    c.setPosition(std::clamp(int(range.location + range.length), 0, last));
    const QRect bottom = m_view->cursorRect(c);
    QScrollBar* bar = m_view->verticalScrollBar();
    const int height = m_view->viewport()->height();
    // As little movement as shows the range; its start when it is taller than the view.
    if (top.top() < 0)
        bar->setValue(bar->value() + top.top());
    else if (bottom.bottom() > height)
        bar->setValue(bar->value() + std::min(bottom.bottom() - height, top.top()));
}

void SourceTextReader::reportSelection()
{
    const QTextCursor cursor = m_view->textCursor();
    std::optional<SourceReaderSelection> reported;
    QPointF point;
    if (cursor.hasSelection()) {
        const sourcetext::Utf16Range selected{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
        reported = sourcetext::selectionReport(m_spans, m_inputs.content.sections, m_inputs.kind, selected);
        if (reported) {
            const auto clipped = sourcetext::reportedRange(m_spans, selected);
            QTextCursor at(m_view->document());
            at.setPosition(int(clipped->location));
            QRect first = m_view->cursorRect(at);
            // The first line of the passage: to its end or the line's, whichever comes first.
            const QTextBlock block = at.block();
            qsizetype lineEnd = clipped->location + clipped->length;
            if (const QTextLayout* layout = block.layout()) {
                const QTextLine line = layout->lineForTextPosition(int(clipped->location - block.position()));
                if (line.isValid())
                    lineEnd = std::min<qsizetype>(lineEnd, block.position() + line.textStart() + line.textLength());
            }
            at.setPosition(int(lineEnd));
            first = first.united(m_view->cursorRect(at));
            const QRectF mapped(QPointF(m_view->viewport()->mapTo(this, first.topLeft())), QSizeF(first.size()));
            point = sourcetext::selectionAnchor(mapped);
        }
    }
    m_selectionPoint = point;
    setSelection(m_inputs.allowsHighlighting ? reported : std::nullopt);
    emit selectionChanged(reported, point);
}

void SourceTextReader::clearSelection() { setSelection(std::nullopt); }

bool SourceTextReader::isToolbarShown() const { return m_toolbar->isVisible() && !m_toolbar->isDismissing(); }

void SourceTextReader::setSelection(std::optional<SourceReaderSelection> selection)
{
    m_selection = std::move(selection);
    refreshToolbar();
}

void SourceTextReader::refreshToolbar()
{
    if (!m_selection) {
        m_toolbar->dismiss();
        return;
    }
    const SourceReaderSelection passage = *m_selection;
    SourceSelectionToolbar::Configuration c;
    c.hasActiveQuestionDraft = m_inputs.hasActiveQuestionDraft;
    c.highlightTint = SourceSelectionToolbar::readerHighlightTint();
    const QPointer<SourceTextReader> self(this);
    // Each action takes the host's closure as it is at the click, runs it, then lets the passage
    // go; the text view keeps its own selection.
    c.saveHighlight = [self, passage](SourceAnnotationColor color) {
        if (!self)
            return;
        if (const auto handler = self->m_inputs.saveHighlight)
            handler(passage, color);
        if (self)
            self->setSelection(std::nullopt);
    };
    if (m_inputs.explainSelection) {
        c.explainAction = [self, passage] {
            if (!self)
                return;
            if (const auto handler = self->m_inputs.explainSelection)
                handler(passage);
            if (self)
                self->setSelection(std::nullopt);
        };
    }
    c.questionAction = [self, passage] {
        if (!self)
            return;
        const auto handler =
            self->m_inputs.hasActiveQuestionDraft ? self->m_inputs.addToQuestion : self->m_inputs.askQuestion;
        if (handler)
            handler(passage);
        if (self)
            self->setSelection(std::nullopt);
    };
    m_toolbar->setConfiguration(std::move(c));
    placeToolbar();
    m_toolbar->raise();
    m_toolbar->present();
}

void SourceTextReader::placeToolbar()
{
    const QPointF centre = pdfmarks::toolbarCenter(m_selectionPoint, QSizeF(size()));
    const QRectF bar = m_toolbar->barRect();
    m_toolbar->setGeometry(QRect((centre - bar.center()).toPoint(), m_toolbar->sizeHint()));
}

void SourceTextReader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_selection)
        placeToolbar();
}

void SourceTextReader::activateLink(const QUrl& href)
{
    const QString text = href.toString();
    if (text.startsWith(QStringLiteral("tovan-mark:"), Qt::CaseInsensitive)) {
        // A malformed mark link is nobody's to open.
        const auto mark = sourcetext::parseMarkLink(text);
        if (!mark)
            return;
        setSelection(std::nullopt);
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
