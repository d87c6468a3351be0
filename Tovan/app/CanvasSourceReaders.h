#pragma once

#include "canvas/view/panels/CanvasSourceReaderFactory.h"

namespace tovan {

class SourceReaderView;

// Fills the canvas companion's reader slot with the sources area's reading screen.
class CanvasSourceReaders : public CanvasSourceReaderFactory {
public:
    CanvasSourceReaderBody* makeReader(std::shared_ptr<SourceReaderModel> model, CanvasSourceReaderActions actions,
                                       QWidget* parent) const override;
    // The process's one instance (it holds nothing).
    static const CanvasSourceReaders& shared();
};

// The reading screen inside the companion, beside the canvas or in the detached window. It draws
// the file's header and switcher itself.
class CanvasSourceReaderViewBody : public CanvasSourceReaderBody {
    Q_OBJECT
public:
    CanvasSourceReaderViewBody(std::shared_ptr<SourceReaderModel> model, CanvasSourceReaderActions actions,
                               QWidget* parent = nullptr);
    void setActions(CanvasSourceReaderActions actions) override;
    bool drawsHeader() const override { return true; }
    SourceReaderView* view() const { return m_view; }

private:
    SourceReaderView* m_view;
};

} // namespace tovan
