#pragma once

#include "contracts/canvas/NotebookCanvasSnapshot.h"
#include "contracts/sources/SourceAnnotation.h"
#include "contracts/sources/SourceDirectory.h"
#include "sources/model/SourceReaderModel.h"
#include "sources/model/SourceReaderSelection.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>

namespace tovan {

// What the reader inside the companion hands back on the learner's actions. A missing closure
// leaves its button out (Explain) or does nothing.
struct CanvasSourceReaderActions {
    bool hasActiveQuestionDraft = false;
    std::function<void(const SourceReaderSelection&, SourceAnnotationColor)> saveHighlight;
    std::function<void(const SourceReaderSelection&)> explainSelection;
    std::function<void(const SourceReaderSelection&)> askQuestion;
    std::function<void(const SourceReaderSelection&)> addToQuestion;
    // A question the learner picked in the reader (already focused in the model).
    std::function<void(const SourceQuestionAnchor&)> questionPicked;

    // What a reader that draws its own header and file switcher is also given (the companion's
    // inputs and callbacks, passed through).
    std::function<void(QUuid, QUuid)> openQuestion; // notebook, question
    QList<CanvasSourceSummary> sources;
    QList<SourceDirectoryItem> workspaceSources;
    std::function<void(QUuid)> selectSource;
    std::function<void(QUuid)> linkSource;
    std::function<void()> addSource;
    std::function<void()> close;
    std::function<void()> popOut;
    std::function<void()> showCanvas;
    std::function<void()> returnToSplit;
    std::function<void(const SourceReaderSelection&, QUuid)> highlightSaved;
    QList<SourceQuestionAnchor> supplementalQuestions;
};

// The document reader shown by the companion, over a shared reader model: it loads the model and
// keeps its file link fresh while shown, and draws the PDF or text reader with its selection bar.
class CanvasSourceReaderBody : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setActions(CanvasSourceReaderActions actions) = 0;
    // True when the body shows the file's header and window controls itself; the companion then
    // draws none of its own.
    virtual bool drawsHeader() const { return false; }
};

// Builds the reader body. The reader widgets belong to the sources area, which a canvas view does
// not see, so the application hands the companion one of these.
class CanvasSourceReaderFactory {
public:
    virtual ~CanvasSourceReaderFactory() = default;
    virtual CanvasSourceReaderBody* makeReader(std::shared_ptr<SourceReaderModel> model,
                                               CanvasSourceReaderActions actions, QWidget* parent) const = 0;
};

} // namespace tovan
