#pragma once

#include <QList>

namespace tovan {

// Where each paragraph of a long text stands, from the heights of the paragraphs and the gaps
// between them: known exactly once a paragraph is laid out, estimated before. A paragraph's top is
// the gaps and heights of those above it plus its own gap; finding one, changing one's height and
// finding the paragraph at a height each take a logarithm of their number (a Fenwick tree over
// gap + height), so a paragraph deep in a long text is placed without laying out those above it.
// Units are the caller's (the text reader's are 1/64 pixel, as the text layout counts).
class SourceTextBlockHeights {
public:
    qsizetype count() const { return m_heights.size(); }
    qint64 height(qsizetype index) const { return m_heights.at(index); }
    qint64 gap(qsizetype index) const { return m_gaps.at(index); }

    // `count` paragraphs replace those from `first` to `first + removed`; their heights and gaps
    // are set afterwards.
    void replace(qsizetype first, qsizetype removed, qsizetype count);
    void setHeight(qsizetype index, qint64 height);
    // The same for many paragraphs at once: the sums are made again once, when next asked.
    void setHeightUnsummed(qsizetype index, qint64 height)
    {
        m_heights[index] = height;
        m_stale = true;
    }
    // The space before the paragraph (none before the first).
    void setGap(qsizetype index, qint64 gap);

    // From the top of the first paragraph's gap.
    qint64 top(qsizetype index) const;
    qint64 bottom(qsizetype index) const { return top(index) + m_heights.at(index); }
    qint64 total() const;
    // The paragraph whose gap or body holds `y`: the first for a `y` above it, the last for one
    // below the end; -1 when there is none.
    qsizetype indexAt(qint64 y) const;

private:
    qint64 prefix(qsizetype count) const; // gap + height of the first `count`
    void rebuild() const;

    QList<qint64> m_heights;
    QList<qint64> m_gaps;
    mutable QList<qint64> m_tree; // 1-based Fenwick tree over gap + height
    mutable bool m_stale = false;
};

} // namespace tovan
