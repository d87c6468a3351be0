#pragma once

#include <QObject>
#include <QTimer>

class QTextEdit;

namespace tovan {

// Lays out the text of the reader's view a few milliseconds a turn, from the first paragraph not
// laid out yet (the view lays out what it shows itself; paragraphs it has not reached stand at
// estimated heights). A paragraph above what is shown that turns out taller or shorter than its
// estimate would move the text on screen: the view is scrolled by as much, so the paragraph at its
// top stays where it was. While the learner holds the scroll bar the layout waits.
class SourceTextLayoutPacer : public QObject {
    Q_OBJECT
public:
    explicit SourceTextLayoutPacer(QTextEdit* view);

    // After the view took a new document.
    void watchDocument();
    // Goes on laying out when something is left (after a resize, or shown again).
    void resume();
    // True when every paragraph of the document is laid out (or the document lays out otherwise).
    bool isLaidOut() const;
    // Lays out for about `budgetMs` (at least one paragraph) from where the layout stands.
    void layOut(int budgetMs);

signals:
    // After each turn of background layout; `done` once the whole text is laid out.
    void laidOut(bool done);

private:
    void turn();

    QTextEdit* m_view = nullptr;
    QTimer m_timer;
    QMetaObject::Connection m_sizeWatch;
    // The paragraph kept in place and how far the view's top stands below its top; taken again
    // whenever the view was scrolled since.
    int m_anchorBlock = -1;
    qreal m_anchorOffset = 0;
    int m_anchorValue = -1;
};

} // namespace tovan
