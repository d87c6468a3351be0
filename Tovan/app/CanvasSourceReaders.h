#pragma once

#include "canvas/view/panels/CanvasSourceReaderFactory.h"

namespace tovan {

class SourceReaderPane;

// Fills the canvas companion's reader slot with the sources area's reader pane.
class CanvasSourceReaders : public CanvasSourceReaderFactory {
public:
    CanvasSourceReaderBody* makeReader(std::shared_ptr<SourceReaderModel> model, CanvasSourceReaderActions actions,
                                       QWidget* parent) const override;
    // The process's one instance (it holds nothing).
    static const CanvasSourceReaders& shared();
};

// The reader pane inside the companion.
class CanvasSourceReaderPaneBody : public CanvasSourceReaderBody {
    Q_OBJECT
public:
    CanvasSourceReaderPaneBody(std::shared_ptr<SourceReaderModel> model, CanvasSourceReaderActions actions,
                               QWidget* parent = nullptr);
    void setActions(CanvasSourceReaderActions actions) override;
    SourceReaderPane* pane() const { return m_pane; }

private:
    SourceReaderPane* m_pane;
};

} // namespace tovan
