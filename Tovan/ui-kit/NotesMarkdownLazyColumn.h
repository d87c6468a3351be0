#pragma once

#include "foundation/NotesMarkdownBlock.h"
#include "ui-kit/NotesMarkdownBlockViews.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class QScrollBar;

namespace tovan {

// The blocks of a long Markdown text in one column that makes views only for those near the screen:
// a paragraph, quote, code block, list item or cut notice each stands alone. The others keep a
// height estimated from their length until they are made; as views are made, the column corrects
// its height and scrolls the scroll area around it by as much as the text above the screen grew or
// shrank, so what is on the screen stays still. Views far from the screen are let go again, unless
// they hold the focus or a selection.
class NotesMarkdownLazyColumn : public QWidget {
    Q_OBJECT
public:
    NotesMarkdownLazyColumn(const QList<NotesMarkdownShownItem>& items, const notesMarkdownViews::Look& look,
                            QWidget* parent = nullptr);
    ~NotesMarkdownLazyColumn() override;

    // Takes another text: the leading parts equal to those shown keep their views, unless the look
    // changed. The first `unchanged` items are known to be those shown and are not compared.
    void setItems(const QList<NotesMarkdownShownItem>& items, const notesMarkdownViews::Look& look,
                  qsizetype unchanged = 0);

    // The whole text as drawn, every part made or not, parts apart by a blank line.
    QString plainText() const;
    // Scrolls the scroll area around so that the part holding `offset` of plainText() is at the
    // top of the screen (a screen reader asks for it).
    void showOffset(qsizetype offset);

    // How many parts there are, and how many have a view now (tests).
    qsizetype partCount() const { return m_parts.size(); }
    qsizetype madeCount() const;
    // The view of part `index`, when it is made; where it stands in the column.
    QWidget* partView(qsizetype index) const;
    QRect partRect(qsizetype index) const;
    // Which part stands at `y` in the column's own coordinates (the last where y is past the end).
    qsizetype partAt(int y) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Part {
        qsizetype item = 0;       // in m_items
        qsizetype listItem = -1;  // an item of a list block, else -1
        int gapBefore = 0;
        qsizetype length = 0;     // units of text, for the estimate
        qsizetype lines = 1;      // code: its lines
        int longestLine = 0;      // code: its longest line in units
        int y = 0;
        int height = 0;           // the view's own at m_width once made, else estimated
        QPointer<QWidget> view;
    };

    void takeMetrics();
    void makeParts(qsizetype fromItem);
    int estimate(const Part& part, int width) const;
    int measure(QWidget* view, int width) const;
    void placeFrom(qsizetype index);
    int totalHeight() const;
    QWidget* makeView(const Part& part);
    void keepTabOrder();
    bool isHeld(QWidget* view) const;
    void release(Part& part);

    // The part of the column the screen shows now, in its own coordinates.
    QRect shownArea() const;
    void watchAncestors();
    QScrollBar* verticalBar() const;
    void scheduleFill();
    void fill(bool ahead);
    void applyShift(bool settle);
    void placeViews();

    QList<NotesMarkdownShownItem> m_items;
    notesMarkdownViews::Look m_look;
    QList<Part> m_parts;
    struct {
        int charWidth = 1;
        int lineHeight = 1;
        int markerWidth = 0;
        int codeCharWidth = 1;
        int codeLineHeight = 1;
    } m_metrics;
    mutable QHash<int, int> m_otherHeights; // the whole height at widths other than m_width
    int m_width = -1;           // the width the measured heights hold for
    int m_laidOutHeight = 0;    // the total last told to the layouts
    bool m_filling = false;
    bool m_fillPending = false;
    bool m_aheadPending = false;
    bool m_shiftPending = false;
    int m_shiftTries = 0;
    int m_pendingShift = 0;     // by how much the scroll area still has to follow the text above
    QList<QPointer<QWidget>> m_watched;
    QList<QPointer<QScrollBar>> m_watchedBars;
    mutable QString m_plainText;            // null until asked for
    mutable QList<qsizetype> m_itemOffsets; // where each item starts in it
};

} // namespace tovan
