#include "sources/view/SourceTextLayoutPacer.h"

#include "sources/view/SourceTextDocumentLayout.h"

#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>

namespace tovan {

namespace {
SourceTextDocumentLayout* layoutOf(const QTextEdit* view)
{
    return qobject_cast<SourceTextDocumentLayout*>(view->document()->documentLayout());
}
} // namespace

SourceTextLayoutPacer::SourceTextLayoutPacer(QTextEdit* view) : QObject(view), m_view(view)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &SourceTextLayoutPacer::turn);
    watchDocument();
}

void SourceTextLayoutPacer::watchDocument()
{
    m_anchorBlock = -1;
    QObject::disconnect(m_sizeWatch);
    // A new width (or new text) leaves paragraphs to lay out again.
    if (SourceTextDocumentLayout* layout = layoutOf(m_view))
        m_sizeWatch = connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this, &SourceTextLayoutPacer::resume);
    resume();
}

void SourceTextLayoutPacer::resume()
{
    if (!m_timer.isActive() && !isLaidOut())
        m_timer.start(0);
}

bool SourceTextLayoutPacer::isLaidOut() const
{
    const SourceTextDocumentLayout* layout = layoutOf(m_view);
    return !layout || layout->isLaidOut();
}

void SourceTextLayoutPacer::layOut(int budgetMs)
{
    SourceTextDocumentLayout* layout = layoutOf(m_view);
    // A page of no width lays nothing out worth keeping; the view sets one when it is shown.
    if (!layout || m_view->document()->pageSize().width() <= 0)
        return;
    QScrollBar* bar = m_view->verticalScrollBar();
    if (m_anchorBlock < 0 || m_anchorValue != bar->value()) {
        m_anchorBlock = layout->blockNumberAt(bar->value());
        m_anchorOffset = bar->value() - layout->blockTop(m_anchorBlock);
    }
    layout->layOutAhead(budgetMs);
    const int target = int(std::lround(layout->blockTop(m_anchorBlock) + m_anchorOffset));
    if (target != bar->value())
        bar->setValue(target);
    m_anchorValue = bar->value();
}

void SourceTextLayoutPacer::turn()
{
    // Hidden, the view's width is none of the text's: the layout waits for it to be shown.
    if (!m_view->isVisible()) {
        m_timer.stop();
        return;
    }
    // Moving the text under the learner's drag would fight it: the layout goes on once it is let go.
    if (m_view->verticalScrollBar()->isSliderDown()) {
        m_timer.setInterval(50);
        return;
    }
    m_timer.setInterval(0);
    layOut(8);
    const bool done = isLaidOut() || m_view->document()->pageSize().width() <= 0;
    if (done)
        m_timer.stop();
    emit laidOut(done);
}

} // namespace tovan
