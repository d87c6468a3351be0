#pragma once

#include "contracts/sources/SourceAnnotation.h"
#include "contracts/sources/SourceKind.h"
#include "contracts/sources/SourceReaderContent.h"
#include "sources/model/SourceReaderSelection.h"
#include "sources/model/SourceTextLayout.h"
#include "sources/view/SourceSelectionToolbarHost.h"

#include <QFutureWatcher>
#include <QPointF>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QTextBrowser;

namespace tovan {

class SourceSelectionToolbar;
class SourceTextDocumentFill;
class SourceTextLayoutPacer;

// Everything the text reader shows, and the host's actions on a held passage (the base); it owns
// no model and fetches nothing.
struct SourceTextReaderInputs : SourceSelectionActions {
    SourceReaderContent content;
    SourceKind kind = SourceKind::text; // text: monospaced body; youtube: selections report a time
    qint64 selectedPage = 1;            // 1-based section number
    QString query;
    QList<SourceAnnotation> annotations;
    QList<SourceQuestionAnchor> questions;
    QList<SourceAnswerCitation> citations;
    std::optional<QUuid> focusedAnnotationID;
    std::optional<QUuid> focusedQuestionID;
    std::optional<QUuid> focusedCitationID;
    std::optional<SourceReaderSearchResult> focusedSearchResult;
    // A new value goes to the focused passage again, as when the same citation is opened once more.
    std::optional<QUuid> passageNavigationRequestID;
    bool allowsHighlighting = true;
    // Clicks on marks; an empty one does nothing.
    std::function<void(const QUuid&)> selectAnnotation;
    std::function<void(const QUuid&)> selectQuestion;
    std::function<void(const QUuid&)> selectCitation;
};

// A source's sections as one read-only, selectable document with the learner's highlights, question
// anchors and cited passages as clickable marks, the query's hits coloured, and web addresses as
// links. Text goes in through a cursor with character formats, never as HTML or Markdown, so markup
// shows as typed. The document is rebuilt only when its text or marks changed; a new query only
// recolours the hits near the view, so searching a long text never builds it again. While a passage is
// held, the selection toolbar floats above it and its actions go to the host's closures.
class SourceTextReader : public QWidget {
    Q_OBJECT
public:
    using LinkOpener = std::function<bool(const QUrl&)>;

    // `opener` stands in for the default browser (tests); empty: the system's.
    explicit SourceTextReader(QWidget* parent = nullptr, LinkOpener opener = {});
    ~SourceTextReader() override;

    void setInputs(const SourceTextReaderInputs& inputs);
    const SourceTextReaderInputs& inputs() const { return m_inputs; }

    // The passage the selection toolbar acts on, and its anchor in this widget's coordinates.
    const std::optional<SourceReaderSelection>& selection() const { return m_selectionBar->selection(); }
    QPointF selectionPoint() const { return m_selectionBar->selectionPoint(); }
    void clearSelection() { m_selectionBar->setSelection(std::nullopt); }
    // Shown exactly while a passage is held (it may still be fading out after that).
    bool isToolbarShown() const { return m_selectionBar->isShown(); }
    SourceSelectionToolbar* toolbar() const { return m_selectionBar->toolbar(); }

    // Inspection for tests and the render bench.
    QTextBrowser* textView() const { return m_view; }
    const QList<SourceTextSectionSpan>& spans() const { return m_spans; }
    // The document's own paragraph breaks; spans, marks and reports count text positions.
    const sourcetext::LayoutBreaks& layoutBreaks() const { return m_breaks; }
    int renderCount() const { return m_renderCount; }
    // The query's hits as text ranges (marks cut out), and whether a search is still running on a
    // worker; only the hits near the view are drawn, as extra selections of the text view.
    const QList<sourcetext::Utf16Range>& hits() const { return m_hits; }
    bool isSearching() const { return m_hitsWatcher.isRunning(); }
    // A long text goes into the document a piece a turn after its first screen; true until all is in.
    bool isFilling() const { return m_fill != nullptr; }
    // What the reader says above a text too long to show whole (the record keeps it whole); empty
    // when all of it is shown.
    QString cutNotice() const;
    std::optional<sourcetext::Utf16Range> lastScrolledRange() const { return m_lastScrolled; }
    qint64 lastPage() const { return m_lastPage; }

    // A click on a link of the document at `href`: a mark selects it, an http(s) link with a host
    // opens in the default browser, anything else does nothing.
    void activateLink(const QUrl& href);

signals:
    // Every selection change: the reported passage (none for an empty, label-only or one-character
    // selection) and the anchor point.
    void selectionChanged(const std::optional<tovan::SourceReaderSelection>& selection, QPointF point);
    void annotationSelected(const QUuid& id);
    void questionSelected(const QUuid& id);
    void citationSelected(const QUuid& id);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render(bool force);
    void scrollToSelectedPage(bool force);
    void scrollRangeIntoView(const sourcetext::Utf16Range& range);
    void reportSelection();
    void applyLook();
    void findHits();
    void showHitsNearView();
    void scheduleHitsNearView();
    void fillMore();

    QTextBrowser* m_view = nullptr;
    SourceSelectionToolbarHost* m_selectionBar = nullptr;
    LinkOpener m_opener;
    SourceTextReaderInputs m_inputs;
    QList<SourceTextSectionSpan> m_spans;
    sourcetext::LayoutBreaks m_breaks;
    QString m_renderSignature;
    sourcetext::SectionTextHashes m_sectionHashes;
    qint64 m_lastPage = 0;
    int m_renderCount = 0;
    std::optional<sourcetext::Utf16Range> m_lastScrolled;
    // The range last scrolled to, kept in view through showing and resizing (which lay the text
    // out anew) until the learner scrolls.
    std::optional<sourcetext::Utf16Range> m_keptInView;
    bool m_rendering = false;
    // The query the hits are for, the document ranges drawn last, and a search on a worker.
    QString m_hitsQuery;
    QList<sourcetext::Utf16Range> m_hits;
    QList<sourcetext::Utf16Range> m_markRanges;
    std::pair<qsizetype, qsizetype> m_shownHits{-1, -1};
    QFutureWatcher<QList<sourcetext::Utf16Range>> m_hitsWatcher;
    int m_hitsGeneration = 0;
    bool m_hitsScheduled = false;
    // The rest of a long text still to go in, and the turns that put it in.
    std::unique_ptr<SourceTextDocumentFill> m_fill;
    QTimer m_fillTimer;
    SourceTextLayoutPacer* m_pacer = nullptr;
    QLabel* m_cutNotice = nullptr;
    // The range kept in view lies past what is in so far: it is scrolled to once it is in.
    bool m_scrollWaitsForFill = false;
};

} // namespace tovan
