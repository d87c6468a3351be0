/*
 * Shows the loaded source in the reader that suits it (video, slides, PDF or readable text) or a
 * waiting page, and hands that reader a new set of inputs on each refresh. refresh() drops the
 * readers when the source changes, makes the choice and calls one show method, which builds its
 * reader on first use and updates it afterwards. Readers answer through callbacks guarded by a
 * QPointer or a weak_ptr, so a call that comes after the screen has closed does nothing. The
 * handlers near the end turn those calls into model and presentation changes; work that has to
 * wait runs detached and holds the model itself.
 */
#include "sources/view/reader/SourceReaderContentArea.h"

#include "foundation/Async.h"
#include "platform/desktop/ExternalLinks.h"
#include "sources/view/PDFSourceReader.h"
#include "sources/view/PowerPointSourceReader.h"
#include "sources/view/SourceTextReader.h"
#include "sources/view/TovanPDFView.h"
#include "sources/view/YouTubeSourceReader.h"
#include "sources/view/reader/SourceReaderView.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanActivitySpinner.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace tovan {

namespace rules = sourcereaderscreen;

namespace {

// A paged reader (a PDF, a deck's slides) follows the model's page, marks and focus alike.
void fillPageMarks(PDFDocumentInputs& v, const SourceReaderModel& m, const std::weak_ptr<SourceReaderModel>& model,
                   bool studyTools)
{
    // The weak pointer keeps a reader's stored callback from holding the model alive; once the
    // model is gone the page change is dropped.
    v.setPage = [model](qint64 page) {
        if (auto mm = model.lock())
            mm->setSelectedPage(page);
    };
    // Without study tools the three lists keep their empty defaults, so the reader has no marks to
    // draw. The focus ids below are passed either way.
    if (studyTools) {
        v.annotations = m.annotations();
        v.questions = m.questions();
        v.citations = m.citations();
    }
    v.focusedAnnotationID = m.focusedAnnotationID();
    v.focusedQuestionID = m.focusedQuestionID();
    // The model keeps the focused citation whole while the reader takes its id, and an empty
    // optional stands for no focus.
    v.focusedCitationID = m.focusedCitation() ? std::optional<QUuid>(m.focusedCitation()->id) : std::nullopt;
    v.passageNavigationRequestID = m.passageNavigationRequestID();
}

} // namespace

SourceReaderContentArea::SourceReaderContentArea(SourceReaderView& view, QWidget* parent) : QWidget(parent), m_view(view)
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    // Just the waiting page is built up front. It does not depend on the source, so resetReaders()
    // leaves it alone, while the readers are made when first needed.
    m_preparing = new QWidget(this);
    auto* preparing = new QVBoxLayout(m_preparing);
    preparing->addStretch(1);
    auto* spinner = new TovanActivitySpinner(TovanActivitySpinner::Size::small, m_preparing);
    preparing->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* label = new QLabel(QStringLiteral("Preparing PDF…"), m_preparing);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("preparingLabel"));
    label->setFont(TovanFonts::font(TextStyle::callout));
    preparing->addWidget(label, 0, Qt::AlignHCenter);
    preparing->addStretch(1);
    m_stack->addWidget(m_preparing);
}

QString SourceReaderContentArea::contentNoticeText() const
{
    // The label exists only once the readable view has been built, so until then the text is
    // empty.
    return m_contentNoticeText ? m_contentNoticeText->text() : QString();
}

void SourceReaderContentArea::resetReaders()
{
    // The casts give the list one element type, since the pointers are of different classes.
    for (QWidget* w : {static_cast<QWidget*>(m_pdf), static_cast<QWidget*>(m_slides), static_cast<QWidget*>(m_video),
                       m_readable}) {
        if (w) {
            // Taken out of the stack at once but deleted from the event loop, so a reader whose
            // own callback led here is not destroyed while it is still running.
            m_stack->removeWidget(w);
            w->deleteLater();
        }
    }
    // The show methods take a null pointer as the order to build, so these must be cleared along
    // with the widgets. The labels, header, button and text reader are children of m_readable and
    // go with it.
    m_pdf = nullptr;
    m_slides = nullptr;
    m_video = nullptr;
    m_readable = nullptr;
    m_text = nullptr;
    m_slideNotice = nullptr;
    m_slideNoticeText = nullptr;
    m_contentNotice = nullptr;
    m_contentNoticeText = nullptr;
    m_readableHeader = nullptr;
    m_readableLabel = nullptr;
    m_readableSymbol = nullptr;
    m_openOriginal = nullptr;
    // Cleared for the same reason: applyLook() walks this list and would otherwise touch labels
    // that are gone.
    m_noticeSymbols.clear();
    m_choice.reset();
}

void SourceReaderContentArea::refresh()
{
    const SourceReaderModel& m = m_view.model();
    const SourceReaderContent* content = m.loadedContent();
    // Until content is loaded the area keeps what it shows. The show methods rely on this check
    // when they dereference the loaded content.
    if (!content)
        return;
    // Readers are kept across refreshes of one source, which saves rebuilding them. A different id
    // discards them, so nothing of the old source is carried over.
    if (m_identity != m.sourceID()) {
        resetReaders();
        m_identity = m.sourceID();
    }
    const SourceKind kind = sourceKind::infer(content->mimeType, content->storagePath, content->title);
    const bool slides = m_view.presentation().powerPointView == PowerPointView::slides;
    // showPDF() and showSlides() dereference the signed and the preview address unchecked, so the
    // rules may answer pdf or slides only when the matching flag here is true.
    const Choice choice = rules::contentChoice(kind, slides, m.powerPointPreviewURL().has_value(), m.signedURL().has_value());
    m_choice = choice;
    switch (choice) {
    case Choice::video: showVideo(); break;
    case Choice::slides: showSlides(); break;
    case Choice::preparingPDF: m_stack->setCurrentWidget(m_preparing); break;
    case Choice::pdf: showPDF(); break;
    case Choice::readable: showReadable(kind); break;
    }
}

// ---- Readers ----------------------------------------------------------------------------------------

void SourceReaderContentArea::showPDF()
{
    SourceReaderModel& m = m_view.model();
    const SourceReaderViewInputs& in = m_view.inputs();
    const bool tools = in.showsStudyTools;
    PDFSourceReader::Value v;
    // Relies on refresh() having picked the PDF reader because a signed address is present.
    v.url = *m.signedURL();
    // The session is borrowed from the model by address, so it is not tied to this reader, which
    // resetReaders() may throw away.
    v.session = &m.pdfSession();
    v.page = m.selectedPage();
    // Two guards for two kinds of callback: those that need this screen check the QPointer, and
    // those that only write to the model lock the weak pointer.
    QPointer<SourceReaderContentArea> self(this);
    const std::weak_ptr<SourceReaderModel> model = m_view.sharedModel();
    // Fills what a PDF and a slide deck have in common; the page, zoom, search and selection
    // actions are set here.
    fillPageMarks(v, m, model, tools);
    v.zoomPercent = m.zoomPercent();
    v.query = m.searchQuery();
    v.focusedSearchResult = rules::focusedSearchResult(m.searchResults(), m.selectedSearchResultIndex());
    v.hasActiveQuestionDraft = in.hasActiveQuestionDraft;
    v.allowsHighlighting = tools;
    v.pageCountChanged = [self](qint64 count) {
        if (self)
            self->updatePDFPageCount(count);
    };
    // Search hits and page texts are found by the PDF reader and reported back, so for a PDF the
    // model's results are filled from here.
    v.searchResultsChanged = [model](const QList<SourceReaderSearchResult>& results, const QMap<qint64, QString>& texts) {
        if (auto mm = model.lock())
            mm->applySearchResults(results, texts);
    };
    v.pageTextsRead = [model](qint64 read, qint64 count) {
        if (auto mm = model.lock())
            mm->setPDFPagesRead(read, count);
    };
    v.signedURLLoadFailed = [self](std::exception_ptr cause) {
        if (self)
            self->handleSignedURLLoadFailure(std::move(cause));
    };
    // The selection and colour are copied into the timer's closure because the references end with
    // this call. The area is also the timer's context, so the call is cancelled if the area is
    // destroyed before the next turn.
    v.saveHighlight = [self](const SourceReaderSelection& s, SourceAnnotationColor c) {
        // Next turn: the reader is still inside its toolbar's click, and what follows redraws it.
        QTimer::singleShot(0, self, [self, s, c] {
            if (self)
                self->readerSaveHighlight(s, c);
        });
    };
    v.askQuestion = [self](const SourceReaderSelection& s) {
        // Next turn: the reader is still inside its toolbar's click, and what follows redraws it.
        QTimer::singleShot(0, self, [self, s] {
            if (self)
                self->readerAskQuestion(s);
        });
    };
    // Handed on as it stands, without a handler of this class in between, so explaining a
    // selection saves no highlight here.
    v.explainSelection = in.explainSelection;
    v.addToQuestion = [self](const SourceReaderSelection& s) {
        // Next turn: the reader is still inside its toolbar's click, and what follows redraws it.
        QTimer::singleShot(0, self, [self, s] {
            if (self)
                self->readerAddToQuestion(s);
        });
    };
    // Selecting a mark runs at once, unlike the toolbar actions above, which wait for the next
    // turn.
    v.selectAnnotation = [self](QUuid id) {
        if (self)
            self->readerSelectAnnotation(id);
    };
    v.selectQuestion = [self](QUuid id) {
        if (self)
            self->readerSelectQuestion(id);
    };
    v.selectCitation = [self](QUuid id) {
        if (self)
            self->readerSelectCitation(id);
    };
    // The value is moved in just one of the two branches: the first time into the constructor,
    // later into the existing reader.
    if (!m_pdf) {
        m_pdf = new PDFSourceReader(std::move(v), this);
        m_stack->addWidget(m_pdf);
    } else {
        m_pdf->setValue(std::move(v));
    }
    m_stack->setCurrentWidget(m_pdf);
}

void SourceReaderContentArea::showVideo()
{
    SourceReaderModel& m = m_view.model();
    const SourceReaderViewInputs& in = m_view.inputs();
    QPointer<SourceReaderContentArea> self(this);
    const std::weak_ptr<SourceReaderModel> model = m_view.sharedModel();
    YouTubeSourceReader::Inputs v;
    v.content = *m.loadedContent();
    // A video has no pages, so the model's selected page serves as the segment number, here and in
    // the callback that sets it.
    v.selectedSegment = m.selectedPage();
    v.setSelectedSegment = [model](qint64 segment) {
        if (auto mm = model.lock())
            mm->setSelectedPage(segment);
    };
    // Of the study marks a video takes the annotations alone; questions and citations are not
    // passed.
    if (in.showsStudyTools)
        v.annotations = m.annotations();
    v.hasActiveQuestionDraft = in.hasActiveQuestionDraft;
    v.saveHighlight = [self](const SourceReaderSelection& s, SourceAnnotationColor c) {
        // Next turn: the reader is still inside its toolbar's click, and what follows redraws it.
        QTimer::singleShot(0, self, [self, s, c] {
            if (self)
                self->readerSaveHighlight(s, c);
        });
    };
    v.askQuestion = [self](const SourceReaderSelection& s) {
        // Next turn: the reader is still inside its toolbar's click, and what follows redraws it.
        QTimer::singleShot(0, self, [self, s] {
            if (self)
                self->readerAskQuestion(s);
        });
    };
    v.addToQuestion = [self](const SourceReaderSelection& s) {
        // Next turn: the reader is still inside its toolbar's click, and what follows redraws it.
        QTimer::singleShot(0, self, [self, s] {
            if (self)
                self->readerAddToQuestion(s);
        });
    };
    // The reader is built empty and gets its inputs from the call below, so the first showing and
    // later ones take the same path.
    if (!m_video) {
        m_video = new YouTubeSourceReader(this);
        m_stack->addWidget(m_video);
    }
    m_video->setInputs(v);
    m_stack->setCurrentWidget(m_video);
}

void SourceReaderContentArea::showSlides()
{
    SourceReaderModel& m = m_view.model();
    // Present because the slides choice is made on the preview address having a value.
    const QUrl url = *m.powerPointPreviewURL();
    // The address is given on later refreshes too, so a new preview address for the same source
    // reaches the reader without a rebuild.
    if (!m_slides) {
        m_slides = new PowerPointSourceReader(url, this);
        m_stack->addWidget(m_slides);
    } else {
        m_slides->setURL(url);
    }
    m_stack->setCurrentWidget(m_slides);
    // The slide is the model's page, and a citation or question in focus is brought into view and
    // marked on its slide as on a PDF's page.
    PDFDocumentInputs v;
    // fillPageMarks() leaves the page to its caller. Zoom, search and selection actions stay at
    // their defaults for slides.
    v.page = m.selectedPage();
    fillPageMarks(v, m, m_view.sharedModel(), m_view.inputs().showsStudyTools);
    m_slides->setInputs(std::move(v));
}

// Makes a centred row of symbol and text, with a stretch at both ends. It needs m_readable as its
// parent, so that has to exist first. The label comes back through the pointer because the caller
// sets its text later.
QWidget* SourceReaderContentArea::makeNotice(const QString& symbol, QLabel** text)
{
    auto* notice = new QWidget(m_readable);
    notice->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(notice);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(6);
    row->addStretch(1);
    auto* icon = new QLabel(notice);
    icon->setFixedSize(12, 12);
    // The icon stays empty until applyLook() draws it from this name, which it can do again
    // whenever the palette changes.
    icon->setProperty("tovanSymbol", symbol);
    m_noticeSymbols.append(icon);
    auto* label = new QLabel(notice);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(TovanFonts::font(TextStyle::caption));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    *text = label;
    return notice;
}

void SourceReaderContentArea::showReadable(SourceKind kind)
{
    SourceReaderModel& m = m_view.model();
    const SourceReaderViewInputs& in = m_view.inputs();
    const SourceReaderContent& content = *m.loadedContent();
    // The view is built once per source; resetReaders() sets the pointer back to null, and the
    // code after this block updates what may change between refreshes.
    if (!m_readable) {
        m_readable = new QWidget(this);
        auto* column = new QVBoxLayout(m_readable);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_slideNotice = makeNotice(QStringLiteral("rectangle.on.rectangle.slash"), &m_slideNoticeText);
        m_slideNoticeText->setText(QStringLiteral("The slide preview is unavailable. Showing the extracted outline."));
        m_contentNotice = makeNotice(QStringLiteral("info.circle"), &m_contentNoticeText);

        m_readableHeader = new QWidget(m_readable);
        m_readableHeader->setFixedHeight(38);
        m_readableHeader->setAutoFillBackground(true);
        auto* header = new QHBoxLayout(m_readableHeader);
        header->setContentsMargins(14, 0, 14, 0);
        header->setSpacing(6);
        m_readableSymbol = new QLabel(m_readableHeader);
        m_readableSymbol->setFixedSize(12, 12);
        m_readableSymbol->setProperty("tovanSymbol", rules::readableHeaderSymbol(kind));
        m_readableLabel = new QLabel(QStringLiteral("Readable source"), m_readableHeader);
        m_readableLabel->setTextFormat(Qt::PlainText);
        m_readableLabel->setFont(TovanFonts::font(TextStyle::caption));
        m_openOriginal = new QPushButton(QStringLiteral("Open original"), m_readableHeader);
        m_openOriginal->setFlat(true);
        m_openOriginal->setFont(TovanFonts::font(TextStyle::caption));
        applyPointingHandCursor(m_openOriginal);
        // The address is looked up at the click, so the button opens that of the content loaded
        // then and does nothing if there is none.
        connect(m_openOriginal, &QPushButton::clicked, this, [this] {
            if (const SourceReaderContent* c = m_view.model().loadedContent(); c && c->originalURL)
                openOriginal(*c->originalURL);
        });
        header->addWidget(m_readableSymbol);
        header->addWidget(m_readableLabel);
        header->addStretch(1);
        header->addWidget(m_openOriginal);

        m_text = new SourceTextReader(m_readable, in.linkOpener);
        // Connected here, where the reader is made, and not with the inputs below: connecting
        // again on each refresh would run the handlers several times for one click.
        connect(m_text, &SourceTextReader::annotationSelected, this, [this](const QUuid& id) { readerSelectAnnotation(id); });
        connect(m_text, &SourceTextReader::questionSelected, this, [this](const QUuid& id) { readerSelectQuestion(id); });
        connect(m_text, &SourceTextReader::citationSelected, this, [this](const QUuid& id) { readerSelectCitation(id); });
        column->addWidget(m_slideNotice);
        column->addWidget(m_contentNotice);
        column->addWidget(m_readableHeader);
        column->addWidget(m_text, 1);
        m_stack->addWidget(m_readable);
        // An earlier call would have returned at once without m_readable; now the widgets it
        // colours exist.
        applyLook();
    }
    // Laid out at the area's size before the text is given: the reader brings the focused passage
    // into view in the viewport it has then.
    if (m_stack->currentWidget() != m_readable) {
        m_readable->setGeometry(rect());
        m_stack->setCurrentWidget(m_readable);
    }
    m_slideNotice->setVisible(rules::showsSlidePreviewNotice(
        kind, m_view.presentation().powerPointView == PowerPointView::slides, m.powerPointPreviewURL().has_value()));
    m_contentNotice->setVisible(content.notice.has_value());
    // The text is set even when the notice is hidden, and before the wrap is decided from its
    // width. In an area 600 wide the limit is 540, so a text of 500 stays on one line and one of
    // 620 wraps. Below 60 the limit is held at 0.
    m_contentNoticeText->setText(content.notice.value_or(QString()));
    // One centred line while it fits; a longer notice wraps across the area.
    for (QLabel* notice : {m_slideNoticeText, m_contentNoticeText})
        notice->setWordWrap(QFontMetrics(notice->font()).horizontalAdvance(notice->text()) > std::max(0, width() - 60));
    m_readableHeader->setVisible(content.originalURL.has_value());
    // An address the desktop would hand to some other program is not offered.
    m_openOriginal->setVisible(rules::canOpenOriginal(content.originalURL));
    // The property is renewed along with the pixmap, since applyLook() redraws from the property
    // and would otherwise bring back the symbol of an earlier kind.
    m_readableSymbol->setProperty("tovanSymbol", rules::readableHeaderSymbol(kind));
    m_readableSymbol->setPixmap(TovanSymbols::pixmap(rules::readableHeaderSymbol(kind), TovanPalette::label(), 12));
    // Applies the layout now, because the notices and header just shown or hidden change the text
    // reader's height, and it should have its final viewport when the inputs arrive.
    m_readable->layout()->activate();

    const bool tools = in.showsStudyTools;
    QPointer<SourceReaderContentArea> self(this);
    SourceTextReaderInputs t;
    t.content = content;
    t.kind = kind;
    t.selectedPage = m.selectedPage();
    t.query = m.searchQuery();
    // Without study tools the lists stay empty, and allowsHighlighting below is off as well.
    if (tools) {
        t.annotations = m.annotations();
        t.questions = m.questions();
        t.citations = m.citations();
    }
    t.focusedAnnotationID = m.focusedAnnotationID();
    t.focusedQuestionID = m.focusedQuestionID();
    t.focusedCitationID = m.focusedCitation() ? std::optional<QUuid>(m.focusedCitation()->id) : std::nullopt;
    t.focusedSearchResult = rules::focusedSearchResult(m.searchResults(), m.selectedSearchResultIndex());
    // The same passage asked for again (a citation opened once more) is brought into view again.
    t.passageNavigationRequestID = m.passageNavigationRequestID();
    t.hasActiveQuestionDraft = in.hasActiveQuestionDraft;
    t.allowsHighlighting = tools;
    t.saveHighlight = [self](const SourceReaderSelection& s, SourceAnnotationColor c) {
        // Next turn: the reader is still inside its toolbar's click, and what follows redraws it.
        QTimer::singleShot(0, self, [self, s, c] {
            if (self)
                self->readerSaveHighlight(s, c);
        });
    };
    t.askQuestion = [self](const SourceReaderSelection& s) {
        // Next turn: the reader is still inside its toolbar's click, and what follows redraws it.
        QTimer::singleShot(0, self, [self, s] {
            if (self)
                self->readerAskQuestion(s);
        });
    };
    t.explainSelection = in.explainSelection;
    t.addToQuestion = [self](const SourceReaderSelection& s) {
        // Next turn: the reader is still inside its toolbar's click, and what follows redraws it.
        QTimer::singleShot(0, self, [self, s] {
            if (self)
                self->readerAddToQuestion(s);
        });
    };
    // Comes after the view is current and laid out, since a focused passage is scrolled to with
    // these inputs.
    m_text->setInputs(t);
    m_stack->setCurrentWidget(m_readable);
}

// ---- Handlers ---------------------------------------------------------------------------------------

void SourceReaderContentArea::readerSaveHighlight(const SourceReaderSelection& selection, SourceAnnotationColor color)
{
    SourceReaderModel& m = m_view.model();
    // A selection that already has a matching annotation opens that one's menu instead of saving a
    // second highlight over it.
    if (const std::optional<SourceAnnotation> match = m.matchingAnnotation(selection)) {
        openAnnotationMenu(*match);
        return;
    }
    // The sidebar opens before the save is finished, so the user is not left waiting for it.
    m.setActiveSidebar(SourceReaderSidebarMode::annotations);
    // The model outlives the screen for as long as this runs.
    async::detach([](std::shared_ptr<SourceReaderModel> model, SourceReaderSelection s,
                     SourceAnnotationColor c) -> QCoro::Task<void> {
        // The model, selection and colour are parameters of the coroutine, not captures.
        // Parameters are copied into its frame, while captures belong to the lambda object, which
        // may be gone by the time the wait ends.
        co_await model->saveHighlight(std::move(s), c);
    }(m_view.sharedModel(), selection, color));
}

void SourceReaderContentArea::readerAskQuestion(const SourceReaderSelection& selection)
{
    // Asking and adding differ only in which of the view's callbacks gets the selection; the
    // highlight that follows is the same for both.
    passToQuestion(selection, false);
}

void SourceReaderContentArea::readerAddToQuestion(const SourceReaderSelection& selection)
{
    passToQuestion(selection, true);
}

void SourceReaderContentArea::passToQuestion(const SourceReaderSelection& selection, bool adding)
{
    const SourceReaderViewInputs& in = m_view.inputs();
    // The question gets the selection at once, without waiting for the highlight. If that callback
    // is not set it is skipped, and the highlight is still made.
    if (const auto& pass = adding ? in.addToQuestion : in.askQuestion)
        pass(selection);
    // The view is a widget that may be closed during the wait, so it is watched through a
    // QPointer, while the model is held by a shared pointer until the coroutine ends.
    QPointer<SourceReaderView> view(&m_view);
    async::detach([](std::shared_ptr<SourceReaderModel> model, QPointer<SourceReaderView> view,
                     SourceReaderSelection s) -> QCoro::Task<void> {
        // This may give no highlight, and then highlightSaved is not called.
        const std::optional<SourceAnnotation> highlight = co_await model->ensureQuestionContextHighlight(s);
        // The screen may have closed meanwhile: the highlight stays, nobody is told.
        if (!highlight || !view)
            co_return;
        // The callback is read after the wait, so it is the view's current one. It is copied
        // first, so it stays valid if the call itself leads to new inputs.
        if (const auto saved = view->inputs().highlightSaved)
            saved(s, highlight->id);
    }(m_view.sharedModel(), view, selection));
}

void SourceReaderContentArea::readerSelectAnnotation(const QUuid& id)
{
    SourceReaderModel& m = m_view.model();
    // Walks to the first annotation with this id. An id that is no longer in the list, for example
    // of one deleted meanwhile, matches nothing and is ignored.
    for (const SourceAnnotation& a : m.annotations()) {
        if (a.id != id)
            continue;
        // Copied out of the list, because focusing or opening the menu changes the model and the
        // reference could then point into a list that has been replaced.
        const SourceAnnotation found = a;
        // A green annotation is only brought into focus; the other colours open the menu with
        // their comment.
        if (found.color == SourceAnnotationColor::green)
            m.focusAnnotation(found);
        else
            openAnnotationMenu(found);
        return;
    }
}

void SourceReaderContentArea::readerSelectQuestion(const QUuid& id)
{
    SourceReaderModel& m = m_view.model();
    for (const SourceQuestionAnchor& q : m.questions()) {
        if (q.questionID != id)
            continue;
        // A copy, as with annotations: it is still needed for the two ids after focusQuestion()
        // has changed the model.
        const SourceQuestionAnchor found = q;
        m.focusQuestion(found);
        // The passage is focused before the question opens, and it is focused even when no
        // openQuestion callback is set.
        if (const auto open = m_view.inputs().openQuestion)
            open(found.notebookID, found.questionID);
        return;
    }
}

void SourceReaderContentArea::readerSelectCitation(const QUuid& id)
{
    SourceReaderModel& m = m_view.model();
    for (const SourceAnswerCitation& c : m.citations()) {
        // Matched by the citation's own id, while what opens below is the question it belongs to.
        // Two citations of one question thus focus different passages and open the same question.
        if (c.id != id)
            continue;
        const SourceAnswerCitation found = c;
        m.focusCitation(found);
        if (const auto open = m_view.inputs().openQuestion)
            open(found.notebookID, found.questionID);
        return;
    }
}

void SourceReaderContentArea::openAnnotationMenu(const SourceAnnotation& annotation)
{
    SourceReaderModel& m = m_view.model();
    // The sidebar and the focus are set first, so the annotation is already in view there when its
    // menu is asked for in the next turn.
    m.setActiveSidebar(SourceReaderSidebarMode::annotations);
    m.focusAnnotation(annotation);
    m_view.updatePresentation([&annotation](SourceReaderPresentation& s) {
        // Starts the menu's text from the saved comment, or from nothing, so text typed for
        // another annotation does not carry over.
        s.annotationComment = annotation.comment.value_or(QString());
        // Clearing first makes the later assignment a real change even for the same annotation:
        // the id goes from A to none and back to A.
        s.annotationMenuPresentedID.reset();
    });
    // Next turn, so a menu already open for it opens again. Dropped when the screen has gone.
    QPointer<SourceReaderView> view(&m_view);
    // Only the id is captured, since the annotation reference may be dead by the next turn.
    QTimer::singleShot(0, &m_view, [view, id = annotation.id] {
        if (view)
            view->updatePresentation([id](SourceReaderPresentation& s) { s.annotationMenuPresentedID = id; });
    });
}

void SourceReaderContentArea::updatePDFPageCount(qint64 count)
{
    // Kept at 1 or more, so a reported count of 0 becomes 1 and page navigation has a page to
    // stand on.
    m_view.updatePresentation([count](SourceReaderPresentation& s) { s.pdfPageCount = std::max<qint64>(count, 1); });
}

void SourceReaderContentArea::handleSignedURLLoadFailure(std::exception_ptr cause)
{
    async::detach([](std::shared_ptr<SourceReaderModel> model, std::exception_ptr why) -> QCoro::Task<void> {
        // Recovery is the model's work; this area keeps no state of the failure. The exception is
        // handed over by value, so it outlives the reader's callback that reported it.
        co_await model->recoverFromSignedURLFailure(std::move(why));
    }(m_view.sharedModel(), std::move(cause)));
}

void SourceReaderContentArea::openOriginal(const QUrl& url)
{
    // Uses the opener from the view's inputs as they are at the click, so a replaced opener takes
    // effect without rebuilding the header.
    externalLinks::open(url, m_view.inputs().linkOpener);
}

void SourceReaderContentArea::applyLook()
{
    // The colours set here belong to the readable view alone, so there is nothing to do before it
    // is built; showReadable() calls this again once it is.
    if (!m_readable)
        return;
    const QColor secondary = TovanPalette::secondaryLabel();
    for (QWidget* notice : {m_slideNotice, m_contentNotice}) {
        QPalette p = notice->palette();
        p.setColor(QPalette::Window, TovanPalette::withAlpha(secondary, 0.06));
        p.setColor(QPalette::WindowText, secondary);
        notice->setPalette(p);
    }
    // Pixmaps hold their colour, so a palette change alone would leave the old one; each is
    // redrawn from the symbol name stored with its label.
    for (QLabel* icon : m_noticeSymbols)
        icon->setPixmap(TovanSymbols::pixmap(icon->property("tovanSymbol").toString(), secondary, 12));
    QPalette h = m_readableHeader->palette();
    h.setColor(QPalette::Window, TovanPalette::windowBackground());
    h.setColor(QPalette::WindowText, TovanPalette::label());
    m_readableHeader->setPalette(h);
    // Reads the name from the property because showReadable() may have changed it for another kind
    // since the header was built.
    m_readableSymbol->setPixmap(
        TovanSymbols::pixmap(m_readableSymbol->property("tovanSymbol").toString(), TovanPalette::label(), 12));
    QPalette b = m_openOriginal->palette();
    b.setColor(QPalette::ButtonText, TovanPalette::link());
    m_openOriginal->setPalette(b);
    m_openOriginal->setIcon(TovanSymbols::icon(QStringLiteral("arrow.up.right.square"), TovanPalette::link()));
}

void SourceReaderContentArea::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // applyLook() changes the palettes of child widgets, not of this area, so it does not bring
    // this event back here.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyLook();
}

} // namespace tovan
