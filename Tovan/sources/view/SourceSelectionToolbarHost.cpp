/*
 * Keeps a floating toolbar in step with the passage a reader holds. A report stores the anchor and
 * hands the passage to setSelection, whose refresh either dismisses the bar or gives it new
 * closures, places it and presents it. A click runs the host's handler, then letGo clears the
 * passage but remembers it, so repeat reports of it are ignored until a different one arrives.
 */
#include "sources/view/SourceSelectionToolbarHost.h"

#include "sources/model/PDFMarks.h"
#include "sources/view/SourceSelectionToolbar.h"

#include <QPointer>
#include <QWidget>

namespace tovan {

SourceSelectionToolbarHost::SourceSelectionToolbarHost(QWidget* reader, const SourceSelectionActions* actions)
    : QObject(reader), m_reader(reader), m_actions(actions)
{
    m_toolbar = new SourceSelectionToolbar({}, reader);
    m_toolbar->hide();
}

void SourceSelectionToolbarHost::report(const std::optional<SourceReaderSelection>& selection, QPointF point,
                                        bool allowsHighlighting)
{
    m_point = point;
    // The first test matters when both are empty: they would compare equal, and an empty report
    // would return here with the old passage still held.
    if (m_actedOn && selection == m_actedOn)
        return;
    m_actedOn.reset();
    setSelection(allowsHighlighting ? selection : std::nullopt);
}

void SourceSelectionToolbarHost::setSelection(std::optional<SourceReaderSelection> selection)
{
    m_selection = std::move(selection);
    refresh();
}

bool SourceSelectionToolbarHost::isShown() const { return m_toolbar->isVisible() && !m_toolbar->isDismissing(); }

void SourceSelectionToolbarHost::refresh()
{
    if (!m_selection) {
        m_toolbar->dismiss();
        return;
    }
    // The closures capture this copy, so they keep their passage after m_selection is cleared or
    // replaced.
    const SourceReaderSelection passage = *m_selection;
    SourceSelectionToolbar::Configuration c;
    c.hasActiveQuestionDraft = m_actions->hasActiveQuestionDraft;
    c.highlightTint = SourceSelectionToolbar::readerHighlightTint();
    const QPointer<SourceSelectionToolbarHost> self(this);
    // The closure is copied before it runs: the host may hand the reader new actions meanwhile.
    c.saveHighlight = [self, passage](SourceAnnotationColor color) {
        if (!self)
            return;
        if (const auto handler = self->m_actions->saveHighlight)
            handler(passage, color);
        // The handler may have destroyed the reader, and this child object with it.
        if (self)
            self->letGo();
    };
    if (m_actions->explainSelection) {
        c.explainAction = [self, passage] {
            if (!self)
                return;
            if (const auto handler = self->m_actions->explainSelection)
                handler(passage);
            // As after the other actions: the explanation redraws the text, and the passage still
            // selected there must not bring the bar back over it.
            if (self)
                self->letGo();
        };
    }
    c.questionAction = [self, passage] {
        if (!self)
            return;
        const auto handler =
            self->m_actions->hasActiveQuestionDraft ? self->m_actions->addToQuestion : self->m_actions->askQuestion;
        if (handler)
            handler(passage);
        if (self)
            self->letGo();
    };
    m_toolbar->setConfiguration(std::move(c));
    place();
    m_toolbar->raise();
    m_toolbar->present();
}

void SourceSelectionToolbarHost::letGo()
{
    // Must come before setSelection, which empties m_selection; otherwise nothing would be
    // remembered.
    m_actedOn = m_selection;
    setSelection(std::nullopt);
    if (const std::function<void()> after = m_afterAction)
        after();
}

void SourceSelectionToolbarHost::place()
{
    if (!m_selection)
        return;
    const QPointF centre =
        pdfmarks::toolbarCenter(m_point, QSizeF(m_reader->size()), m_toolbar->barRect().width());
    const QRectF bar = m_toolbar->barRect();
    // The bar sits inset in its widget, so its own centre is subtracted: centre (200, 100) with
    // bar centre (60, 30) puts the widget at (140, 70).
    m_toolbar->setGeometry(QRect((centre - bar.center()).toPoint(), m_toolbar->sizeHint()));
}

} // namespace tovan
