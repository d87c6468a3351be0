#include "app/CanvasSourceReaders.h"

#include "sources/view/SourceReaderPane.h"

#include <QVBoxLayout>

namespace tovan {

namespace canvasSourceReadersDetail {
SourceReaderPane::Actions paneActions(CanvasSourceReaderActions a)
{
    SourceReaderPane::Actions p;
    p.hasActiveQuestionDraft = a.hasActiveQuestionDraft;
    p.saveHighlight = std::move(a.saveHighlight);
    p.explainSelection = std::move(a.explainSelection);
    p.askQuestion = std::move(a.askQuestion);
    p.addToQuestion = std::move(a.addToQuestion);
    p.questionPicked = std::move(a.questionPicked);
    return p;
}
} // namespace canvasSourceReadersDetail

CanvasSourceReaderBody* CanvasSourceReaders::makeReader(std::shared_ptr<SourceReaderModel> model,
                                                        CanvasSourceReaderActions actions, QWidget* parent) const
{
    return new CanvasSourceReaderPaneBody(std::move(model), std::move(actions), parent);
}

const CanvasSourceReaders& CanvasSourceReaders::shared()
{
    static const CanvasSourceReaders readers;
    return readers;
}

CanvasSourceReaderPaneBody::CanvasSourceReaderPaneBody(std::shared_ptr<SourceReaderModel> model,
                                                       CanvasSourceReaderActions actions, QWidget* parent)
    : CanvasSourceReaderBody(parent),
      m_pane(new SourceReaderPane(std::move(model), canvasSourceReadersDetail::paneActions(std::move(actions)), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pane);
}

void CanvasSourceReaderPaneBody::setActions(CanvasSourceReaderActions actions)
{
    m_pane->setActions(canvasSourceReadersDetail::paneActions(std::move(actions)));
}

} // namespace tovan
