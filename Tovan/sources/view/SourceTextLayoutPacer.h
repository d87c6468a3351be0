#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QTextDocument;
class QTextEdit;

namespace tovan {

// Lays out the text of a text view a few milliseconds a turn. Qt lays a long document out in the
// background in steps that double up to 200,000 characters: on short lines such a step holds the
// window for 100 ms and more, after the first paint and after every resize. The pacer takes that
// background step's timer from the document's layout (its other timers pass) and lays the text out
// from the first block without lines instead, telling the view after each slice so that its scroll
// bar grows as before. What the view needs at once (the lines in sight) it still lays out itself.
class SourceTextLayoutPacer : public QObject {
    Q_OBJECT
public:
    explicit SourceTextLayoutPacer(QTextEdit* view);

    // After the view took a new document.
    void watchDocument();
    // True when every block of the document has its lines.
    bool isLaidOut() const;
    // Lays out for about `budgetMs` (at least one slice) from where the layout stands.
    void layOut(int budgetMs);

signals:
    // After each turn of background layout; `done` once the whole text is laid out.
    void laidOut(bool done);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void turn();

    QTextEdit* m_view = nullptr;
    QPointer<QObject> m_layout;
    QTimer m_timer;
};

} // namespace tovan
