#include "sources/view/SourceTextLayoutPacer.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimerEvent>

namespace tovan {

namespace {

// The interval Qt's text layout gives its background step; its size-report timer runs at 0 and
// must pass, or it would fire without end.
constexpr int backgroundStepInterval = 10;
// Characters laid out in one call: small enough that one call stays a few milliseconds long.
constexpr int sliceLength = 4000;

bool hasLines(const QTextBlock& block) { return !block.isValid() || block.layout()->lineCount() > 0; }

// The first block without lines: the layout runs from the start, so the blocks with lines lead.
QTextBlock firstBlockWithoutLines(const QTextDocument* doc)
{
    int low = 0;
    int high = doc->blockCount(); // every block before `low` has lines; `high` and after have none
    if (hasLines(doc->lastBlock()))
        return {};
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (hasLines(doc->findBlockByNumber(middle)))
            low = middle + 1;
        else
            high = middle;
    }
    return doc->findBlockByNumber(low);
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
    QObject* layout = m_view->document()->documentLayout();
    if (layout == m_layout)
        return;
    if (m_layout)
        m_layout->removeEventFilter(this);
    m_layout = layout;
    m_layout->installEventFilter(this);
    m_timer.start();
}

bool SourceTextLayoutPacer::isLaidOut() const { return !firstBlockWithoutLines(m_view->document()).isValid(); }

void SourceTextLayoutPacer::layOut(int budgetMs)
{
    QTextDocument* doc = m_view->document();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    // A page of no width lays nothing out worth keeping; the view sets one when it is shown.
    if (doc->pageSize().width() <= 0)
        return;
    QElapsedTimer spent;
    spent.start();
    do {
        const QTextBlock next = firstBlockWithoutLines(doc);
        if (!next.isValid())
            return;
        // Asking for a block's place lays the text out up to it, from where the layout stopped.
        const QTextBlock until = doc->findBlock(next.position() + sliceLength);
        layout->blockBoundingRect(until.isValid() ? until : doc->lastBlock());
    } while (spent.elapsed() < budgetMs);
}

void SourceTextLayoutPacer::turn()
{
    // Hidden, the view's width is none of the text's: the layout waits for it to be shown.
    if (!m_view->isVisible()) {
        m_timer.stop();
        return;
    }
    layOut(8);
    const bool done = isLaidOut() || m_view->document()->pageSize().width() <= 0;
    if (done)
        m_timer.stop();
    emit laidOut(done);
}

bool SourceTextLayoutPacer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_layout || event->type() != QEvent::Timer)
        return false;
    const int id = static_cast<QTimerEvent*>(event)->timerId();
    const auto* dispatcher = QAbstractEventDispatcher::instance(watched->thread());
    if (dispatcher == nullptr)
        return false;
    for (const auto& timer : dispatcher->registeredTimers(watched)) {
        if (timer.timerId == id && timer.interval == backgroundStepInterval) {
            // Qt's background step: ours instead, in slices of a few milliseconds.
            if (!m_timer.isActive())
                m_timer.start();
            return true;
        }
    }
    return false;
}

} // namespace tovan
