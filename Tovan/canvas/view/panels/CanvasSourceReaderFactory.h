#pragma once

#include "contracts/sources/SourceAnnotation.h"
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
};

// The document reader shown by the companion, over a shared reader model: it loads the model and
// keeps its file link fresh while shown, and draws the PDF or text reader with its selection bar.
class CanvasSourceReaderBody : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setActions(CanvasSourceReaderActions actions) = 0;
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
