/*
 * Keeps, for each question, the failure notice last known, and announces a notice only when a
 * signal about a single question brings a new or different text. Signals about whole lists rebuild
 * that record in silence. The same record decides where Tab from the composer leads: an event
 * filter on the field looks for a visible, enabled Try again among the answers still recorded as
 * failed, and links it behind the field just before the key is handled.
 */
#include "canvas/view/question/CanvasAnswerFailureNotices.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/question/QuestionAnswerContent.h"
#include "ui-kit/TovanAnnouncer.h"

#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

namespace tovan {

CanvasAnswerFailureNotices::CanvasAnswerFailureNotices(const NotebookCanvasModel& model, QWidget* host)
    : QObject(host), m_model(model), m_host(host)
{
    connect(&model, &NotebookCanvasModel::questionChanged, this, &CanvasAnswerFailureNotices::follow);
    connect(&model, &NotebookCanvasModel::questionErrorChanged, this, &CanvasAnswerFailureNotices::follow);
    connect(&model, &NotebookCanvasModel::streamingTextEntryChanged, this, &CanvasAnswerFailureNotices::follow);
    // A load or a new list brings failures that did not happen now: they are known, not told.
    connect(&model, &NotebookCanvasModel::questionsChanged, this, &CanvasAnswerFailureNotices::followAll);
    connect(&model, &NotebookCanvasModel::questionErrorsChanged, this, &CanvasAnswerFailureNotices::followAll);
    connect(&model, &NotebookCanvasModel::streamingTextChanged, this, &CanvasAnswerFailureNotices::followAll);
    followAll();
}

void CanvasAnswerFailureNotices::setComposerField(QWidget* field)
{
    // The old field is released first, so a replaced composer no longer steers Tab; a null field
    // only detaches.
    if (m_field)
        m_field->removeEventFilter(this);
    m_field = field;
    if (field)
        field->installEventFilter(this);
}

namespace {
namespace answerfailurenotices_detail {

// Keeps a missing entry apart from an entry that is an empty string.
std::optional<QString> entry(const QHash<QUuid, QString>& entries, const QUuid& id)
{
    const auto it = entries.constFind(id);
    return it != entries.cend() ? std::optional(*it) : std::nullopt;
}

std::optional<QString> noticeFor(const NotebookCanvasModel& model, const CanvasQuestion& question)
{
    return QuestionAnswerContent::failureNotice(question, entry(model.streamingText(), question.id),
                                                entry(model.questionErrors(), question.id));
}

} // namespace answerfailurenotices_detail
} // namespace

// Built afresh, so questions that left the list drop out. m_lastFailed may still name one of them;
// tryAgainAfterComposer checks it against this record.
void CanvasAnswerFailureNotices::followAll()
{
    QHash<QUuid, QString> shown;
    for (const CanvasQuestion& question : m_model.questions())
        if (const std::optional<QString> notice = answerfailurenotices_detail::noticeFor(m_model, question))
            shown.insert(question.id, *notice);
    m_shown = std::move(shown);
}

void CanvasAnswerFailureNotices::follow(const QUuid& id)
{
    // Read in place: a streamed answer asks at every piece.
    const QList<CanvasQuestion>& questions = m_model.questions();
    const auto question = std::find_if(questions.cbegin(), questions.cend(),
                                       [&](const CanvasQuestion& q) { return q.id == id; });
    const std::optional<QString> notice =
        question != questions.cend() ? answerfailurenotices_detail::noticeFor(m_model, *question) : std::nullopt;
    // Forgetting the notice here, for instance once a retry clears the failure, is what lets the
    // same text be announced again if the answer fails once more.
    if (!notice) {
        m_shown.remove(id);
        return;
    }
    // An unknown id reads as an empty string, so a first failure with any text passes this test,
    // while repeated signals for the same failure stop here.
    if (m_shown.value(id) == *notice)
        return;
    m_shown.insert(id, *notice);
    m_lastFailed = id;
    QObject* source = shownContent(id, false);
    TovanAnnouncer::shared().announce(source ? source : m_host.data(), *notice);
}

QuestionAnswerContent* CanvasAnswerFailureNotices::shownContent(const QUuid& id, bool withTryAgain) const
{
    if (!m_host)
        return nullptr;
    for (QuestionAnswerContent* content : m_host->findChildren<QuestionAnswerContent*>()) {
        if (content->question().id != id || !content->isVisible())
            continue;
        QWidget* button = content->tryAgainButton();
        // A question can have several views; one whose button is hidden or disabled is passed over
        // and the search goes on.
        if (!withTryAgain || (button && button->isVisible() && button->isEnabled()))
            return content;
    }
    return nullptr;
}

QWidget* CanvasAnswerFailureNotices::tryAgainAfterComposer() const
{
    // The answer that failed last, else the opened one, else the selected one.
    for (const std::optional<QUuid>& id :
         {std::optional(m_lastFailed), m_model.expandedQuestionID(), m_model.selectedQuestionID()}) {
        // The null check covers m_lastFailed before any failure; the record check drops an answer
        // that has recovered since.
        if (!id || id->isNull() || !m_shown.contains(*id))
            continue;
        if (QuestionAnswerContent* content = shownContent(*id, true))
            return content->tryAgainButton();
    }
    return nullptr;
}

bool CanvasAnswerFailureNotices::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The filter runs before the field sees the key, so the link is in place when the focus
        // moves. The event is not consumed.
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
            if (QWidget* tryAgain = tryAgainAfterComposer())
                // Linked into the chain rather than focused: Shift+Tab then leads back to the
                // composer, and the link goes with the button.
                QWidget::setTabOrder(m_field, tryAgain);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tovan
