/*
 * Puts a source reader view inside the canvas companion and translates the companion's actions
 * into that view's inputs. The factory makes a body, whose constructor builds the view from the
 * model and the first actions. Later actions go through the same translation, so both routes give
 * the view the same set of inputs.
 */
#include "app/CanvasSourceReaders.h"

#include "sources/view/reader/SourceReaderView.h"

#include <QVBoxLayout>

namespace tovan {

namespace canvasSourceReadersDetail {
// The companion's table: study tools always on, one attach callback for asking and adding.
SourceReaderViewInputs viewInputs(CanvasSourceReaderActions a)
{
    // The actions come by value, so moving callbacks out empties only this function's own copy.
    SourceReaderViewInputs in;
    in.openQuestion = std::move(a.openQuestion);
    // Fixed here and not taken from the actions, so no later setActions can turn it off.
    in.showsStudyTools = true;
    in.sources = std::move(a.sources);
    in.workspaceSources = std::move(a.workspaceSources);
    in.selectSource = std::move(a.selectSource);
    in.linkSource = std::move(a.linkSource);
    in.addSource = std::move(a.addSource);
    in.closeAction = std::move(a.close);
    in.popOut = std::move(a.popOut);
    in.showCanvas = std::move(a.showCanvas);
    in.returnToSplit = std::move(a.returnToSplit);
    in.explainSelection = std::move(a.explainSelection);
    in.askQuestion = a.askQuestion;
    in.addToQuestion = std::move(a.addToQuestion);
    in.highlightSaved = std::move(a.highlightSaved);
    in.hasActiveQuestionDraft = a.hasActiveQuestionDraft;
    in.supplementalQuestions = std::move(a.supplementalQuestions);
    return in;
}
} // namespace canvasSourceReadersDetail

CanvasSourceReaderBody* CanvasSourceReaders::makeReader(std::shared_ptr<SourceReaderModel> model,
                                                        CanvasSourceReaderActions actions, QWidget* parent) const
{
    // The parent owns the body through Qt; with a null parent the caller does.
    return new CanvasSourceReaderViewBody(std::move(model), std::move(actions), parent);
}

const CanvasSourceReaders& CanvasSourceReaders::shared()
{
    static const CanvasSourceReaders readers;
    return readers;
}

CanvasSourceReaderViewBody::CanvasSourceReaderViewBody(std::shared_ptr<SourceReaderModel> model,
                                                       CanvasSourceReaderActions actions, QWidget* parent)
    : CanvasSourceReaderBody(parent),
      m_view(new SourceReaderView(std::move(model), canvasSourceReadersDetail::viewInputs(std::move(actions)), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

void CanvasSourceReaderViewBody::setActions(CanvasSourceReaderActions actions)
{
    // Builds the inputs afresh and does not merge them: a callback empty in the new actions is
    // empty in the new inputs too. The model is the one given at construction.
    m_view->setInputs(canvasSourceReadersDetail::viewInputs(std::move(actions)));
}

} // namespace tovan
