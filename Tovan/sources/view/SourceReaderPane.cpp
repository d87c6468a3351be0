/*
 * Shows the document of a shared SourceReaderModel, switching one stack between a status line and
 * a PDF, text or video reader. The first show starts the load, and showing and hiding start and
 * stop the loop that renews the signed link. The connected model signals all lead to refresh,
 * which copies the model's present state into the reader for the content's kind, made when first
 * needed. Clicks on marks go the other way: a select method looks up the id and focuses the entry
 * in the model.
 */
#include "sources/view/SourceReaderPane.h"

#include "foundation/Async.h"
#include "sources/view/PDFSourceReader.h"
#include "sources/view/SourceTextReader.h"
#include "sources/view/TovanPDFView.h"
#include "sources/view/YouTubeSourceReader.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"

#include <QHideEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>

namespace tovan {

SourceReaderPane::SourceReaderPane(std::shared_ptr<SourceReaderModel> model, Actions actions, QWidget* parent)
    : QWidget(parent), m_model(std::move(model)), m_actions(std::move(actions))
{
    Q_ASSERT(m_model);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_status->setFont(TovanFonts::font(TextStyle::callout));
    m_status->setForegroundRole(QPalette::PlaceholderText);
    m_stack->addWidget(m_status);

    SourceReaderModel* m = m_model.get();
    // The braced list needs one element type, so the signals in it must share a signature; one
    // with other parameters needs its own connect. With this as the receiver the connections end
    // with the pane, even if the shared model lives on.
    for (auto signal : {&SourceReaderModel::stateChanged, &SourceReaderModel::signedURLChanged,
                        &SourceReaderModel::annotationsChanged, &SourceReaderModel::questionsChanged,
                        &SourceReaderModel::citationsChanged, &SourceReaderModel::searchChanged,
                        &SourceReaderModel::selectedPageChanged, &SourceReaderModel::zoomPercentChanged,
                        &SourceReaderModel::focusChanged, &SourceReaderModel::passageNavigationRequested})
        connect(m, signal, this, &SourceReaderPane::refresh);
    refresh();
}

SourceReaderPane::~SourceReaderPane()
{
    // The loop runs detached and would not end with the pane by itself. If the pane was never
    // shown the source has no state, and the request does nothing.
    m_refreshLoop.request_stop();
}

void SourceReaderPane::setActions(Actions actions)
{
    // The readers hold copies of the actions, so the refresh is what brings them the new ones.
    m_actions = std::move(actions);
    refresh();
}

SourceSelectionToolbar* SourceReaderPane::textToolbar() const { return m_text ? m_text->toolbar() : nullptr; }

// Readers not yet made are null pointers, so current is tested first; otherwise a null current
// would match m_pdf. The status page serves both opening and failed, which the model's state tells
// apart.
SourceReaderPane::Shown SourceReaderPane::shown() const
{
    QWidget* current = m_stack->currentWidget();
    if (current && current == m_pdf)
        return Shown::pdf;
    if (current && current == m_text)
        return Shown::text;
    if (current && current == m_video)
        return Shown::video;
    return std::holds_alternative<SourceReaderModel::Failed>(m_model->state()) ? Shown::failed : Shown::opening;
}

QString SourceReaderPane::statusText() const
{
    return m_status->text();
}

void SourceReaderPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The flag is never reset, so the load starts once per pane, and showing it again after a
    // failure does not repeat it.
    if (!m_loadStarted) {
        m_loadStarted = true;
        async::detach(m_model->load());
    }
    // A stop request cannot be taken back, so each run needs a new source. Before the first show
    // the source has no state and stop_possible() is false. While a loop is running neither test
    // holds, so another show event does not start a second one.
    if (!m_refreshLoop.stop_possible() || m_refreshLoop.stop_requested()) {
        m_refreshLoop = std::stop_source();
        async::detach(m_model->runSignedURLRefreshLoop(m_refreshLoop.get_token()));
    }
}

void SourceReaderPane::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Spontaneous hide events come from the window system, for example on minimising, and leave
    // the loop running.
    if (!event->spontaneous() && !isVisible())
        m_refreshLoop.request_stop();
}

void SourceReaderPane::refresh()
{
    const auto& state = m_model->state();
    // Failure is tested first, so its message replaces a reader that is already showing.
    if (const auto* failed = std::get_if<SourceReaderModel::Failed>(&state)) {
        m_status->setText(failed->message);
        m_stack->setCurrentWidget(m_status);
        return;
    }
    // refreshText and refreshVideo dereference the loaded content without a check, so they may
    // only be called once this test has passed.
    if (!m_model->loadedContent()) {
        m_status->setText(QStringLiteral("Opening source…"));
        m_stack->setCurrentWidget(m_status);
        return;
    }
    if (m_model->contentKind() == SourceKind::pdf)
        refreshPDF();
    else if (m_model->contentKind() == SourceKind::youtube)
        refreshVideo();
    else
        refreshText();
}

void SourceReaderPane::refreshPDF()
{
    // A PDF needs its signed link as well as its content. Until the link is there the status page
    // stays up, and signedURLChanged brings the next refresh.
    if (!m_model->signedURL()) {
        m_status->setText(QStringLiteral("Opening source…"));
        m_stack->setCurrentWidget(m_status);
        return;
    }
    SourceReaderModel& m = *m_model;
    PDFSourceReader::Value v;
    v.url = *m.signedURL();
    v.session = &m.pdfSession();
    v.page = m.selectedPage();
    // The closures stay with the reader, so they hold a QPointer, which turns null when the model
    // is destroyed, and not a shared_ptr, which would keep the model alive.
    QPointer<SourceReaderModel> model(m_model.get());
    v.setPage = [model](qint64 page) {
        if (model)
            model->setSelectedPage(page);
    };
    v.zoomPercent = m.zoomPercent();
    v.query = m.searchQuery();
    v.annotations = m.annotations();
    v.questions = m.questions();
    v.citations = m.citations();
    v.focusedAnnotationID = m.focusedAnnotationID();
    v.focusedQuestionID = m.focusedQuestionID();
    v.focusedCitationID = m.focusedCitation() ? std::optional<QUuid>(m.focusedCitation()->id) : std::nullopt;
    v.passageNavigationRequestID = m.passageNavigationRequestID();
    // The index is checked against the present results, because at() must not go past the end:
    // index 3 with three results leaves nothing focused.
    if (const auto index = m.selectedSearchResultIndex(); index && *index < m.searchResults().size())
        v.focusedSearchResult = m.searchResults().at(*index);
    v.searchResultsChanged = [model](const QList<SourceReaderSearchResult>& results, const QMap<qint64, QString>& texts) {
        if (model)
            model->applySearchResults(results, texts);
    };
    v.signedURLLoadFailed = [model] {
        // The coroutine gets the pointer as a parameter, which is copied into its frame. A capture
        // would live in the temporary lambda and be gone while the coroutine is still suspended.
        if (model)
            async::detach([](QPointer<SourceReaderModel> m) -> QCoro::Task<void> {
                if (m)
                    co_await m->recoverFromSignedURLFailure();
            }(model));
    };
    // Copies just the base part of the actions. questionPicked stays behind, since selectQuestion
    // calls it from here.
    static_cast<SourceSelectionActions&>(v) = m_actions;
    QPointer<SourceReaderPane> self(this);
    v.selectAnnotation = [self](QUuid id) {
        if (self)
            self->selectAnnotation(id);
    };
    v.selectQuestion = [self](QUuid id) {
        if (self)
            self->selectQuestion(id);
    };
    v.selectCitation = [self](QUuid id) {
        if (self)
            self->selectCitation(id);
    };
    // v is moved from in both branches and must not be read after this point.
    if (!m_pdf) {
        m_pdf = new PDFSourceReader(std::move(v), this);
        m_stack->addWidget(m_pdf);
    } else {
        m_pdf->setValue(std::move(v));
    }
    m_stack->setCurrentWidget(m_pdf);
}

void SourceReaderPane::refreshText()
{
    SourceReaderModel& m = *m_model;
    SourceTextReaderInputs in;
    in.content = *m.loadedContent();
    // An empty kind ends up here too, since it equals neither pdf nor youtube, and is treated as
    // text.
    in.kind = m.contentKind().value_or(SourceKind::text);
    in.selectedPage = m.selectedPage();
    in.query = m.searchQuery();
    in.annotations = m.annotations();
    in.questions = m.questions();
    in.citations = m.citations();
    in.focusedAnnotationID = m.focusedAnnotationID();
    in.focusedQuestionID = m.focusedQuestionID();
    in.focusedCitationID = m.focusedCitation() ? std::optional<QUuid>(m.focusedCitation()->id) : std::nullopt;
    if (const auto index = m.selectedSearchResultIndex(); index && *index < m.searchResults().size())
        in.focusedSearchResult = m.searchResults().at(*index);
    static_cast<SourceSelectionActions&>(in) = m_actions;
    if (!m_text) {
        m_text = new SourceTextReader(this);
        m_stack->addWidget(m_text);
        // Connected only when the reader is made; doing this on each refresh would add
        // connections, and one click would be handled several times.
        connect(m_text, &SourceTextReader::annotationSelected, this, &SourceReaderPane::selectAnnotation);
        connect(m_text, &SourceTextReader::questionSelected, this, &SourceReaderPane::selectQuestion);
        connect(m_text, &SourceTextReader::citationSelected, this, &SourceReaderPane::selectCitation);
    }
    m_text->setInputs(in);
    m_stack->setCurrentWidget(m_text);
}

void SourceReaderPane::refreshVideo()
{
    SourceReaderModel& m = *m_model;
    YouTubeSourceReader::Inputs in;
    in.content = *m.loadedContent();
    // For a video the model's selected page holds the segment, and the closure below writes it
    // back through the same setter.
    in.selectedSegment = m.selectedPage();
    QPointer<SourceReaderModel> model(m_model.get());
    in.setSelectedSegment = [model](qint64 segment) {
        if (model)
            model->setSelectedPage(segment);
    };
    in.annotations = m.annotations();
    // The actions are copied one by one here, so one newly added to SourceSelectionActions does
    // not reach the video reader until it gets its own line.
    in.hasActiveQuestionDraft = m_actions.hasActiveQuestionDraft;
    in.saveHighlight = m_actions.saveHighlight;
    in.askQuestion = m_actions.askQuestion;
    in.addToQuestion = m_actions.addToQuestion;
    if (!m_video) {
        m_video = new YouTubeSourceReader(this);
        m_stack->addWidget(m_video);
    }
    m_video->setInputs(in);
    m_stack->setCurrentWidget(m_video);
}

void SourceReaderPane::selectAnnotation(const QUuid& id)
{
    for (const SourceAnnotation& a : m_model->annotations()) {
        if (a.id == id) {
            // The copy stays valid even if focusing makes the model change its list, and the
            // return avoids stepping on through that list. An id that is not found does nothing.
            const SourceAnnotation found = a;
            m_model->focusAnnotation(found);
            return;
        }
    }
}

// Matches on questionID and takes the first anchor that has it. The model is focused before the
// host is told, so questionPicked finds the focus already asked for.
void SourceReaderPane::selectQuestion(const QUuid& id)
{
    for (const SourceQuestionAnchor& q : m_model->questions()) {
        if (q.questionID == id) {
            const SourceQuestionAnchor found = q;
            m_model->focusQuestion(found);
            if (m_actions.questionPicked)
                m_actions.questionPicked(found);
            return;
        }
    }
}

void SourceReaderPane::selectCitation(const QUuid& id)
{
    for (const SourceAnswerCitation& c : m_model->citations()) {
        if (c.id == id) {
            const SourceAnswerCitation found = c;
            m_model->focusCitation(found);
            return;
        }
    }
}

} // namespace tovan
